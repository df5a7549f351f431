#pragma once
// The modelled television: the screen surface ("Screen.m3d") shows this
// frame's composite picture through the scanline mask, and the monitor
// housing ("Monitor3.m3d") around it catches its glow. Both answer the CRT
// tuning (scanlines, overscan, barrel, saturation, reflections, lighting)
// from the settings sections CRT and Lighting through CRTBaseMaterial.

#include "engine/core/math/NVecMath.h"

class NMesh;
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

  // "Screen", which reads the tube's terms frames, while ReadsTubeTerms is
  // set and the frames have the size of the target drawn into, with the
  // viewport over all of it (each pixel reads its own texel); otherwise
  // "ScreenDirect", which works every term out in place.
  NTechnique* GetTechniqueForPass(NHashedString passName) override;

  // nearPlaneDepth, invNearFarPlaneDepth, camPos, glowFrameMap ("Glow
  // Frame"), the terms frames and TermsTexel (one texel of them); the rest
  // to the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Set by the game while both terms frames hold what this frame's inputs give.
  bool ReadsTubeTerms = false;

 private:
  // Owned by the shader; "ScreenDirect" is null when the effect has none.
  NTechnique* readsTerms = nullptr;
  NTechnique* direct = nullptr;
};

// What the tube's face shows that depends on the window, the camera and the
// tuning but not on the picture, drawn by the face's own mesh into a float
// frame of the window's size for the face to read back at each pixel:
// the mask tile as read there into "Tube Terms Mask Frame", the room's
// light, the depth and the glass's outline into "Tube Terms Light Frame".
// The game draws them only when those inputs change
// (VorlikGame::ChooseTubeTerms).
class TubeTermsMaterial : public CRTBaseMaterial {
 public:
  enum class Part { Mask, Light };
  // Loads "tubeterms.fxo" as "Tube Terms Shader", default technique
  // "TubeTermsMask" or "TubeTermsLight".
  explicit TubeTermsMaterial(Part part);
  ~TubeTermsMaterial() override;

  // The camera's values; the rest to the base. Sets Drawn.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Whether the frames of both parts exist in the float format at one size;
  // their size then.
  static bool FramesReady(int& width, int& height);

  // Cleared by the game when it asks for the terms, set when they are drawn.
  bool Drawn = false;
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

  // The screen's camera values, MonitorColor, housingGlowMap ("Housing Glow
  // Frame") and HousingGlowRegion; the rest to the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The housing's tube coordinates that "Housing Glow Frame" spans: the
  // lowest (x, y), then the highest (z, w).
  NVec4 HousingGlowRegion{0.0f, 0.0f, 1.0f, 1.0f};
};

// The picture's glow on the housing made once a frame into "Housing Glow
// Frame", which spans the housing's tube coordinates (HousingGlowRegion), for
// the housing to read with one smooth tap a pixel instead of seventeen taps
// of the picture: at each texel, the glow the housing showed there, at half
// strength and before the reflection strength and the way the face turns.
// It is drawn over the frame around the tube only (with a few texels of the
// tube, so the housing's tap at the tube's edge reads glow on both sides).
class HousingGlowMaterial : public CRTBaseMaterial {
 public:
  // Loads "housingglow.fxo" as "Housing Glow Shader", default technique
  // "HousingGlow".
  HousingGlowMaterial();
  ~HousingGlowMaterial() override;

  // HousingGlowRegion; the rest to the base.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The region a frame of that size spans for the housing: the box of its
  // texture coordinates and one texel more on every side, so the housing's
  // outermost tap lies between texels that were drawn. False for a housing
  // without texture coordinates.
  static bool RegionFor(NMesh& housing, int frameWidth, int frameHeight, NVec4& region);
  // The mesh drawn into the frame: the frame around the tube (whose tube
  // coordinates run 0..1), reaching two texels into it, so the housing's tap
  // at the tube's edge reads drawn glow; positions run 0..1 over the target.
  static bool FillFrameMesh(NMesh& mesh, const NVec4& region, int frameWidth, int frameHeight);

  // As on the housing's material.
  NVec4 HousingGlowRegion{0.0f, 0.0f, 1.0f, 1.0f};
};
