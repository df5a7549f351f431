/*
 * Holds a picture in memory with its BMP headers, an optional palette and rows padded to four
 * bytes, and gives access to single pixels. Construction, copying and loading all start from an
 * emptied record, and setUp is the one place that derives sizes, headers and storage. Pixels of
 * one byte are palette indices, or grey levels without a palette; those of three or four bytes lie
 * in blue, green, red order.
 */
#include "engine/renderer/NImage.h"

#include <climits>
#include <cstring>
#include <utility>

#include "engine/core/NLogger.h"
#include "engine/renderer/NBlitter.h"
#include "engine/renderer/NImageFormats.h"

using image_formats::LoadWith;
using image_formats::Where;


NImage::NImage() { zeroRecord(); }

NImage::NImage(const NImage& other) {
  zeroRecord();
  *this = other;
}

NImage::NImage(NImage&& other) noexcept {
  zeroRecord();
  *this = std::move(other);
}

NImage& NImage::operator=(const NImage& other) {
  if (this == &other) return *this;
  free();
  if (!other.pixels && !other.palette && other.width == 0 && other.height == 0) return *this;
  // Passing -1 makes the copy unpacked with 256 palette slots. A source with 16 colours therefore
  // fills the first 16, and paletteSize is then set to 16.
  if (!init(other.width, other.height, other.bytesPerPixel, -1)) return *this;
  if (palette && other.palette) {
    const int count = other.paletteSize < 256 ? other.paletteSize : 256;
    for (int i = 0; i < count; ++i) palette[i] = other.palette[i];
    paletteSize = other.paletteSize;
  }
  if (other.pixels && width > 0 && height > 0) NBlitter::Blit(*this, other, 0, 0, 0, 0, width, height, false);
  return *this;
}

NImage& NImage::operator=(NImage&& other) noexcept {
  if (this == &other) return *this;
  colorKey = other.colorKey;
  fileHeader = other.fileHeader;
  infoHeader = other.infoHeader;
  width = other.width;
  height = other.height;
  bytesPerPixel = other.bytesPerPixel;
  stride = other.stride;
  paletteSize = other.paletteSize;
  palette = std::move(other.palette);
  pixels = std::move(other.pixels);
  // The size fields must be cleared along with the moved pointers, or the source would still claim
  // dimensions without pixels.
  other.zeroRecord();
  return *this;
}

NImage::~NImage() = default;

void NImage::zeroRecord() {
  palette.reset();
  pixels.reset();
  colorKey = NColor8(0, 0, 0, 0);
  fileHeader = NBMPFileHeader{};
  infoHeader = NBMPInfoHeader{};
  width = height = bytesPerPixel = stride = paletteSize = 0;
}

void NImage::free() { zeroRecord(); }

bool NImage::init(int w, int h, int b, int p) { return setUp(w, h, b, p, true); }

bool NImage::setUp(int w, int h, int b, int p, bool zeroPixels) {
  zeroRecord();
  // A p from 1 to 7 is a packed bit depth and overrides b; other values, such as -1, leave b in
  // charge.
  const bool packed = p >= 1 && p <= 7;
  const int bpp = packed ? 1 : b;
  if (w < 0 || h < 0 || w > kMaxDimension || h > kMaxDimension || bpp < 0 || bpp > 4) {
    NLog("NImage::init: refused size %d x %d at %d bytes per pixel", w, h, b);
    return false;
  }
  int64_t rowStride;
  if (packed) {
    // Packed rows are sized from the padded row on disk but held at one byte per pixel. For w = 5
    // and p = 4, 20 bits take 3 bytes, padded to 4, which hold 8 pixels, so the stride is 8.
    const int64_t rowBytes = ((int64_t(w) * p + 7) / 8 + 3) & ~int64_t(3);
    rowStride = rowBytes * 8 / p;
  } else {
    // Rounds up to a multiple of four: 5 pixels of 3 bytes take 15, so the stride is 16.
    rowStride = (int64_t(w) * bpp + 3) & ~int64_t(3);
  }
  const int64_t total = rowStride * h;
  if (total > kMaxPixelBytes) {
    NLog("NImage::init: %d x %d needs %lld bytes, above the limit of %lld", w, h, (long long)total,
         (long long)kMaxPixelBytes);
    return false;
  }

  // Is 256 for true-colour images too, although they get no palette, so code must test the palette
  // pointer as well.
  paletteSize = packed ? (1 << p) : 256;
  bytesPerPixel = bpp;
  width = w;
  height = h;
  stride = int(rowStride);

  // Only 8-bit images store a palette, at four bytes an entry. With p = 4 that is 64 bytes, so the
  // pixels start at 54 + 64 = 118.
  const uint32_t paletteBytes = bpp == 1 ? uint32_t(4 * paletteSize) : 0;
  fileHeader.type = 0x4D42;
  fileHeader.offBits = 54 + paletteBytes;
  fileHeader.size = fileHeader.offBits + uint32_t(total);
  infoHeader.size = 40;
  infoHeader.width = w;
  infoHeader.height = h;
  infoHeader.planes = 1;
  infoHeader.bitCount = uint16_t(packed ? 8 : 8 * b);
  infoHeader.sizeImage = uint32_t(total);

  if (total > 0)
    pixels = zeroPixels ? std::make_unique<uint8_t[]>(size_t(total)) : std::make_unique_for_overwrite<uint8_t[]>(size_t(total));
  if (bpp == 1) palette = std::make_unique<NPaletteEntry[]>(size_t(paletteSize));
  return true;
}

