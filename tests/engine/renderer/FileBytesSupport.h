#pragma once
// What the image and model readers' tests do alike to a valid file image:
// overwrite one of its fields in place to forge a damaged file.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace renderer_test {

// Writes a little-endian 32-bit value over the four bytes at the offset.
inline void PutU32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
}

}  // namespace renderer_test
