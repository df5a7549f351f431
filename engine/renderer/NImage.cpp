#include "engine/renderer/NImage.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <zlib.h>

#include "engine/core/NFileByteReader.h"
#include "engine/core/NLogger.h"
#include "engine/renderer/NBlitter.h"
#include "engine/renderer/NImageFile.h"

namespace {

// Reads a whole image file and hands its bytes to one of the image's decoders.
bool LoadWith(NImage& image, const char* fileName, bool (NImage::*decode)(const uint8_t*, size_t, const char*)) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!NReadImageFile(fileName, bytes, size)) return false;
  return (image.*decode)(bytes.get(), size, fileName);
}

NColor8 ImageRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  NColor8 c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

const char* Where(const char* where) { return where ? where : "(memory)"; }

// File rows of a BMP are padded to whole 32-bit words.
int64_t BMPRowBytes(int64_t width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// Most writers of 32-bit BMP files leave the fourth byte of every pixel 0,
// as the format's plain layout calls it unused; such a picture is meant
// opaque, not invisible. A file with any other fourth byte keeps its bytes
// as alpha.
void OpaqueWhenNoAlpha(NImage& image, const char* where) {
  const int64_t rowBytes = int64_t(image.width) * 4;
  for (int64_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels.get() + y * image.stride;
    for (int64_t i = 3; i < rowBytes; i += 4)
      if (row[i] != 0) return;
  }
  for (int64_t y = 0; y < image.height; ++y) {
    uint8_t* row = image.pixels.get() + y * image.stride;
    for (int64_t i = 3; i < rowBytes; i += 4) row[i] = 255;
  }
  NLog("BMP %s: every pixel's fourth byte is 0; read as opaque", Where(where));
}

}  // namespace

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
  other.zeroRecord();
  return *this;
}

NImage::~NImage() = default;

void NImage::zeroRecord() {
  palette.reset();
  pixels.reset();
  colorKey = ImageRgba(0, 0, 0, 0);
  fileHeader = NBMPFileHeader{};
  infoHeader = NBMPInfoHeader{};
  width = height = bytesPerPixel = stride = paletteSize = 0;
}

void NImage::free() { zeroRecord(); }

bool NImage::init(int w, int h, int b, int p) { return setUp(w, h, b, p, true); }

bool NImage::setUp(int w, int h, int b, int p, bool zeroPixels) {
  zeroRecord();
  const bool packed = p >= 1 && p <= 7;
  const int bpp = packed ? 1 : b;
  if (w < 0 || h < 0 || w > kMaxDimension || h > kMaxDimension || bpp < 0 || bpp > 4) {
    NLog("NImage::init: refused size %d x %d at %d bytes per pixel", w, h, b);
    return false;
  }
  int64_t rowStride;
  if (packed) {
    const int64_t rowBytes = ((int64_t(w) * p + 7) / 8 + 3) & ~int64_t(3);
    rowStride = rowBytes * 8 / p;
  } else {
    rowStride = (int64_t(w) * bpp + 3) & ~int64_t(3);
  }
  const int64_t total = rowStride * h;
  if (total > kMaxPixelBytes) {
    NLog("NImage::init: %d x %d needs %lld bytes, above the limit of %lld", w, h, (long long)total,
         (long long)kMaxPixelBytes);
    return false;
  }

  paletteSize = packed ? (1 << p) : 256;
  bytesPerPixel = bpp;
  width = w;
  height = h;
  stride = int(rowStride);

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
  if (!contains(x, y) || !pixels) return ImageRgba(0, 0, 0, 0);
  const uint8_t* px = rowPointer(y) + size_t(x) * size_t(bytesPerPixel);
  switch (bytesPerPixel) {
    case 4:
      return ImageRgba(px[2], px[1], px[0], px[3]);
    case 3:
      return ImageRgba(px[2], px[1], px[0], 255);
    case 1:
      if (palette && paletteSize > 0) {
        const NPaletteEntry& e = palette[px[0] % paletteSize];
        return ImageRgba(e.red, e.green, e.blue, 255);
      }
      return ImageRgba(px[0], px[0], px[0], 255);
    default:
      return ImageRgba(0, 0, 0, 0);
  }
}

