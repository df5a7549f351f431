#include "tests/e2e/XwdImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using game_test::WindowShot;

// A 2 x 2 true-colour dump as xwd writes it on a little-endian X server:
// big-endian header, a window name, one colour-map entry, then rows of
// 32-bit pixels padded to 12 bytes. A direct-colour dump (visual class 5)
// carries 256 colour-map entries instead: red runs down, green at half, blue
// as it is.
std::vector<uint8_t> SmallDump(uint32_t byteOrder = 0, uint32_t visualClass = 4) {
  const bool direct = visualClass == 5;
  std::vector<uint8_t> bytes;
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(uint8_t(v >> s));
  };
  const uint32_t header[25] = {
      104,       // header size: 100 bytes of fields and a 4-byte window name
      7,         // file version
      2,         // ZPixmap
      24,        // depth
      2, 2,      // width, height
      0,         // x offset
      byteOrder, // pixel byte order
      32, 0, 32, // bitmap unit, bit order, pad
      32,        // bits per pixel
      12,        // bytes per line: 8 of pixels and 4 of padding
      visualClass,
      0xFF0000, 0x00FF00, 0x0000FF,
      8,         // bits per rgb
      256,       // colour-map entries
      direct ? 256u : 1u,  // colours stored
      2, 2, 0, 0, 0};
  for (uint32_t field : header) be32(field);
  for (char c : {'r', 'o', 'o', 't'}) bytes.push_back(uint8_t(c));
  if (!direct)
    for (int i = 0; i < 12; ++i) bytes.push_back(0xEE);  // the colour entry, skipped
  for (uint32_t i = 0; direct && i < 256; ++i) {
    be32(i << 16 | i << 8 | i);
    for (uint32_t v : {(255 - i) * 257, (i / 2) * 257, i * 257}) {
      bytes.push_back(uint8_t(v >> 8));
      bytes.push_back(uint8_t(v));
    }
    bytes.push_back(7);  // flags
    bytes.push_back(0);
  }
  auto pixel = [&](uint32_t rgb) {
    uint8_t b[4] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
    for (int i = 0; i < 4; ++i) bytes.push_back(b[byteOrder ? 3 - i : i]);
  };
  pixel(0x102030); pixel(0xFF0000); for (int i = 0; i < 4; ++i) bytes.push_back(0xAA);
  pixel(0x00FF00); pixel(0x0000FF); for (int i = 0; i < 4; ++i) bytes.push_back(0xAA);
  return bytes;
}

TEST(XwdImage, ReadsPixelsInEitherByteOrder) {
  for (uint32_t order : {0u, 1u}) {
    SCOPED_TRACE(order);
    const std::vector<uint8_t> bytes = SmallDump(order);
    WindowShot shot;
    std::string error;
    ASSERT_TRUE(e2e::ReadXwd(bytes.data(), bytes.size(), shot, error)) << error;
    ASSERT_EQ(shot.width, 2);
    ASSERT_EQ(shot.height, 2);
    struct Case { int x, y, r, g, b; };
    const Case kCases[] = {{0, 0, 0x10, 0x20, 0x30}, {1, 0, 255, 0, 0}, {0, 1, 0, 255, 0}, {1, 1, 0, 0, 255}};
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
      EXPECT_EQ(shot.R(c.x, c.y), c.r);
      EXPECT_EQ(shot.G(c.x, c.y), c.g);
      EXPECT_EQ(shot.B(c.x, c.y), c.b);
    }
  }
}

TEST(XwdImage, ReadsADirectColourDumpThroughItsColourMap) {
  const std::vector<uint8_t> bytes = SmallDump(0, 5);
  WindowShot shot;
  std::string error;
  ASSERT_TRUE(e2e::ReadXwd(bytes.data(), bytes.size(), shot, error)) << error;
  struct Case { int x, y, r, g, b; };
  const Case kCases[] = {{0, 0, 255 - 0x10, 0x20 / 2, 0x30}, {1, 0, 0, 0, 0}, {0, 1, 255, 127, 0}, {1, 1, 255, 0, 255}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(shot.R(c.x, c.y), c.r);
    EXPECT_EQ(shot.G(c.x, c.y), c.g);
    EXPECT_EQ(shot.B(c.x, c.y), c.b);
  }
}

TEST(XwdImage, RefusesEveryCutOfTheFile) {
  for (uint32_t visualClass : {4u, 5u}) {
    const std::vector<uint8_t> bytes = SmallDump(0, visualClass);
    for (size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(testing::Message() << "class " << visualClass << ", " << length << " bytes");
      WindowShot shot;
      std::string error;
      EXPECT_FALSE(e2e::ReadXwd(bytes.data(), length, shot, error));
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(XwdImage, RefusesForgedHeaders) {
  struct Case { const char* what; int field; uint32_t value; };
  const Case kCases[] = {
      {"version", 1, 6},
      {"header size inside the fields", 0, 99},
      {"header size past the end", 0, 0x7FFFFFF0},
      {"XY pixmap", 2, 1},
      {"palette visual", 13, 3},
      {"direct colour without its 256 colour entries", 13, 5},
      {"16 bits a pixel", 11, 16},
      {"a 5-bit red mask", 14, 0xF800},
      {"zero width", 4, 0},
      {"a huge height", 5, 0x40000000},
      {"rows shorter than the pixels", 12, 7},
      {"rows past the end", 12, 0x10000000},
      {"colours past the end", 19, 0x20000000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = SmallDump();
    for (int i = 0; i < 4; ++i) bytes[size_t(c.field) * 4 + size_t(i)] = uint8_t(c.value >> (24 - 8 * i));
    WindowShot shot;
    std::string error;
    EXPECT_FALSE(e2e::ReadXwd(bytes.data(), bytes.size(), shot, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
