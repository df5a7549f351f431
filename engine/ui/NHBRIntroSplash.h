#pragma once
// The simplest of the engine's logo splashes: for 2.5 seconds the flat logo
// on one quad, its colour faded in and out, then the splash base's hand-over.
// It answers the logo material's "ModColor".

#include "engine/entity/NShaderParamInformant.h"
#include "engine/ui/NDefaultSplashCinematic.h"

class NMesh;

class NHBRIntroSplash : public NDefaultSplashCinematic, public NShaderParamInformant {
 public:
  static constexpr float kDuration = 2.5f;

  // 2.5 s (0 with any quick start), game-step ticks, blocks input,
  // skippable from the start with one press.
  NHBRIntroSplash();
  ~NHBRIntroSplash() override = default;

  void Init() override;
  bool Update(float time, float delta) override;
  // The hand-over first, then the quad is freed.
  void Deinit(bool forced) override;

  // "ModColor"; anything else goes on down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // The eased logo colour at elapsed time E of a run of duration D; not
  // clamped, so it dips just below 0 once E passes D.
  static float ColorAt(float E, float D);

  NMesh* logoQuad = nullptr;
};