void NImage::setPixel(int x, int y, NColor8 color) {
  if (!contains(x, y) || !pixels) return;
  uint8_t* px = rowPointer(y) + size_t(x) * size_t(bytesPerPixel);
  switch (bytesPerPixel) {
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
        px[0] = color.r;
      }
      break;
    default: break;
  }
}

void NImage::setPixel(int x, int y, uint8_t index) {
  if (!contains(x, y) || !pixels || bytesPerPixel != 1) return;
  rowPointer(y)[x] = index;
}

void NImage::clear() {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) setPixel(x, y, colorKey);
}

// ---------------------------------------------------------------------------
// BMP

bool NImage::decodeBMP(const uint8_t* data, size_t size, const char* where) {
  NByteReader r(data, size);
  return readBMP(r, where);
}

template <class Reader>
bool NImage::readBMP(Reader& r, const char* where) {
  const size_t size = r.size();
  NBMPFileHeader fh;
  NBMPInfoHeader ih;
  r.read(fh.type);
  r.read(fh.size);
  r.read(fh.reserved1);
  r.read(fh.reserved2);
  r.read(fh.offBits);
  r.read(ih.size);
  r.read(ih.width);
  r.read(ih.height);
  r.read(ih.planes);
  r.read(ih.bitCount);
  r.read(ih.compression);
  r.read(ih.sizeImage);
  r.read(ih.xPelsPerMeter);
  r.read(ih.yPelsPerMeter);
  r.read(ih.clrUsed);
  r.read(ih.clrImportant);
  if (r.failed()) {
    NLog("BMP %s: file of %zu bytes is shorter than its 54-byte header", Where(where), size);
    return false;
  }
  if (ih.size != 40 || ih.planes != 1 || ih.compression != 0) {
    NLog("BMP %s: unsupported header (size %u, planes %u, compression %u); expected 40, 1, 0", Where(where),
         ih.size, ih.planes, ih.compression);
    return false;
  }
  const int bits = ih.bitCount;
  if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    NLog("BMP %s: unsupported bit count %d", Where(where), bits);
    return false;
  }
  // A negative height marks rows stored top row first.
  const bool topDown = ih.height < 0;
  const int64_t w = ih.width;
  const int64_t h = topDown ? -int64_t(ih.height) : int64_t(ih.height);
  if (w <= 0 || h <= 0 || w > kMaxDimension || h > kMaxDimension) {
    NLog("BMP %s: refused size %d x %d", Where(where), ih.width, ih.height);
    return false;
  }

  uint32_t paletteCount = 0;
  if (bits <= 8) {
    const uint32_t full = 1u << bits;
    paletteCount = (ih.clrUsed >= 1 && ih.clrUsed <= full) ? ih.clrUsed : full;
  }
  const int64_t fileRow = BMPRowBytes(w, bits);
  // The palette follows the headers; the pixels start at the header's pixel
  // offset, which some writers place further on.
  const int64_t paletteEnd = int64_t(r.offset()) + int64_t(paletteCount) * 4;
  const int64_t pixelBytes = fileRow * h;
  if (int64_t(fh.offBits) < paletteEnd) {
    NLog("BMP %s: pixel offset %u lies inside the headers and palette, which end at %lld", Where(where), fh.offBits,
         (long long)paletteEnd);
    return false;
  }
  if (int64_t(size) < int64_t(fh.offBits) + pixelBytes) {
    NLog("BMP %s: needs %lld bytes of pixels at offset %u, the file has %zu", Where(where),
         (long long)pixelBytes, fh.offBits, size);
    return false;
  }

  // Every byte of every row comes from the file (a file row and a memory row
  // have the same length, and a 4-bit row unpacks to the whole stride).
  NImage img;
  if (!img.setUp(int(w), int(h), bits / 8, bits, false)) return false;
  for (uint32_t i = 0; i < paletteCount; ++i) {
    NPaletteEntry e;
    r.read(e.blue);
    r.read(e.green);
    r.read(e.red);
    r.read(e.reserved);
    e.reserved = 0;
    img.palette[i] = e;
  }
  r.skip(size_t(int64_t(fh.offBits) - paletteEnd));
  if (bits == 16) NLog("BMP %s: 16-bit pixels are not read; the image stays blank", Where(where));
  if (bits == 4) {
    // Unpacked in place: the row's packed bytes are read into its second
    // half, and each byte is taken before its two pixels are written.
    for (int64_t fileY = 0; fileY < h && !r.failed(); ++fileY) {
      const int64_t memRow = topDown ? h - 1 - fileY : fileY;
      uint8_t* dst = img.pixels.get() + memRow * img.stride;
      uint8_t* packed = dst + (img.stride - fileRow);
      if (!r.readBytes(packed, size_t(fileRow))) break;
      for (int64_t i = 0; i < fileRow; ++i) {
        const uint8_t both = packed[i];
        dst[2 * i] = uint8_t(both >> 4);
        dst[2 * i + 1] = uint8_t(both & 0x0F);
      }
    }
  } else if (!topDown) {
    // Both are bottom-up with rows of the same length: one read.
    r.readBytes(img.pixels.get(), size_t(pixelBytes));
  } else {
    for (int64_t fileY = 0; fileY < h && !r.failed(); ++fileY)
      r.readBytes(img.pixels.get() + (h - 1 - fileY) * img.stride, size_t(fileRow));
  }
  if (r.failed()) {
    NLog("BMP %s: the file ended inside its pixels", Where(where));
    return false;
  }
  if (bits == 32) OpaqueWhenNoAlpha(img, where);
  *this = std::move(img);
  return true;
}

