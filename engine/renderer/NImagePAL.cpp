#include "engine/renderer/NImage.h"

#include "engine/core/NLogger.h"
#include "engine/renderer/NImageFormats.h"

using image_formats::LoadWith;
using image_formats::Where;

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
