#pragma once
// The game's pre-HUD pass: the picture the HUD is drawn onto. Its effect
// takes the scene (through the camera effects while they are drawn), adds
// the bloom from "Upsampled Buffer", smooths edges at one of five FXAA
// levels, applies the screen fade and darkens the picture under open menus.
// Each level is its own effect, so a change of level makes a new material.

#include "engine/core/NHashedString.h"
#include "engine/renderer/NMaterial.h"

class VorlikPreHUDPassMaterial : public NMaterial {
 public:
  // Below 1 no anti-aliasing, 4 and above the highest.
  explicit VorlikPreHUDPassMaterial(int fxaaLevel);
  ~VorlikPreHUDPassMaterial() override;
  VorlikPreHUDPassMaterial(const VorlikPreHUDPassMaterial&) = delete;
  VorlikPreHUDPassMaterial& operator=(const VorlikPreHUDPassMaterial&) = delete;

  // PreHUDPassBackbuffer, UpsampledBuffer, BloomScalar, BloomPower,
  // rcpFrame, bUseFXAA, FadeOut and PauseOpacity, read afresh on every
  // request; other names go down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The level's effect file and the shader name it is loaded under.
  static const char* EffectFileForLevel(int fxaaLevel);
  static NHashedString ShaderNameForLevel(int fxaaLevel);

  NHashedString shaderName;
};
