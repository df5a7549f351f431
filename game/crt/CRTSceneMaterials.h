#pragma once
// The modelled television: the screen surface ("Screen.m3d") shows this
// frame's composite picture through the scanline mask, and the monitor
// housing ("Monitor3.m3d") around it catches its glow. Both answer the CRT
// tuning (scanlines, overscan, barrel, saturation, reflections, lighting)
// from the settings sections CRT and Lighting through CRTBaseMaterial.

#include "game/crt/GameSceneMaterial.h"

class CRTBaseMaterial : public GameSceneMaterial {
 public:
  // Loads "scanlines_tall_crt_wide.dds" as the texture "Scanlines".
  CRTBaseMaterial();
  ~CRTBaseMaterial() override;

  // compFrameMap, scanlinesMap, CRTMask_Scale, CRTMask_Offset, the Tuning_
  // values, UVScalar and UVOffset; the rest to GameSceneMaterial.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The vertical picture scale s = PAR x (W / 240) / (4 / 3), which fits the
  // W x 240 picture of PAR-wide pixels to the 4:3 tube; it is centred by
  // an offset of (1 - s) / 2.
  static float PictureScale();

  // Set: this frame's composite pass writes "Composite Frame 2".
  bool FrameParity = false;
};

class ScreenMaterial : public CRTBaseMaterial {
 public:
  // Loads "screen.fxo" as "Screen Shader", default technique "Screen".
  ScreenMaterial();
  ~ScreenMaterial() override;

  // nearPlaneDepth, invNearFarPlaneDepth, camPos and glowFrameMap ("Glow
  // Frame"); the rest to the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

// The tube's glow made once a frame into "Glow Frame", a game frame the
// tube's face reads with one smooth tap a pixel instead of a ring of sixteen
// taps of the picture: the same ring, taken at each texel's middle over the
// picture and a margin around it as wide as the ring, so the glow still
// reaches past the picture's edge.
class TubeGlowMaterial : public GameSceneMaterial {
 public:
  // Loads "glow.fxo" as "Glow Shader", default technique "Glow".
  TubeGlowMaterial();
  ~TubeGlowMaterial() override;

  // "Glow", or "GlowOneRing" while the inner ring adds nothing of its own
  // (chosen afresh on every call, from the tuning as it is then).
  NTechnique* GetTechniqueForPass(NHashedString passName) override;
  // Whether the inner ring falls on the outer one (inner direction 0) or
  // weighs nothing (inner amount 0): the outer ring alone gives the glow.
  static bool OneRingGlows();

  // compFrameMap (the composite frame written this frame, as on the tube),
  // Tuning_ReflBlur, Tuning_ReflBlurInnerAmt and Tuning_ReflBlurInnerDir; the
  // rest to GameSceneMaterial.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Set: this frame's composite pass writes "Composite Frame 2".
  bool FrameParity = false;

 private:
  // Owned by the shader; the one-ring technique is null when the effect has none.
  NTechnique* twoRings = nullptr;
  NTechnique* oneRing = nullptr;
};

class MonitorMaterial : public CRTBaseMaterial {
 public:
  // Loads "monitor.fxo" as "Monitor Shader", default technique "MonitorTech".
  MonitorMaterial();
  ~MonitorMaterial() override;

  // The screen's camera values and MonitorColor; the rest to the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};
