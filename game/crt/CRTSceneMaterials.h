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

  // nearPlaneDepth, invNearFarPlaneDepth and camPos; the rest to the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};

class MonitorMaterial : public CRTBaseMaterial {
 public:
  // Loads "monitor.fxo" as "Monitor Shader", default technique "MonitorTech".
  MonitorMaterial();
  ~MonitorMaterial() override;

  // The screen's camera values and MonitorColor; the rest to the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};
