#pragma once
// Reading the header and level layout of ".dds" texture files, over bytes.
// The GPU upload takes the levels from here.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/renderer/NTextureFormat.h"

struct NDDSLevel {
  int width = 0;
  int height = 0;
  size_t offset = 0;  // from the start of the file
  size_t size = 0;
};

struct NDDSInfo {
  int width = 0;
  int height = 0;
  NTextureFormat format = NTextureFormat_RGBA;
  int levelCount = 0;
  int bytesPerElement = 0;  // bytes per pixel, or per 4x4 block when `blocks`
  bool blocks = false;
  bool cubeMap = false;
  std::vector<NDDSLevel> levels;
};

namespace NDDS {
constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr size_t kDataOffset = 128;
constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRGB = 0x40;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr int kMaxDimension = 16384;
}  // namespace NDDS

// Bytes of one level of the given size in the given layout.
size_t NDDSLevelSize(int width, int height, int bytesPerElement, bool blocks);

// Validates the header (magic, header size, dimensions, level count, pixel
// format) and that every level lies inside the file. False with one log line
// naming `where` when the file is refused; `info` is then unspecified.
bool NParseDDS(const uint8_t* data, size_t size, NDDSInfo& info, const char* where);
