#include "engine/renderer/NImage.h"

#include <utility>

#include "engine/core/NLogger.h"
#include "engine/renderer/NImageFile.h"
#include "engine/renderer/NImageFormats.h"

using image_formats::ReadWith;
using image_formats::Where;

namespace {

// File rows of a BMP are padded to whole 32-bit words.
int64_t BMPRowBytes(int64_t width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// Only the plain information header is read and written: 40 bytes, no
// compression, a 32-bit pixel stored as blue, green, red and a fourth byte.
constexpr uint32_t kInfoHeaderSize = 40;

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
  if (ih.size != kInfoHeaderSize || ih.planes != 1 || ih.compression != 0) {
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
  const uint32_t offBits = 14 + kInfoHeaderSize + paletteBytes;

  out.write<uint16_t>(0x4D42);
  out.write<uint32_t>(offBits + imageBytes);
  out.write<uint16_t>(0);
  out.write<uint16_t>(0);
  out.write<uint32_t>(offBits);
  out.write<uint32_t>(kInfoHeaderSize);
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
  return ReadWith(*this, fileName, &NImage::readBMP<NFileByteReader>);
}

bool NImage::saveBMP(const char* fileName) const {
  NByteWriter out;
  if (!encodeBMP(out)) return false;
  return NWriteImageFile(fileName, out.bytes());
}