bool NImage::encodeBMP(NByteWriter& out) const {
  // Rows go out at the padded length of the declared bit count, which for
  // packed-palette images is shorter than the in-memory stride.
  const int bits = infoHeader.bitCount;
  const int64_t fileRow = bits > 0 ? BMPRowBytes(width, bits) : stride;
  const int64_t copyRow = fileRow < stride ? fileRow : stride;
  const uint32_t paletteBytes = (bytesPerPixel == 1 && palette) ? uint32_t(4 * paletteSize) : 0;
  const uint32_t imageBytes = uint32_t(fileRow * height);
  const uint32_t offBits = 54 + paletteBytes;

  out.write<uint16_t>(0x4D42);
  out.write<uint32_t>(offBits + imageBytes);
  out.write<uint16_t>(0);
  out.write<uint16_t>(0);
  out.write<uint32_t>(offBits);
  out.write<uint32_t>(40);
  out.write<int32_t>(width);
  out.write<int32_t>(height);
  out.write<uint16_t>(1);
  out.write<uint16_t>(infoHeader.bitCount);
  out.write<uint32_t>(0);
  out.write<uint32_t>(imageBytes);
  out.write<int32_t>(infoHeader.xPelsPerMeter);
  out.write<int32_t>(infoHeader.yPelsPerMeter);
  // A short palette is stated, so readers know where the pixels start.
  out.write<uint32_t>(paletteBytes && paletteSize < 256 ? uint32_t(paletteSize) : infoHeader.clrUsed);
  out.write<uint32_t>(infoHeader.clrImportant);
  if (paletteBytes) {
    for (int i = 0; i < paletteSize; ++i) {
      out.write<uint8_t>(palette[i].blue);
      out.write<uint8_t>(palette[i].green);
      out.write<uint8_t>(palette[i].red);
      out.write<uint8_t>(palette[i].reserved);
    }
  }
  const size_t pad = size_t(fileRow - copyRow);
  static const uint8_t kZeros[16] = {};
  for (int y = 0; y < height; ++y) {
    if (pixels) out.writeBytes(pixels.get() + size_t(y) * size_t(stride), size_t(copyRow));
    else for (int64_t i = 0; i < copyRow; ++i) out.write<uint8_t>(0);
    for (size_t left = pad; left > 0;) {
      const size_t n = left < sizeof(kZeros) ? left : sizeof(kZeros);
      out.writeBytes(kZeros, n);
      left -= n;
    }
  }
  return true;
}

