/*
 * Turns the bytes of a DDS texture into a description of its format and the position of each mip
 * level, without copying pixel data. NParseDDS reads the fixed header in file order, rejects what
 * it cannot describe, then lays the levels end to end after the header, sizing each with
 * NDDSLevelSize. The level sizes depend on the format fields, so the format is settled first.
 */
#include "engine/renderer/NDDSFile.h"

#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"

size_t NDDSLevelSize(int width, int height, int bytesPerElement, bool blocks) {
  size_t across = size_t(width), down = size_t(height);
  // Block formats store 4x4 blocks, so a partial block takes a full one: a 5x3 level is 2 blocks
  // by 1.
  if (blocks) {
    across = (across + 3) / 4;
    down = (down + 3) / 4;
    if (across < 1) across = 1;
    if (down < 1) down = 1;
  }
  return across * down * size_t(bytesPerElement);
}

bool NParseDDS(const uint8_t* data, size_t size, NDDSInfo& info, const char* where) {
  if (!where) where = "(memory)";
  info = NDDSInfo{};
  NByteReader r(data, size);
  uint32_t magic = 0, headerSize = 0, flags = 0, height = 0, width = 0, pitch = 0, depth = 0, mipCount = 0;
  r.read(magic);
  r.read(headerSize);
  r.read(flags);
  r.read(height);
  r.read(width);
  r.read(pitch);
  r.read(depth);
  r.read(mipCount);
  // The skips step over header fields that are not used here; their lengths keep the later reads
  // at the right offsets.
  r.skip(11 * 4);
  uint32_t formatSize = 0, formatFlags = 0, fourCC = 0, bitCount = 0;
  r.read(formatSize);
  r.read(formatFlags);
  r.read(fourCC);
  r.read(bitCount);
  r.skip(4 * 4);
  uint32_t caps = 0, caps2 = 0;
  r.read(caps);
  r.read(caps2);
  r.skip(3 * 4);
  // One check after all the reads covers the whole header, before any field is trusted.
  if (r.failed()) {
    NLog("DDS %s: file of %zu bytes is shorter than its 128-byte header", where, size);
    return false;
  }
  if (magic != NDDS::kMagic) {
    NLog("DDS %s: bad magic 0x%08x", where, magic);
    return false;
  }
  if (headerSize != NDDS::kHeaderSize) {
    NLog("DDS %s: header size %u, expected 124", where, headerSize);
    return false;
  }
  // Compared while still unsigned, so a huge value cannot turn negative in the int conversions
  // further down.
  if (width == 0 || height == 0 || width > uint32_t(NDDS::kMaxDimension) || height > uint32_t(NDDS::kMaxDimension)) {
    NLog("DDS %s: refused size %u x %u", where, width, height);
    return false;
  }

  // The RGB bit decides the format even when a FourCC is also given.
  if (formatFlags & NDDS::kPixelRGB) {
    if (bitCount != 24 && bitCount != 32) {
      NLog("DDS %s: uncompressed bit count %u is not supported", where, bitCount);
      return false;
    }
    info.format = bitCount == 32 ? NTextureFormat_RGBA : NTextureFormat_RGB;
    info.bytesPerElement = int(bitCount / 8);
    info.blocks = false;
  } else if (formatFlags & NDDS::kPixelFourCC) {
    // The code's first character sits in the lowest byte; the trailing zero makes it printable in
    // the log line.
    const char code[5] = {char(fourCC), char(fourCC >> 8), char(fourCC >> 16), char(fourCC >> 24), 0};
    if (fourCC == 0x31545844) {  // "DXT1"
      info.format = NTextureFormat_DXT1;
      info.bytesPerElement = 8;
    } else if (fourCC == 0x33545844) {  // "DXT3"
      info.format = NTextureFormat_DXT3;
      info.bytesPerElement = 16;
    } else if (fourCC == 0x35545844) {  // "DXT5"
      info.format = NTextureFormat_DXT5;
      info.bytesPerElement = 16;
    } else {
      NLog("DDS %s: compressed format '%s' is not supported", where, code);
      return false;
    }
    info.blocks = true;
  } else {
    NLog("DDS %s: pixel format flags 0x%x name neither RGB nor a FourCC code", where, formatFlags);
    return false;
  }

  // Counts halvings of the longer side down to 1: 256 x 64 allows 9 levels.
  int maxLevels = 1;
  for (uint32_t s = width > height ? width : height; s > 1; s >>= 1) ++maxLevels;
  // Without the flag the count field is ignored, and a count of zero also means one level.
  uint32_t levels = (flags & NDDS::kFlagMipMapCount) ? mipCount : 1;
  if (levels == 0) levels = 1;
  if (levels > uint32_t(maxLevels)) {
    NLog("DDS %s: %u mip levels, a %u x %u texture has at most %d", where, levels, width, height, maxLevels);
    return false;
  }

  info.width = int(width);
  info.height = int(height);
  info.levelCount = int(levels);
  info.cubeMap = (caps2 & NDDS::kCaps2CubeMap) != 0;
  info.levels.resize(levels);
  size_t offset = NDDS::kDataOffset;
  for (uint32_t i = 0; i < levels; ++i) {
    NDDSLevel& level = info.levels[i];
    // The shorter side reaches zero first and is held at 1: level 7 of 256 x 64 is 2 x 1.
    level.width = int(width >> i) > 0 ? int(width >> i) : 1;
    level.height = int(height >> i) > 0 ? int(height >> i) : 1;
    level.offset = offset;
    level.size = NDDSLevelSize(level.width, level.height, info.bytesPerElement, info.blocks);
    offset += level.size;
  }
  // After the loop offset is the end of the last level, so this single comparison covers them all.
  // The size and level limits above keep the sum from overflowing.
  if (offset > size) {
    NLog("DDS %s: %d levels need %zu bytes, the file has %zu", where, info.levelCount, offset, size);
    return false;
  }
  return true;
}
