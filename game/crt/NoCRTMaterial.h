#pragma once
// The flat picture used when the CRT simulation is off: the faded game frame
// ("Fade Frame") scaled to fit the window at the right pixel aspect and
// centred, with black bars where it does not reach.

#include "engine/core/math/NVecMath.h"
#include "game/crt/GameSceneMaterial.h"

class NShader;

class NoCRTMaterial : public GameSceneMaterial {
 public:
  // Loads "nocrt.fxo" as "No CRT Shader", makes "NoCRT" the default
  // technique, then chooses the technique for the settings.
  NoCRTMaterial();
  ~NoCRTMaterial() override;

  // Point sampling ("NoCRTPointSample") at full pixel sharpness or in
  // high-performance mode, else smooth sampling ("NoCRT"). Nothing without
  // an effect.
  void UpdateTechnique();

  // compFrameMap, overscan, UVScalar, UVOffset, nearPlaneDepth and
  // invNearFarPlaneDepth; the rest to GameSceneMaterial.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The texture-coordinate scale and offset that fit a picture of aspect p
  // (W / 240 x PAR) into a screen of aspect A: bars left and right when the
  // screen is relatively wider (A >= p), above and below otherwise.
  static void ComputeFit(float A, float p, NVec4& scale, NVec4& offset);
  // The fit for the current screen and settings.
  static void CurrentFit(NVec4& scale, NVec4& offset);

  // The effect as the renderer returned it; the shader manager owns it.
  NShader* effect = nullptr;
};
