#pragma once
// DDS files written byte by byte, and the temporary loose folder of the
// stream manager to put them in, for the texture and render-target tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "tests/support/SourceFolder.h"

namespace texture_test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDXT1 = 0x31545844, kDXT3 = 0x33545844, kDXT5 = 0x35545844;

struct DDSHeader {
  uint32_t magic = 0x20534444;
  uint32_t size = 124;
  uint32_t flags = 0x1007;
  uint32_t height = 4;
  uint32_t width = 4;
  uint32_t mipCount = 0;
  uint32_t formatFlags = 0x4;
  uint32_t fourCC = kDXT1;
  uint32_t bitCount = 0;
  uint32_t caps2 = 0;

  DDSHeader& size2D(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    return *this;
  }
  DDSHeader& mips(uint32_t count) {
    flags |= 0x20000;
    mipCount = count;
    return *this;
  }
  DDSHeader& rgb(uint32_t bits) {
    formatFlags = 0x40;
    fourCC = 0;
    bitCount = bits;
    return *this;
  }
  DDSHeader& compressed(uint32_t code) {
    formatFlags = 0x4;
    fourCC = code;
    return *this;
  }
};

// The 128-byte header followed by the level data as given.
inline Bytes DDS(const DDSHeader& h, const Bytes& data) {
  NByteWriter w;
  w.write<uint32_t>(h.magic);
  w.write<uint32_t>(h.size);
  w.write<uint32_t>(h.flags);
  w.write<uint32_t>(h.height);
  w.write<uint32_t>(h.width);
  w.write<uint32_t>(0);  // pitch
  w.write<uint32_t>(0);  // depth
  w.write<uint32_t>(h.mipCount);
  for (int i = 0; i < 11; ++i) w.write<uint32_t>(0);
  w.write<uint32_t>(32);
  w.write<uint32_t>(h.formatFlags);
  w.write<uint32_t>(h.fourCC);
  w.write<uint32_t>(h.bitCount);
  for (int i = 0; i < 4; ++i) w.write<uint32_t>(0);
  w.write<uint32_t>(0x1000);
  w.write<uint32_t>(h.caps2);
  for (int i = 0; i < 3; ++i) w.write<uint32_t>(0);
  EXPECT_EQ(w.size(), 128u);
  Bytes b = w.bytes();
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

using trov_test::SourceFolder;

}  // namespace texture_test
