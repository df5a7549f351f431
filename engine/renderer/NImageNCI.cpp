/*
 * Keeps one colour per picture row, taken from column 0: an 8-byte header, then three bytes a row
 * holding the top five bits of red, green and blue. The header records the full width, but the
 * other columns are not written, so a save and load loses them.
 */
#include "engine/renderer/NImage.h"

#include <cstdlib>
#include <utility>

#include "engine/core/NLogger.h"
#include "engine/renderer/NImageFile.h"
#include "engine/renderer/NImageFormats.h"

using image_formats::LoadWith;
using image_formats::Where;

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
  // Checked before init, so a short file fails before a picture is set up and the row reads below
  // cannot run out: 256 rows need 768 bytes.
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
                 NColor8(uint8_t(c[0] << 3), uint8_t(c[1] << 3), uint8_t(c[2] << 3), uint8_t(255 << 3)));
  }
  *this = std::move(img);
  return true;
}

bool NImage::encodeNCI(NByteWriter& out) const {
  // The header has 16 bits per side; the casts below would turn a width of 65536 into 0.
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
      // The cap keeps the result within five bits: 253 + 6 would shift to 32, which decodeNCI
      // turns into 0, while 255 gives 31.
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
