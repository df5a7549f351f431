#pragma once
// Pixel formats of textures. Values from 4096 up are block-compressed and
// only ever come from files.

enum NTextureFormat : int {
  NTextureFormat_RGB = 1,
  NTextureFormat_RGBA = 2,
  NTextureFormat_RGBA16F = 3,
  NTextureFormat_RGBA32F = 4,
  NTextureFormat_R16F = 5,
  NTextureFormat_DXT1 = 0x1001,
  NTextureFormat_DXT3 = 0x1002,
  NTextureFormat_DXT5 = 0x1003,
};

inline bool NIsCompressedFormat(NTextureFormat format) { return int(format) >= 4096; }

// Faces of a cube map, in the device interface's order.
enum NCubeFace : int {
  NCubeFace_PositiveX = 0,
  NCubeFace_NegativeX = 1,
  NCubeFace_PositiveY = 2,
  NCubeFace_NegativeY = 3,
  NCubeFace_PositiveZ = 4,
  NCubeFace_NegativeZ = 5,
};
