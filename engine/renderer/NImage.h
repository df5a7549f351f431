#pragma once
// A picture in main memory: 1, 3 or 4 bytes per pixel, an optional palette,
// rows stored bottom-up as in a BMP file. Decoders and encoders work on byte
// buffers; the load and save calls are a thin file layer on top of them,
// except that BMP and TGA files are read straight into the picture's rows.
// Each file format has a source of its own (NImageBMP.cpp, NImagePNG.cpp, ...).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/core/math/NColor.h"

struct NBMPFileHeader {
  uint16_t type = 0;
  uint32_t size = 0;
  uint16_t reserved1 = 0;
  uint16_t reserved2 = 0;
  uint32_t offBits = 0;
};

struct NBMPInfoHeader {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;
};

// One palette entry as stored in BMP files.
struct NPaletteEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;
};

class NImage {
public:
  // Readers refuse pictures beyond these, so a forged size cannot ask for
  // gigabytes before the data is looked at.
  static constexpr int kMaxDimension = 16384;
  static constexpr int64_t kMaxPixelBytes = int64_t(256) << 20;

  NImage();
  NImage(const NImage& other);
  NImage(NImage&& other) noexcept;
  NImage& operator=(const NImage& other);
  NImage& operator=(NImage&& other) noexcept;
  ~NImage();

  // False (and an empty image) when the size is negative or beyond the caps.
  bool init(int width, int height, int bytesPerPixel, int paletteBits);
  NColor8 getPixel(int x, int y) const;
  void setPixel(int x, int y, NColor8 color);
  void setPixel(int x, int y, uint8_t index);
  void clear();
  void free();

  // Files are looked up through the stream manager's sources.
  bool loadBMP(const char* fileName);
  bool saveBMP(const char* fileName) const;
  bool loadPAL(const char* fileName);
  bool loadTGA(const char* fileName);
  bool loadNCI(const char* fileName);
  bool saveNCI(const char* fileName) const;
  bool loadRAW(const char* fileName, int width, int height);
  bool loadPNG(const char* fileName);

  // The same formats over bytes. `where` names the source in log lines.
  // A decoder that fails logs one line and leaves the image unchanged.
  bool decodeBMP(const uint8_t* data, size_t size, const char* where);
  bool encodeBMP(NByteWriter& out) const;
  bool decodePAL(const uint8_t* data, size_t size, const char* where);
  bool decodeTGA(const uint8_t* data, size_t size, const char* where);
  bool decodeNCI(const uint8_t* data, size_t size, const char* where);
  bool encodeNCI(NByteWriter& out) const;
  // The image must already be set up with init(width, height, 1, -1).
  bool decodeRAW(const uint8_t* data, size_t size, const char* where);
  bool decodePNG(const uint8_t* data, size_t size, const char* where);

  // Start of picture row y (0 is the top row); the row holds `stride` bytes.
  uint8_t* rowPointer(int y) { return pixels.get() + size_t(height - 1 - y) * size_t(stride); }
  const uint8_t* rowPointer(int y) const { return pixels.get() + size_t(height - 1 - y) * size_t(stride); }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  NColor8 colorKey;
  NBMPFileHeader fileHeader;
  NBMPInfoHeader infoHeader;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  int stride = 0;
  int paletteSize = 0;
  std::unique_ptr<NPaletteEntry[]> palette;
  std::unique_ptr<uint8_t[]> pixels;

private:
  // init that leaves the pixel bytes as they come, for a decoder that writes
  // every byte of every row itself.
  bool setUp(int width, int height, int bytesPerPixel, int paletteBits, bool zeroPixels);
  // The BMP and TGA decoders over a buffer (NByteReader) or a file
  // (NFileByteReader).
  template <class Reader>
  bool readBMP(Reader& r, const char* where);
  template <class Reader>
  bool readTGA(Reader& r, const char* where);
  struct PNGState;
  bool parsePNGChunk(NByteReader& reader, PNGState& state, const char* where);
  void zeroRecord();
};