bool NImage::loadBMP(const char* fileName) {
  FILE* file = nullptr;
  size_t size = 0;
  if (!NOpenImageFile(fileName, file, size)) return false;
  NFileByteReader r(file, size);
  const bool ok = readBMP(r, fileName);
  std::fclose(file);
  return ok;
}

bool NImage::saveBMP(const char* fileName) const {
  NByteWriter out;
  if (!encodeBMP(out)) return false;
  return NWriteImageFile(fileName, out.bytes());
}

// ---------------------------------------------------------------------------
// RIFF palettes

bool NImage::decodePAL(const uint8_t* data, size_t size, const char* where) {
  NByteReader r(data, size);
  uint32_t riff = 0, chunkSize = 0, pal = 0, dataTag = 0, dataSize = 0;
  uint16_t version = 0;
  int16_t count = 0;
  r.read(riff);
  r.read(chunkSize);
  r.read(pal);
  r.read(dataTag);
  r.read(dataSize);
  r.read(version);
  r.read(count);
  if (r.failed()) {
    NLog("PAL %s: file of %zu bytes is shorter than its 24-byte header", Where(where), size);
    return false;
  }
  if (!palette || count != paletteSize) {
    NLog("PAL %s: %d entries do not fit an image palette of %d", Where(where), count, palette ? paletteSize : 0);
    return false;
  }
  if (r.remaining() < size_t(count) * 4) {
    NLog("PAL %s: %d entries need %d bytes, the file has %zu", Where(where), count, count * 4, r.remaining());
    return false;
  }
  for (int i = 0; i < count; ++i) {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
    r.read(red);
    r.read(green);
    r.read(blue);
    r.read(flags);
    palette[i].blue = blue;
    palette[i].green = green;
    palette[i].red = red;
    palette[i].reserved = 0;
  }
  return true;
}

void NImage::loadPAL(const char* fileName) { LoadWith(*this, fileName, &NImage::decodePAL); }

// ---------------------------------------------------------------------------
// TGA

bool NImage::decodeTGA(const uint8_t* data, size_t size, const char* where) {
  NByteReader r(data, size);
  return readTGA(r, where);
}

