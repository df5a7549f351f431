#pragma once
// The small materials of the game frame: the palette fade of the whole
// finished frame, the (never shown) wipe, the scene's depth backdrop and the
// CRT tuner's plate and ball.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NTickable.h"
#include "engine/renderer/NMaterial.h"

// Draws "Clean Frame" through one of five colour cubes, "FadePal0.dds" ..
// "FadePal4.dds" (as "Fade_LUT_Texture_0".."_4"), chosen by the sub-palette
// manager's fade shift, so the whole frame fades in the steps the sprites do.
class FadeMaterial : public NMaterial {
 public:
  static constexpr int kTables = 5;

  FadeMaterial();
  ~FadeMaterial() override;
  FadeMaterial(const FadeMaterial&) = delete;
  FadeMaterial& operator=(const FadeMaterial&) = delete;

  // cleanFrameTexture, lutTexture, GradingRes; the rest down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The cube's texture name for a fade shift; 0 for anything but 1..4.
  static NHashedString TableForShift(int shift);
};

class WipeMaterial : public NMaterial {
 public:
  WipeMaterial();
  ~WipeMaterial() override;
  WipeMaterial(const WipeMaterial&) = delete;
  WipeMaterial& operator=(const WipeMaterial&) = delete;

  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  NVec4 Offset = NVec4(0.0f, 0.0f, 0.0f, 0.0f);
};

// Black until the intro has ended (the own-colour flag), then the
// configured Video / BackgroundColor.
class VorlikBackdropMaterial : public NMaterial {
 public:
  VorlikBackdropMaterial();
  ~VorlikBackdropMaterial() override;
  VorlikBackdropMaterial(const VorlikBackdropMaterial&) = delete;
  VorlikBackdropMaterial& operator=(const VorlikBackdropMaterial&) = delete;

  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  bool useOwnColor = true;
  NVec4 backdropColor = NVec4(0.0f, 0.0f, 0.0f, 1.0f);
};

// A picture of the CRT tuner placed on the W x 240 game frame: corner (u, v)
// of the unit quad lands at clip x = (position.x + u size.x - W/2) / (W/2),
// y = (position.y + v size.y - 120) / 120, so position and size are pixels
// of the frame. Each instance loads both tuner pictures, which the texture
// manager shares between them.
class TunerMaterial : public NMaterial {
 public:
  TunerMaterial();
  ~TunerMaterial() override;
  TunerMaterial(const TunerMaterial&) = delete;
  TunerMaterial& operator=(const TunerMaterial&) = delete;

  // wvpMat and DiffuseMap; the rest down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // S(size) T(position) T(-W/2, -120, 0) S(1 / (W/2), 1/120, 1), for row
  // vectors; W/2 the game's half picture width.
  NMat4 PlacementMatrix() const;

  NHashedString textureName;
  NVec3 position = NVec3(0.0f, 0.0f, 0.0f);
  NVec3 size = NVec3(0.0f, 0.0f, 0.0f);
};

class TunerBackMaterial : public TunerMaterial {};

// The ball runs a figure-eight over the plate on engine ticks, so it keeps
// moving while the game is paused.
class TunerBallMaterial : public TunerMaterial, public NTickableEngine {
 public:
  TunerBallMaterial() = default;
  ~TunerBallMaterial() override = default;

  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  void Tick_CommitUpdate(float, unsigned char) override {}

  // Where the ball stands at engine time t seconds.
  static NVec3 PositionAt(float t);
};
