#pragma once
// The NTSC pass's material: the finished game frame ("Fade Frame") with its
// colours snapped to the generated console palette through the colour cube
// "NTSC_LUT_Texture", blended in by the NTSC LUT setting.

#include "engine/renderer/NMaterial.h"

class NTexture;

class NTSCMaterial : public NMaterial {
 public:
  // Loads "ntsc.fxo" as "NTSC Shader" with the default technique "NTSC" and
  // takes the game's colour cube, which the game makes first.
  NTSCMaterial();
  ~NTSCMaterial() override;
  NTSCMaterial(const NTSCMaterial&) = delete;
  NTSCMaterial& operator=(const NTSCMaterial&) = delete;

  // cleanFrameTexture, lutTexture, Tuning_Strength and GradingRes; any other
  // name goes down the informant chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The game's colour cube; not owned, it outlives the material.
  NTexture* lutTexture = nullptr;
};
