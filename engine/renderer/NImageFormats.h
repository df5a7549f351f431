#pragma once
// What the image's format readers share, and no other folder includes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/math/NColor.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NImageFile.h"

namespace image_formats {

// Reads a whole image file and hands its bytes to one of the image's decoders.
inline bool LoadWith(NImage& image, const char* fileName,
                     bool (NImage::*decode)(const uint8_t*, size_t, const char*)) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!NReadImageFile(fileName, bytes, size)) return false;
  return (image.*decode)(bytes.get(), size, fileName);
}

inline NColor8 ImageRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  NColor8 c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

// The source's name in log lines.
inline const char* Where(const char* where) { return where ? where : "(memory)"; }

}  // namespace image_formats
