/*
 * Turns the bytes of an X window dump into a tightly packed RGB picture, three bytes a pixel with
 * the top row first. ReadXwdFile loads a file whole and hands it to ReadXwd, which moves one
 * reader forward through header, colour map and pixels, in that order. Each header field is
 * checked before anything relies on it. The output is written only after the last check, so a
 * refused dump leaves it as it was.
 */
#include "tests/e2e/XwdImage.h"

#include <bit>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/NByteCursor.h"

namespace e2e {

namespace {

constexpr uint32_t kHeaderFields = 25;
constexpr uint32_t kHeaderBytes = kHeaderFields * 4;
constexpr uint32_t kFileVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4;
constexpr uint32_t kDirectColor = 5;
constexpr uint32_t kColorBytes = 12;
// A dump larger than this is no screen of ours.
constexpr uint32_t kMaxSide = 16384;

// Indices into the header words in file order. The words after NColors are read but not used.
enum Field {
  HeaderSize, FileVersion, PixmapFormat, PixmapDepth, PixmapWidth, PixmapHeight, XOffset, ByteOrder,
  BitmapUnit, BitmapBitOrder, BitmapPad, BitsPerPixel, BytesPerLine, VisualClass, RedMask, GreenMask,
  BlueMask, BitsPerRgb, ColormapEntries, NColors,
};

// The channel's 8 bits under an 8-bit-wide mask; false for any other mask.
bool MaskShift(uint32_t mask, int& shift) {
  // Without this, a zero mask would give a shift of 32, which is undefined for a 32-bit value.
  if (mask == 0) return false;
  shift = std::countr_zero(mask);
  // 0xFF0000 gives shift 16 and leaves 0xFF, so it passes; 0xF800 gives shift 11 and leaves 0x1F,
  // so it is refused.
  return (mask >> shift) == 0xFFu;
}

}  // namespace

bool ReadXwd(const uint8_t* data, size_t size, game_test::WindowShot& out, std::string& error) {
  NByteReader reader(data, size);
  uint32_t h[kHeaderFields] = {};
  for (uint32_t& field : h) {
    uint8_t bytes[4] = {};
    if (!reader.readBytes(bytes, sizeof bytes)) {
      error = "header cut short at byte " + std::to_string(reader.offset());
      return false;
    }
    field = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  }
  if (h[FileVersion] != kFileVersion) {
    error = "file version " + std::to_string(h[FileVersion]) + ", expected 7";
    return false;
  }
  // The stated size may exceed the 100 bytes of fields, as a window name follows them; seeking
  // there skips the name.
  if (h[HeaderSize] < kHeaderBytes || !reader.seek(h[HeaderSize])) {
    error = "header size " + std::to_string(h[HeaderSize]) + " outside the file";
    return false;
  }
  // A GL window may take a direct-colour visual; its channels then go
  // through the dumped colour map.
  const bool direct = h[VisualClass] == kDirectColor;
  if (h[PixmapFormat] != kZPixmap || (h[VisualClass] != kTrueColor && !direct)) {
    error = "not a true- or direct-colour ZPixmap (format " + std::to_string(h[PixmapFormat]) + ", visual class " +
            std::to_string(h[VisualClass]) + ")";
    return false;
  }
  const uint32_t bpp = h[BitsPerPixel];
  int shift[3] = {};
  // MaskShift also fills in the shifts, so all three are set once this condition lets the dump
  // through.
  if ((bpp != 32 && bpp != 24) || !MaskShift(h[RedMask], shift[0]) || !MaskShift(h[GreenMask], shift[1]) ||
      !MaskShift(h[BlueMask], shift[2])) {
    error = "unsupported pixel layout (" + std::to_string(bpp) + " bits a pixel)";
    return false;
  }
  const uint32_t width = h[PixmapWidth], height = h[PixmapHeight];
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    error = "size " + std::to_string(width) + " x " + std::to_string(height) + " refused";
    return false;
  }
  const uint64_t pixelBytes = bpp / 8;
  if (uint64_t(h[BytesPerLine]) < uint64_t(width) * pixelBytes) {
    error = "rows of " + std::to_string(h[BytesPerLine]) + " bytes are too short for " + std::to_string(width) +
            " pixels";
    return false;
  }
  // The colour map comes before the pixels; a true-colour dump has no use
  // for it, a direct-colour one maps each channel's value through its entry.
  if (direct && h[NColors] != 256) {
    error = "a direct-colour dump with " + std::to_string(h[NColors]) + " colour entries, expected 256";
    return false;
  }
  uint8_t map[3][256] = {};
  // Runs for true colour too, since the reader must pass the entries to reach the pixels. The map
  // is written only for direct colour, where the count is known to be 256. An overlong count ends
  // at the first failed read.
  for (uint32_t i = 0; i < h[NColors]; ++i) {
    uint8_t entry[kColorBytes] = {};
    if (!reader.readBytes(entry, sizeof entry)) {
      error = std::to_string(h[NColors]) + " colour entries run past the end";
      return false;
    }
    // Pixel (4 bytes), then red, green and blue of 16 bits each, big-endian.
    if (direct)
      for (int c = 0; c < 3; ++c) map[c][i] = entry[4 + 2 * c];
  }
  // Multiplied in 64 bits: 0x10000000 bytes a line times 16 rows would wrap to 0 in 32 bits and
  // pass the check below. That check covers every row read later, padding included.
  const uint64_t imageBytes = uint64_t(h[BytesPerLine]) * height;
  if (imageBytes > reader.remaining()) {
    error = "pixels need " + std::to_string(imageBytes) + " bytes, " + std::to_string(reader.remaining()) +
            " remain";
    return false;
  }
  const uint8_t* pixels = reader.cursor();
  const bool msbFirst = h[ByteOrder] == 1;
  out.width = int(width);
  out.height = int(height);
  out.rgb.assign(size_t(width) * height * 3, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + uint64_t(y) * h[BytesPerLine];
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * pixelBytes;
      // Both byte orders build the same value: 30 20 10 00 with the low byte first and 00 10 20 30
      // with the high byte first each give 0x102030.
      uint32_t value = 0;
      for (uint32_t b = 0; b < pixelBytes; ++b)
        value |= uint32_t(p[msbFirst ? pixelBytes - 1 - b : b]) << (8 * b);
      uint8_t* rgb = &out.rgb[(size_t(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) {
        // The cast drops the channels above: 0x102030 shifted by 8 is 0x1020, which leaves 0x20.
        const uint8_t v = uint8_t(value >> shift[c]);
        rgb[c] = direct ? map[c][v] : v;
      }
    }
  }
  return true;
}

bool ReadXwdFile(const std::string& path, game_test::WindowShot& out, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be opened";
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!ReadXwd(bytes.data(), bytes.size(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace e2e
