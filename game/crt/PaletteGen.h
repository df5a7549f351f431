#pragma once
// The console's colours as an NTSC set would show them: a 256-entry palette
// generated from YIQ signal levels under the tint and I/Q settings, and a
// 32 x 32 x 32 colour cube (an image 1024 wide, 32 high) that sends every
// colour to the generated colour of the nearest master-palette colour. The
// NTSC pass samples the cube; nothing is kept between calls.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/NColor.h"

class NImage;

class PaletteGen {
 public:
  static constexpr int kPaletteSize = 256;
  // Steps per colour axis of the cube; the image is kCubeSize^2 x kCubeSize.
  static constexpr int kCubeSize = 32;
  static constexpr int kLUTWidth = kCubeSize * kCubeSize;
  static constexpr int kLUTHeight = kCubeSize;
  // Rows 0 to 3, columns 0 to 13 of the master palette.
  static constexpr int kReferenceCount = 56;

  // One opaque colour from luma Y and chroma I, Q. Y below 0 is black, Y
  // above 1 counts as 1; a channel pushed over 1 by the chroma has the chroma
  // squeezed instead, and the luma is restored after clamping.
  static NColor8 FromYIQ(float Y, float I, float Q);

  // Fills all 256 entries: rows 0 to 3 from the luma levels and the hue
  // circle turned by tint and bent by the two scalars; the rest black, entry
  // 255 magenta. A hue with no direction (both scalars 0) stays grey.
  static void MakePalette(NColor8* palette, float tint, float iScalar, float qScalar);

  // The 8-bit value of cube level k (0..31): trunc(k x 255 / 31).
  static uint8_t Level(int k);

  // Reads the master palette through the stream manager and bakes the cube
  // into image (re-initialised to 1024 x 32, 3 bytes per pixel) from the
  // palette MakePalette made. Pixel (x, y) stands for red level x mod 32,
  // blue level x div 32 and green level y. When the master palette is
  // missing or no palette file, the cube is the identity (every colour stays
  // itself), the reason is logged and the answer is false.
  static bool MakePaletteLUT(NImage& image, const NColor8* palette);
  // The same from the palette file's bytes; `where` names them in log lines.
  static bool MakePaletteLUT(NImage& image, const NColor8* palette, const uint8_t* fileBytes, size_t size,
                             const char* where);
  // The cube that leaves every colour as it is.
  static void MakeIdentityLUT(NImage& image);
};