NColor8 NImage::getPixel(int x, int y) const {
  if (!contains(x, y) || !pixels) return NColor8(0, 0, 0, 0);
  const uint8_t* px = rowPointer(y) + size_t(x) * size_t(bytesPerPixel);
  switch (bytesPerPixel) {
    case 4:
      return NColor8(px[2], px[1], px[0], px[3]);
    case 3:
      return NColor8(px[2], px[1], px[0], 255);
    case 1:
      if (palette && paletteSize > 0) {
        // The remainder keeps an index inside a short palette: index 20 with 16 entries reads
        // entry 4.
        const NPaletteEntry& e = palette[px[0] % paletteSize];
        return NColor8(e.red, e.green, e.blue, 255);
      }
      return NColor8(px[0], px[0], px[0], 255);
    default:
      return NColor8(0, 0, 0, 0);
  }
}

void NImage::setPixel(int x, int y, NColor8 color) {
  if (!contains(x, y) || !pixels) return;
  uint8_t* px = rowPointer(y) + size_t(x) * size_t(bytesPerPixel);
  switch (bytesPerPixel) {
    // Only alpha is special to four bytes; the fall-through shares the colour writes.
    case 4: px[3] = color.a; [[fallthrough]];
    case 3:
      px[0] = color.b;
      px[1] = color.g;
      px[2] = color.r;
      break;
    case 1:
      if (palette && paletteSize > 0) {
        // Nearest entry by squared RGB distance; the lowest index wins ties.
        int best = 0;
        int bestDistance = INT_MAX;
        for (int i = 0; i < paletteSize; ++i) {
          const int dr = int(palette[i].red) - color.r;
          const int dg = int(palette[i].green) - color.g;
          const int db = int(palette[i].blue) - color.b;
          const int d = dr * dr + dg * dg + db * db;
          if (d < bestDistance) {
            bestDistance = d;
            best = i;
          }
        }
        px[0] = uint8_t(best);
      } else {
        // Without a palette the red channel alone becomes the grey level.
        px[0] = color.r;
      }
      break;
    default: break;
  }
}

// Stores the index as given, with no colour search, and ignores images that are not 8-bit.
void NImage::setPixel(int x, int y, uint8_t index) {
  if (!contains(x, y) || !pixels || bytesPerPixel != 1) return;
  rowPointer(y)[x] = index;
}

// Setting up an image resets colorKey to zeros, so a key must be set after init to have effect
// here. On an image with a palette, each pixel gets the entry nearest the key.
void NImage::clear() {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) setPixel(x, y, colorKey);
}

// ---------------------------------------------------------------------------
// Raw 8-bit rows: no header, the rows of an image already set up.

bool NImage::decodeRAW(const uint8_t* data, size_t size, const char* where) {
  if (bytesPerPixel != 1 || !pixels) {
    NLog("RAW %s: the image is not set up for 8-bit rows", Where(where));
    return false;
  }
  const size_t need = size_t(width) * size_t(height);
  if (size < need) {
    NLog("RAW %s: %d x %d needs %zu bytes, the file has %zu", Where(where), width, height, need, size);
    return false;
  }
  // Rows in the data have no padding, unlike those in memory: at width 5, row 2 starts at byte 10
  // of the data while the stride is 8. One copy of the whole block would shear the picture.
  for (int y = 0; y < height; ++y) std::memcpy(rowPointer(y), data + size_t(y) * size_t(width), size_t(width));
  return true;
}

// The caller gives the size because raw data carries none. The earlier picture is gone once init
// runs, even if loading then fails.
bool NImage::loadRAW(const char* fileName, int w, int h) {
  if (!init(w, h, 1, -1)) return false;
  return LoadWith(*this, fileName, &NImage::decodeRAW);
}
