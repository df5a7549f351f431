#pragma once
// ".m3d" files written field by field for tests: the header, the indices,
// then whatever streams the test adds.

#include <cstdint>
#include <vector>

#include "engine/core/NByteCursor.h"

namespace renderer_test {

struct M3DFileBuilder {
  NByteWriter w;
  // flag < 0 writes no tangent-flag byte.
  M3DFileBuilder(uint8_t major, uint8_t minor, uint32_t streams, uint32_t vertices,
                 std::vector<uint16_t> indices, int flag = -1) {
    w.write<uint32_t>(0x64336D2Eu);
    w.write(major);
    w.write(minor);
    w.write<uint16_t>(0);
    w.write(streams);
    w.write(vertices);
    w.write(uint32_t(indices.size()));
    if (flag >= 0) w.write(uint8_t(flag));
    w.write<uint32_t>(2);
    for (uint16_t i : indices) w.write(i);
  }
  M3DFileBuilder& stream(uint32_t usage, uint32_t elementSize, std::vector<float> floats) {
    w.write(usage);
    w.write(elementSize);
    for (float f : floats) w.write(f);
    return *this;
  }
  M3DFileBuilder& bytes(uint32_t usage, uint32_t elementSize, std::vector<uint8_t> data) {
    w.write(usage);
    w.write(elementSize);
    w.writeBytes(data.data(), data.size());
    return *this;
  }
  std::vector<uint8_t> file() const { return w.bytes(); }
};

}  // namespace renderer_test