template <class Reader>
bool NImage::readTGA(Reader& r, const char* where) {
  const size_t size = r.size();
  uint8_t idLength = 0, colorMapType = 0, imageType = 0, colorMapDepth = 0, depth = 0, descriptor = 0;
  uint16_t colorMapFirst = 0, colorMapLength = 0, xOrigin = 0, yOrigin = 0, w = 0, h = 0;
  r.read(idLength);
  r.read(colorMapType);
  r.read(imageType);
  r.read(colorMapFirst);
  r.read(colorMapLength);
  r.read(colorMapDepth);
  r.read(xOrigin);
  r.read(yOrigin);
  r.read(w);
  r.read(h);
  r.read(depth);
  r.read(descriptor);
  if (r.failed()) {
    NLog("TGA %s: file of %zu bytes is shorter than its 18-byte header", Where(where), size);
    return false;
  }
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
    NLog("TGA %s: unsupported pixel depth %u", Where(where), depth);
    return false;
  }
  if (w == 0 || h == 0) {
    NLog("TGA %s: refused size %u x %u", Where(where), w, h);
    return false;
  }
  const size_t colorMapBytes = colorMapType == 1 ? size_t(colorMapLength) * ((colorMapDepth + 7u) / 8u) : 0;
  if (!r.skip(idLength) || !r.skip(colorMapBytes)) {
    NLog("TGA %s: identification field and colour map run past the end of the file", Where(where));
    return false;
  }
  const int bpp = depth / 8;
  const int64_t pixelCount = int64_t(w) * h;
  const int64_t rowBytes = int64_t(w) * bpp;
  if (imageType == 2 && int64_t(r.remaining()) < pixelCount * bpp) {
    NLog("TGA %s: %u x %u pixels need %lld bytes, the file has %zu", Where(where), w, h,
         (long long)(pixelCount * bpp), r.remaining());
    return false;
  }
  // The longest run packet is 1 + bpp bytes for 128 pixels.
  if (imageType == 10 && int64_t(r.remaining()) < (pixelCount + 127) / 128 * (1 + bpp)) {
    NLog("TGA %s: %zu bytes of packets cannot hold %u x %u pixels", Where(where), r.remaining(), w, h);
    return false;
  }

  // Other types are not read and leave the picture blank, but a forged size
  // must not make a huge blank picture from a few bytes: the data could hold
  // at most 128 pixels per 2-byte run packet (and a header alone one packet).
  if (imageType != 2 && imageType != 10 &&
      pixelCount > (int64_t(r.remaining()) / 2 > 1 ? int64_t(r.remaining()) / 2 : 1) * 128) {
    NLog("TGA %s: %zu bytes of image type %u cannot stand for %u x %u pixels", Where(where), r.remaining(),
         imageType, w, h);
    return false;
  }

  // The pixels of the two types read are all written below; only the rows'
  // padding is cleared here.
  const bool decoded = imageType == 2 || imageType == 10;
  NImage img;
  if (!img.setUp(w, h, bpp, -1, !decoded)) return false;
  if (decoded && rowBytes < img.stride)
    for (int y = 0; y < h; ++y) std::memset(img.rowPointer(y) + rowBytes, 0, size_t(img.stride - rowBytes));
  // Rows run from the bottom up, as in memory, unless the descriptor's origin
  // bit says the first row is the top one.
  const bool topFirst = (descriptor & 0x20) != 0;
  const auto fileRowStart = [&img, topFirst, h](int64_t fileRow) {
    return img.pixels.get() + size_t(topFirst ? h - 1 - fileRow : fileRow) * size_t(img.stride);
  };
  if (bpp == 2 && (imageType == 2 || imageType == 10))
    NLog("TGA %s: 16-bit pixels are not read; the image stays blank", Where(where));
  if (imageType == 2) {
    if (!topFirst && rowBytes == img.stride) {
      r.readBytes(img.pixels.get(), size_t(pixelCount * bpp));
    } else {
      for (int y = 0; y < h && !r.failed(); ++y) r.readBytes(fileRowStart(y), size_t(rowBytes));
    }
    if (r.failed()) {
      NLog("TGA %s: the file ended inside its pixels", Where(where));
      return false;
    }
  } else if (imageType == 10) {
    // Packets may cross rows.
    int64_t fileRow = 0;
    uint8_t* rowStart = fileRowStart(0);
    int64_t done = 0;
    int64_t column = 0;
    while (done < pixelCount) {
      uint8_t header = 0;
      if (!r.read(header)) break;
      int64_t count = (header & 0x7F) + 1;
      if (done + count > pixelCount) {
        NLog("TGA %s: packet of %lld pixels at offset %zu reaches past the last pixel", Where(where),
             (long long)count, r.offset() - 1);
        return false;
      }
      if (header & 0x80) {
        uint8_t value[4] = {};
        if (!r.readBytes(value, size_t(bpp))) break;
        while (count > 0) {
          const int64_t span = count < w - column ? count : w - column;
          uint8_t* dst = rowStart + column * bpp;
          for (int64_t i = 0; i < span; ++i, dst += bpp)
            for (int b = 0; b < bpp; ++b) dst[b] = value[b];
          count -= span;
          done += span;
          column += span;
          if (column == w) {
            column = 0;
            if (++fileRow < h) rowStart = fileRowStart(fileRow);
          }
        }
      } else {
        while (count > 0) {
          const int64_t span = count < w - column ? count : w - column;
          if (!r.readBytes(rowStart + column * bpp, size_t(span * bpp))) break;
          count -= span;
          done += span;
          column += span;
          if (column == w) {
            column = 0;
            if (++fileRow < h) rowStart = fileRowStart(fileRow);
          }
        }
        if (r.failed()) break;
      }
    }
    if (r.failed()) {
      NLog("TGA %s: run-length data ends after %lld of %lld pixels", Where(where), (long long)done,
           (long long)pixelCount);
      return false;
    }
  } else {
    NLog("TGA %s: image type %u is not read; the image stays blank", Where(where), imageType);
  }
  *this = std::move(img);
  return true;
}

