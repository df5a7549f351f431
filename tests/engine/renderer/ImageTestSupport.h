#pragma once
// The byte images the image readers' tests build: BMP and TGA headers
// written field by field, RIFF palettes, the writer's own BMP, and the
// picture a refused decode must leave as it was.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "engine/renderer/NImage.h"

namespace image_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Encode(const NImage& image) {
  NByteWriter out;
  EXPECT_TRUE(image.encodeBMP(out));
  return out.bytes();
}

inline uint32_t U32At(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A BMP header written field by field, for images the writer does not make.
inline Bytes BMPHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0, uint32_t headerSize = 40,
                uint16_t planes = 1, uint32_t colorsUsed = 0, uint32_t pixelOffset = 54) {
  NByteWriter w;
  w.write<uint16_t>(0x4D42);
  w.write<uint32_t>(0);
  w.write<uint16_t>(0);
  w.write<uint16_t>(0);
  w.write<uint32_t>(pixelOffset);
  w.write<uint32_t>(headerSize);
  w.write<int32_t>(width);
  w.write<int32_t>(height);
  w.write<uint16_t>(planes);
  w.write<uint16_t>(bits);
  w.write<uint32_t>(compression);
  w.write<uint32_t>(0);
  w.write<int32_t>(0);
  w.write<int32_t>(0);
  w.write<uint32_t>(colorsUsed);
  w.write<uint32_t>(0);
  return w.bytes();
}

inline Bytes TGAHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t idLength = 0, uint8_t mapType = 0,
                uint16_t mapLength = 0, uint8_t mapDepth = 0) {
  NByteWriter o;
  o.write<uint8_t>(idLength);
  o.write<uint8_t>(mapType);
  o.write<uint8_t>(type);
  o.write<uint16_t>(0);
  o.write<uint16_t>(mapLength);
  o.write<uint8_t>(mapDepth);
  o.write<uint16_t>(0);
  o.write<uint16_t>(0);
  o.write<uint16_t>(w);
  o.write<uint16_t>(h);
  o.write<uint8_t>(depth);
  o.write<uint8_t>(0);
  return o.bytes();
}

// The image is left as it was after a refused decode.
inline void ExpectUnchanged(const NImage& image) {
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.bytesPerPixel, 3);
  EXPECT_EQ(image.getPixel(1, 0), NColor8(1, 2, 3, 255));
}

inline NImage Sentinel() {
  NImage image;
  image.init(2, 1, 3, -1);
  image.setPixel(1, 0, NColor8(1, 2, 3, 255));
  return image;
}

// A RIFF palette of count entries, entriesWritten of them present.
inline Bytes PAL(int16_t count, int entriesWritten) {
  NByteWriter w;
  w.writeBytes("RIFF", 4);
  w.write<uint32_t>(uint32_t(16 + 4 * entriesWritten));
  w.writeBytes("PAL ", 4);
  w.writeBytes("data", 4);
  w.write<uint32_t>(uint32_t(4 + 4 * entriesWritten));
  w.write<uint16_t>(0x300);
  w.write<int16_t>(count);
  for (int i = 0; i < entriesWritten; ++i) {
    w.write<uint8_t>(uint8_t(i));        // red
    w.write<uint8_t>(uint8_t(i + 1));    // green
    w.write<uint8_t>(uint8_t(255 - i));  // blue
    w.write<uint8_t>(0x55);              // flags
  }
  return w.bytes();
}

}  // namespace image_test
