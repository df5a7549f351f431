/*
 * Turns a PNG into a picture of 3 or 4 bytes per pixel, with palette colours expanded. The chunks
 * are walked first, gathering header, palette and compressed data in one state record; only then
 * is the data inflated in one go, unfiltered row by row and converted to blue, green, red order.
 * The result is built in a local picture and moved in at the end, so a failure at any step leaves
 * the caller's picture as it was.
 */
#include "engine/renderer/NImage.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <zlib.h>

#include "engine/core/NLogger.h"
#include "engine/renderer/NImageFormats.h"

using image_formats::ClearRowPadding;
using image_formats::LoadWith;
using image_formats::Where;

// Filled by parsePNGChunk and read by decodePNG once the chunk walk has ended. The sizes and
// colour type count as valid only when haveHeader is set.
struct NImage::PNGState {
  bool haveHeader = false;
  bool failed = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colorType = 0;
  int paletteCount = 0;
  uint8_t paletteRGB[256][3] = {};
  int alphaCount = 0;
  uint8_t paletteAlpha[256] = {};
  // The bodies of all IDAT chunks joined in file order: they are pieces of a single zlib stream
  // and cannot be inflated separately.
  std::vector<uint8_t> idat;
};

namespace {

uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Only palette images may go below 8 bits, as the conversion loop unpacks bits for them alone; the
// other types are indexed by whole bytes, so 16-bit samples are refused.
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

// Picks the neighbour (left, above, above left) closest to a + b - c. With 50, 60 and 40 the
// estimate is 70, the distances are 20, 10 and 30, and 60 is returned. Ties must go to a, then b,
// or the rows decode wrongly.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  if (pb <= pc) return uint8_t(b);
  return uint8_t(c);
}

}  // namespace

// Handles one chunk: length, type, body, CRC. False ends the walk both at IEND and on an error;
// s.failed tells the two apart, so each error path has to set it.
bool NImage::parsePNGChunk(NByteReader& r, PNGState& s, const char* where) {
  uint8_t head[8];
  if (!r.readBytes(head, 8)) {
    NLog("PNG %s: file ends at offset %zu without an IEND chunk", Where(where), r.offset());
    s.failed = true;
    return false;
  }
  const uint32_t length = ReadBE32(head);
  const uint8_t* type = head + 4;
  // The extra 4 is the CRC after the body: a 13-byte IHDR needs 17 bytes here. Past this check,
  // the skip, the CRC read and the use of body stay inside the buffer.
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
  // The CRC covers type and body but not the length field.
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
    // Set only after every header check has passed, so later chunks can rely on the size, depth
    // and colour type.
    s.haveHeader = true;
  } else if (is("PLTE")) {
    // 768 is 256 entries of 3 bytes, the capacity of paletteRGB.
    if (length % 3 != 0 || length == 0 || length > 768) return fail("PLTE chunk has a bad length");
    s.paletteCount = int(length / 3);
    for (int i = 0; i < s.paletteCount; ++i) std::memcpy(s.paletteRGB[i], body + 3 * i, 3);
  } else if (is("tRNS")) {
    // Only palette transparency is kept; grey and RGB keys are ignored.
    if (s.colorType == 3) {
      // Guards the copy into the 256-byte paletteAlpha. The list may be shorter than the palette;
      // alphaCount records how far it reaches.
      if (length > 256) return fail("tRNS chunk longer than a palette");
      s.alphaCount = int(length);
      std::memcpy(s.paletteAlpha, body, length);
    }
  } else if (is("IDAT")) {
    s.idat.insert(s.idat.end(), body, body + length);
  } else if (is("IEND")) {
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
  // Rounded up to whole bytes: 10 pixels at depth 1 take 2 bytes. Each row in the inflated data
  // has one more byte in front for its filter type.
  const size_t rowBytes = (size_t(s.width) * bitsPerPixel + 7) / 8;
  const size_t rawSize = size_t(s.height) * (rowBytes + 1);
  // Deflate cannot expand more than about 1032 to 1: a forged size is caught
  // before anything is allocated for it.
  if (rawSize / 1032 > s.idat.size() + 16 || s.idat.size() > UINT_MAX) {
    NLog("PNG %s: %zu bytes of compressed data cannot hold %u x %u pixels", Where(where), s.idat.size(), s.width,
         s.height);
    return false;
  }
  // Colour types 4 and 6 carry an alpha channel, which is the bit tested here; a palette image
  // gets one only from a tRNS chunk.
  const bool alpha = (s.colorType & 4) != 0 || (s.colorType == 3 && s.alphaCount > 0);
  // Every pixel byte is written below; only the rows' padding is cleared.
  NImage img;
  if (!img.setUp(int(s.width), int(s.height), alpha ? 4 : 3, -1, false)) return false;
  ClearRowPadding(img);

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
  // A single call suffices because the output buffer has the exact final size. A stream that is
  // cut short, or holds more than that, fails the check below.
  const int rc = inflate(&z, Z_FINISH);
  const size_t produced = z.total_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END || produced != rawSize) {
    NLog("PNG %s: image data inflates to %zu of %zu bytes (zlib %d)", Where(where), produced, rawSize, rc);
    return false;
  }

  // Undo the per-row filters in place; "a" is the byte one pixel to the left.
  const size_t pixelBytes = bitsPerPixel >= 8 ? size_t(bitsPerPixel / 8) : 1;
  // The row above, already unfiltered. It is null for the first row, whose upper neighbours count
  // as 0.
  const uint8_t* prior = nullptr;
  for (uint32_t y = 0; y < s.height; ++y) {
    uint8_t* line = raw.data() + size_t(y) * (rowBytes + 1);
    const uint8_t filter = line[0];
    uint8_t* row = line + 1;
    // Must run left to right, since a is a byte this loop has already restored. Sums wrap to 8
    // bits as the filters expect: 200 + 100 gives 44.
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
      const int b = prior ? prior[i] : 0;
      const int c = (prior && i >= pixelBytes) ? prior[i - pixelBytes] : 0;
      switch (filter) {
        case 0: break;
        case 1: row[i] = uint8_t(row[i] + a); break;
        case 2: row[i] = uint8_t(row[i] + b); break;
        // The average is taken in int, so 200 and 100 give 150 with no carry lost.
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
    // PNG rows run top down while the picture is stored bottom-up; rowPointer does the flip.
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
          // Pixels are packed from the high bits down. At depth 2, pixel 5 starts at bit 10: byte
          // 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
          const int index = (row[bit / 8] >> (8 - s.bitDepth - bit % 8)) & ((1 << s.bitDepth) - 1);
          // The index comes from the file and can exceed a short palette: depth 4 allows 15 even
          // when PLTE has 10 entries.
          if (index >= s.paletteCount) {
            NLog("PNG %s: pixel (%u, %u) uses palette index %d of %d", Where(where), x, y, index, s.paletteCount);
            return false;
          }
          red = s.paletteRGB[index][0];
          green = s.paletteRGB[index][1];
          blue = s.paletteRGB[index][2];
          // Entries beyond the tRNS list stay opaque at 255.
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