bool NImage::loadTGA(const char* fileName) {
  FILE* file = nullptr;
  size_t size = 0;
  if (!NOpenImageFile(fileName, file, size)) return false;
  NFileByteReader r(file, size);
  const bool ok = readTGA(r, fileName);
  std::fclose(file);
  return ok;
}

// ---------------------------------------------------------------------------
// NCI

bool NImage::decodeNCI(const uint8_t* data, size_t size, const char* where) {
  NByteReader r(data, size);
  uint16_t w = 0, h = 0;
  uint8_t bpp = 0, reserved[3] = {};
  r.read(w);
  r.read(h);
  r.read(bpp);
  r.readBytes(reserved, 3);
  if (r.failed()) {
    NLog("NCI %s: file of %zu bytes is shorter than its 8-byte header", Where(where), size);
    return false;
  }
  if (r.remaining() < size_t(h) * 3) {
    NLog("NCI %s: %u rows need %u bytes, the file has %zu", Where(where), h, unsigned(h) * 3, r.remaining());
    return false;
  }
  NImage img;
  if (!img.init(w, h, bpp, -1)) return false;
  for (int y = 0; y < h; ++y) {
    uint8_t c[3] = {};
    r.readBytes(c, 3);
    img.setPixel(0, y,
                 ImageRgba(uint8_t(c[0] << 3), uint8_t(c[1] << 3), uint8_t(c[2] << 3), uint8_t(255 << 3)));
  }
  *this = std::move(img);
  return true;
}

bool NImage::encodeNCI(NByteWriter& out) const {
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || bytesPerPixel < 0 || bytesPerPixel > 255) {
    NLog("NCI: cannot store an image of %d x %d", width, height);
    return false;
  }
  out.write<uint16_t>(uint16_t(width));
  out.write<uint16_t>(uint16_t(height));
  out.write<uint8_t>(uint8_t(bytesPerPixel));
  out.write<uint8_t>(0);
  out.write<uint8_t>(0);
  out.write<uint8_t>(0);
  for (int y = 0; y < height; ++y) {
    const NColor8 c = getPixel(0, y);
    // A small random offset dithers the cut to 5 bits.
    const int t = 1 + int((double(std::rand()) + 0.5) * (1.0 / 2147483648.0) * 6.0);
    const uint8_t channels[3] = {c.r, c.g, c.b};
    for (uint8_t v : channels) {
      const int d = v + t < 255 ? v + t : 255;
      out.write<uint8_t>(uint8_t(d >> 3));
    }
  }
  return true;
}

bool NImage::loadNCI(const char* fileName) { return LoadWith(*this, fileName, &NImage::decodeNCI); }

bool NImage::saveNCI(const char* fileName) const {
  NByteWriter out;
  if (!encodeNCI(out)) return false;
  return NWriteImageFile(fileName, out.bytes());
}

// ---------------------------------------------------------------------------
// Raw 8-bit rows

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
  for (int y = 0; y < height; ++y) std::memcpy(rowPointer(y), data + size_t(y) * size_t(width), size_t(width));
  return true;
}

bool NImage::loadRAW(const char* fileName, int w, int h) {
  if (!init(w, h, 1, -1)) return false;
  return LoadWith(*this, fileName, &NImage::decodeRAW);
}

// ---------------------------------------------------------------------------
// PNG

struct NImage::PNGState {
  bool haveHeader = false;
  bool ended = false;
  bool failed = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colorType = 0;
  int paletteCount = 0;
  uint8_t paletteRGB[256][3] = {};
  int alphaCount = 0;
  uint8_t paletteAlpha[256] = {};
  std::vector<uint8_t> idat;
};

namespace {

uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool PNGDepthSupported(uint8_t colorType, uint8_t depth) {
  switch (colorType) {
    case 0: case 2: case 4: case 6: return depth == 8;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default: return false;
  }
}

int PNGChannels(uint8_t colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    default: return 4;
  }
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  if (pb <= pc) return uint8_t(b);
  return uint8_t(c);
}

}  // namespace

