#pragma once
// The pre-HUD pass's material: its effect copies the frame from the target
// "__TROV_PreHUD_Pass_Texture" with anti-aliasing (FXAA) and the screen fade,
// before the HUD and the menus are drawn over it. The quality level picks one
// of five effects, so the shader never branches on it; a change of level
// makes a new material.

#include "engine/core/NHashedString.h"
#include "engine/renderer/NMaterial.h"

class NPreHUDPassMaterial : public NMaterial {
 public:
  // Below 1 no anti-aliasing, 4 and above the highest.
  explicit NPreHUDPassMaterial(int fxaaLevel);
  ~NPreHUDPassMaterial() override;
  NPreHUDPassMaterial(const NPreHUDPassMaterial&) = delete;
  NPreHUDPassMaterial& operator=(const NPreHUDPassMaterial&) = delete;

  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The level's effect file and the shader name it is loaded under.
  static const char* EffectFileForLevel(int fxaaLevel);
  static NHashedString ShaderNameForLevel(int fxaaLevel);

  NHashedString shaderName;
};
