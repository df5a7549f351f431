/*
 * Replaces the colours of a palette the picture already has with those of a RIFF palette file. It
 * writes straight into the live palette instead of building a new picture and moving it in, so
 * every check has to come before the first entry is written.
 */
#include "engine/renderer/NImage.h"

#include <cstring>

#include "engine/core/NLogger.h"
#include "engine/renderer/NImageFormats.h"

using image_formats::LoadWith;
using image_formats::Where;

bool NImage::decodePAL(const uint8_t* data, size_t size, const char* where) {
  NByteReader r(data, size);
  uint8_t riff[4] = {}, pal[4] = {}, dataTag[4] = {};
  uint32_t chunkSize = 0, dataSize = 0;
  uint16_t version = 0;
  int16_t count = 0;
  r.readBytes(riff, 4);
  r.read(chunkSize);
  r.readBytes(pal, 4);
  r.readBytes(dataTag, 4);
  r.read(dataSize);
  r.read(version);
  r.read(count);
  if (r.failed()) {
    NLog("PAL %s: file of %zu bytes is shorter than its 24-byte header", Where(where), size);
    return false;
  }
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(pal, "PAL ", 4) != 0 ||
      std::memcmp(dataTag, "data", 4) != 0) {
    NLog("PAL %s: not a RIFF palette (expected \"RIFF\", \"PAL \", \"data\")", Where(where));
    return false;
  }
  // An equal count keeps the loop below inside the array; a 16-colour file is refused for a
  // 256-entry palette.
  if (!palette || count != paletteSize) {
    NLog("PAL %s: %d entries do not fit an image palette of %d", Where(where), count, palette ? paletteSize : 0);
    return false;
  }
  if (r.remaining() < size_t(count) * 4) {
    NLog("PAL %s: %d entries need %d bytes, the file has %zu", Where(where), count, count * 4, r.remaining());
    return false;
  }
  // The file stores red first and the palette blue first; the flags byte is read only to reach the
  // next entry.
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

bool NImage::loadPAL(const char* fileName) { return LoadWith(*this, fileName, &NImage::decodePAL); }