bool NImage::parsePNGChunk(NByteReader& r, PNGState& s, const char* where) {
  uint8_t head[8];
  if (!r.readBytes(head, 8)) {
    NLog("PNG %s: file ends at offset %zu without an IEND chunk", Where(where), r.offset());
    s.failed = true;
    return false;
  }
  const uint32_t length = ReadBE32(head);
  const uint8_t* type = head + 4;
  if (length > 0x7FFFFFFFu || r.remaining() < size_t(length) + 4) {
    NLog("PNG %s: chunk '%.4s' of %u bytes at offset %zu runs past the end of the file", Where(where),
         reinterpret_cast<const char*>(type), length, r.offset() - 8);
    s.failed = true;
    return false;
  }
  const uint8_t* body = r.cursor();
  r.skip(length);
  uint8_t crcBytes[4];
  r.readBytes(crcBytes, 4);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, type, 4);
  crc = crc32(crc, body, uInt(length));
  if (uint32_t(crc) != ReadBE32(crcBytes)) {
    NLog("PNG %s: chunk '%.4s' at offset %zu fails its CRC", Where(where), reinterpret_cast<const char*>(type),
         r.offset() - length - 12);
    s.failed = true;
    return false;
  }

  auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };
  auto fail = [&](const char* what) {
    NLog("PNG %s: %s", Where(where), what);
    s.failed = true;
    return false;
  };
  if (!s.haveHeader && !is("IHDR")) return fail("first chunk is not IHDR");

  if (is("IHDR")) {
    if (s.haveHeader) return fail("second IHDR chunk");
    if (length != 13) return fail("IHDR chunk is not 13 bytes");
    s.width = ReadBE32(body);
    s.height = ReadBE32(body + 4);
    s.bitDepth = body[8];
    s.colorType = body[9];
    if (s.width == 0 || s.height == 0 || s.width > uint32_t(kMaxDimension) || s.height > uint32_t(kMaxDimension)) {
      NLog("PNG %s: refused size %u x %u", Where(where), s.width, s.height);
      s.failed = true;
      return false;
    }
    if (!PNGDepthSupported(s.colorType, s.bitDepth)) {
      NLog("PNG %s: colour type %u at bit depth %u is not supported", Where(where), s.colorType, s.bitDepth);
      s.failed = true;
      return false;
    }
    if (body[10] != 0 || body[11] != 0) return fail("unknown compression or filter method");
    if (body[12] != 0) return fail("interlaced images are not supported");
    s.haveHeader = true;
  } else if (is("PLTE")) {
    if (length % 3 != 0 || length == 0 || length > 768) return fail("PLTE chunk has a bad length");
    s.paletteCount = int(length / 3);
    for (int i = 0; i < s.paletteCount; ++i) std::memcpy(s.paletteRGB[i], body + 3 * i, 3);
  } else if (is("tRNS")) {
    // Only palette transparency is kept; grey and RGB keys are ignored.
    if (s.colorType == 3) {
      if (length > 256) return fail("tRNS chunk longer than a palette");
      s.alphaCount = int(length);
      std::memcpy(s.paletteAlpha, body, length);
    }
  } else if (is("IDAT")) {
    s.idat.insert(s.idat.end(), body, body + length);
  } else if (is("IEND")) {
    s.ended = true;
    return false;
  } else if (type[0] >= 'A' && type[0] <= 'Z') {
    NLog("PNG %s: unknown critical chunk '%.4s'", Where(where), reinterpret_cast<const char*>(type));
    s.failed = true;
    return false;
  }
  return true;
}

