#pragma once
// The filmed-camera look over the finished world picture: film grain from a
// tiled noise texture and a seven-tap chromatic aberration, both scaled by
// the game's filmic scalar f (0 leaves the picture as it is). Drawn from the
// engine's pre-HUD picture into "Camera Effects Buffer".

#include <cstdint>

#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMaterial.h"

class NTexture;

class CameraEffectsMaterial : public NMaterial {
 public:
  // Loads "cameffects.fxo" as "Camera Effects Shader" (default technique
  // "CameraEffects") and "filmgrain.dds" as "Texture_FilmGrain".
  CameraEffectsMaterial();
  ~CameraEffectsMaterial() override;
  CameraEffectsMaterial(const CameraEffectsMaterial&) = delete;
  CameraEffectsMaterial& operator=(const CameraEffectsMaterial&) = delete;

  // The effect's inputs, read afresh on every request; DownsampleBuffer,
  // DownsampleBufferSampleRegion, RcpScreenSize and DownsampleOffset are
  // claimed and left unset (false); other names go down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Tap n (1..7) of the aberration for filmic scalar f, colour strength
  // `colour` and spread `spread`: the texture-coordinate scale, the tap's
  // colour weights, and the per-channel reciprocals of the weights' sums.
  // The colour strength U = f x colour is held to 0..1, the range its
  // sliders give, so the sums never reach zero.
  static NVec4 CoordScalar(int tap, float f, float spread);
  static NVec4 ColorScalar(int tap, float f, float colour);
  static NVec4 RcpColorSum(float f, float colour);

  // The grain's random shift in [0, 1) on both axes from two draws of the
  // random generator (each 0..2^31 - 1), the first draw going to y.
  static NVec4 GrainOffset(uint32_t first, uint32_t second);
  // The generator behind FilmGrainOffset; the C library's by default.
  static int (*Random)();

  // Owned registration of "Texture_FilmGrain"; null when it did not load.
  NTexture* grainTexture = nullptr;
};
