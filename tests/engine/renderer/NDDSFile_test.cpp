/*
 * Checks the DDS reader on headers built in memory and followed by filler bytes. Cases start from
 * a shared 64 by 64 DXT1 header, change a few fields, choose how much data follows and hand the
 * buffer to NParseDDS. Accepted files are judged by the format and level table that come back,
 * refused ones by the false result. Since the pixel data is filler, sizes and offsets are what
 * count.
 */
#include "engine/renderer/NDDSFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/renderer/TextureTestSupport.h"

namespace {

using texture_test::Bytes;
using texture_test::kDXT1;
using texture_test::kDXT3;
using texture_test::kDXT5;

// The shared header, sized 64 by 64 so a DXT1 top level is 2048 bytes.
struct Header : texture_test::DDSHeader {
  Header() { size2D(64, 64); }
};

// A DDS header followed by `dataBytes` bytes of filler data.
Bytes DDS(const Header& h, size_t dataBytes) { return texture_test::DDS(h, Bytes(dataBytes, 0xAB)); }

Header Mipped(uint32_t count) {
  Header h;
  h.mips(count);
  return h;
}

}  // namespace

TEST(NDDSFile, DXT1MipChainLevelSizes) {
  const Bytes b = DDS(Mipped(7), 2048 + 512 + 128 + 32 + 8 + 8 + 8);
  NDDSInfo info;
  ASSERT_TRUE(NParseDDS(b.data(), b.size(), info, "dxt1"));
  EXPECT_EQ(info.format, NTextureFormat_DXT1);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 64);
  EXPECT_EQ(info.levelCount, 7);
  EXPECT_TRUE(info.blocks);
  EXPECT_EQ(info.bytesPerElement, 8);
  // A DXT1 block covers 4 by 4 pixels in 8 bytes, so 64 by 64 takes 16 * 16 * 8 = 2048. The levels
  // 4, 2 and 1 pixels wide each still take one whole block.
  const size_t kSizes[7] = {2048, 512, 128, 32, 8, 8, 8};
  const int kWidths[7] = {64, 32, 16, 8, 4, 2, 1};
  // Level data starts after the 4-byte magic and the 124-byte header, and each level follows the
  // one before without a gap.
  size_t offset = 128;
  ASSERT_EQ(info.levels.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(info.levels[i].size, kSizes[i]);
    EXPECT_EQ(info.levels[i].width, kWidths[i]);
    EXPECT_EQ(info.levels[i].offset, offset);
    offset += kSizes[i];
  }
}

TEST(NDDSFile, FormatsAndLevelCounts) {
  struct Case {
    const char* what;
    Header header;
    size_t dataBytes;
    NTextureFormat format;
    int levels, bytesPerElement;
    bool blocks, cubeMap;
  };
  // The count is set without the flag that makes it valid, so the reader must ignore the 7 and
  // report one level.
  Header noMipFlag;
  noMipFlag.mipCount = 7;
  Header rgba;
  rgba.formatFlags = 0x41;
  rgba.bitCount = 32;
  rgba.width = 4;
  rgba.height = 2;
  Header rgb = rgba;
  rgb.formatFlags = 0x40;
  rgb.bitCount = 24;
  Header both = rgba;
  both.formatFlags = 0x44;  // the RGB bit wins over a FourCC
  Header dxt3 = Mipped(2);
  dxt3.fourCC = kDXT3;
  dxt3.width = 8;
  dxt3.height = 4;
  Header dxt5 = Mipped(0);
  dxt5.fourCC = kDXT5;
  dxt5.caps2 = 0x200;
  // Levels halve rounding down, but not below 1: 5 by 3, 2 by 1 and 1 by 1 pixels at 3 bytes each
  // take 45, 6 and 3 bytes, with no row padding.
  Header oddRGB = rgb;
  oddRGB.flags |= 0x20000;
  oddRGB.mipCount = 3;
  oddRGB.width = 5;
  oddRGB.height = 3;
  const Case kCases[] = {
      {"no mip flag: one level", noMipFlag, 2048, NTextureFormat_DXT1, 1, 8, true, false},
      {"32 bits", rgba, 32, NTextureFormat_RGBA, 1, 4, false, false},
      {"24 bits", rgb, 24, NTextureFormat_RGB, 1, 3, false, false},
      {"RGB bit and FourCC", both, 32, NTextureFormat_RGBA, 1, 4, false, false},
      {"DXT3 two levels", dxt3, 32 + 16, NTextureFormat_DXT3, 2, 16, true, false},
      {"DXT5 cube map, mip count 0", dxt5, 16 * 16 * 16, NTextureFormat_DXT5, 1, 16, true, true},
      {"odd RGB levels", oddRGB, 45 + 6 + 3, NTextureFormat_RGB, 3, 3, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes b = DDS(c.header, c.dataBytes);
    NDDSInfo info;
    ASSERT_TRUE(NParseDDS(b.data(), b.size(), info, c.what));
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.levelCount, c.levels);
    EXPECT_EQ(info.bytesPerElement, c.bytesPerElement);
    EXPECT_EQ(info.blocks, c.blocks);
    EXPECT_EQ(info.cubeMap, c.cubeMap);
    // The last level must end exactly where the file does, which ties the computed sizes and
    // offsets to dataBytes.
    EXPECT_EQ(info.levels.back().offset + info.levels.back().size, b.size());
  }
}

TEST(NDDSFile, RefusesMalformedFiles) {
  struct Case {
    const char* what;
    Header header;
    size_t dataBytes;
  };
  auto with = [](auto change) {
    Header h;
    change(h);
    return h;
  };
  // Several cases carry enough data for their size and format, so that the changed field and not a
  // short file causes the refusal. A 64 by 64 chain has seven levels, and a count of 8 is refused
  // although 4096 bytes are more than the whole chain needs.
  const Case kCases[] = {
      {"bad magic", with([](Header& h) { h.magic = 0x20534443; }), 2048},
      {"header size 128", with([](Header& h) { h.size = 128; }), 2048},
      {"zero width", with([](Header& h) { h.width = 0; }), 2048},
      {"huge height", with([](Header& h) { h.height = 0x80000000u; }), 2048},
      {"mip count beyond the chain", Mipped(8), 4096},
      {"forged mip count", Mipped(0xFFFFFFFFu), 4096},
      {"DXT2", with([](Header& h) { h.fourCC = 0x32545844; }), 4096},
      {"16 bits", with([](Header& h) { h.formatFlags = 0x40; h.bitCount = 16; }), 8192},
      {"no format bit", with([](Header& h) { h.formatFlags = 0x2; }), 4096},
      {"one byte short", Header{}, 2047},
      {"levels cut", Mipped(7), 2048 + 512},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes b = DDS(c.header, c.dataBytes);
    NDDSInfo info;
    EXPECT_FALSE(NParseDDS(b.data(), b.size(), info, c.what));
  }
  const Bytes valid = DDS(Mipped(7), 2736);
  for (size_t cut = 0; cut < valid.size(); ++cut) {
    NDDSInfo info;
    EXPECT_FALSE(NParseDDS(valid.data(), cut, info, "cut")) << cut;
  }
}