bool NImage::decodePNG(const uint8_t* data, size_t size, const char* where) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    NLog("PNG %s: missing PNG signature", Where(where));
    return false;
  }
  NByteReader r(data, size);
  r.skip(8);
  PNGState s;
  while (parsePNGChunk(r, s, where)) {
  }
  if (s.failed) return false;
  if (s.idat.empty()) {
    NLog("PNG %s: no image data", Where(where));
    return false;
  }
  if (s.colorType == 3 && s.paletteCount == 0) {
    NLog("PNG %s: palette image without a PLTE chunk", Where(where));
    return false;
  }

  const int bitsPerPixel = PNGChannels(s.colorType) * s.bitDepth;
  const size_t rowBytes = (size_t(s.width) * bitsPerPixel + 7) / 8;
  const size_t rawSize = size_t(s.height) * (rowBytes + 1);
  // Deflate cannot expand more than about 1032 to 1: a forged size is caught
  // before anything is allocated for it.
  if (rawSize / 1032 > s.idat.size() + 16 || s.idat.size() > UINT_MAX) {
    NLog("PNG %s: %zu bytes of compressed data cannot hold %u x %u pixels", Where(where), s.idat.size(), s.width,
         s.height);
    return false;
  }
  const bool alpha = (s.colorType & 4) != 0 || (s.colorType == 3 && s.alphaCount > 0);
  NImage img;
  if (!img.init(int(s.width), int(s.height), alpha ? 4 : 3, -1)) return false;

  std::vector<uint8_t> raw(rawSize);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    NLog("PNG %s: zlib could not start", Where(where));
    return false;
  }
  z.next_in = s.idat.data();
  z.avail_in = uInt(s.idat.size());
  z.next_out = raw.data();
  z.avail_out = uInt(raw.size());
  const int rc = inflate(&z, Z_FINISH);
  const size_t produced = z.total_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END || produced != rawSize) {
    NLog("PNG %s: image data inflates to %zu of %zu bytes (zlib %d)", Where(where), produced, rawSize, rc);
    return false;
  }

  // Undo the per-row filters in place; "a" is the byte one pixel to the left.
  const size_t pixelBytes = bitsPerPixel >= 8 ? size_t(bitsPerPixel / 8) : 1;
  const uint8_t* prior = nullptr;
  for (uint32_t y = 0; y < s.height; ++y) {
    uint8_t* line = raw.data() + size_t(y) * (rowBytes + 1);
    const uint8_t filter = line[0];
    uint8_t* row = line + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
      const int b = prior ? prior[i] : 0;
      const int c = (prior && i >= pixelBytes) ? prior[i - pixelBytes] : 0;
      switch (filter) {
        case 0: break;
        case 1: row[i] = uint8_t(row[i] + a); break;
        case 2: row[i] = uint8_t(row[i] + b); break;
        case 3: row[i] = uint8_t(row[i] + ((a + b) >> 1)); break;
        case 4: row[i] = uint8_t(row[i] + Paeth(a, b, c)); break;
        default:
          NLog("PNG %s: row %u has unknown filter type %u", Where(where), y, filter);
          return false;
      }
    }
    prior = row;
  }

  const int outBytes = img.bytesPerPixel;
  for (uint32_t y = 0; y < s.height; ++y) {
    const uint8_t* row = raw.data() + size_t(y) * (rowBytes + 1) + 1;
    uint8_t* dst = img.rowPointer(int(y));
    for (uint32_t x = 0; x < s.width; ++x, dst += outBytes) {
      uint8_t red = 0, green = 0, blue = 0, a = 255;
      switch (s.colorType) {
        case 0: red = green = blue = row[x]; break;
        case 2: red = row[3 * x]; green = row[3 * x + 1]; blue = row[3 * x + 2]; break;
        case 4: red = green = blue = row[2 * x]; a = row[2 * x + 1]; break;
        case 6: red = row[4 * x]; green = row[4 * x + 1]; blue = row[4 * x + 2]; a = row[4 * x + 3]; break;
        default: {
          const size_t bit = size_t(x) * s.bitDepth;
          const int index = (row[bit / 8] >> (8 - s.bitDepth - bit % 8)) & ((1 << s.bitDepth) - 1);
          if (index >= s.paletteCount) {
            NLog("PNG %s: pixel (%u, %u) uses palette index %d of %d", Where(where), x, y, index, s.paletteCount);
            return false;
          }
          red = s.paletteRGB[index][0];
          green = s.paletteRGB[index][1];
          blue = s.paletteRGB[index][2];
          if (index < s.alphaCount) a = s.paletteAlpha[index];
          break;
        }
      }
      dst[0] = blue;
      dst[1] = green;
      dst[2] = red;
      if (outBytes == 4) dst[3] = a;
    }
  }
  *this = std::move(img);
  return true;
}

bool NImage::loadPNG(const char* fileName) { return LoadWith(*this, fileName, &NImage::decodePNG); }
