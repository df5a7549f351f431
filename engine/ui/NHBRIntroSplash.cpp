/*
 * Fades a single logo quad in and out by answering its material's colour request from the elapsed
 * time. Init creates the quad after the base has started, SetParam evaluates ColorAt whenever the
 * parameter is asked for, and Deinit frees the quad, so no colour is stored between frames.
 */
#include "engine/ui/NHBRIntroSplash.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NHBRMaterial.h"
#include "engine/ui/NLogoSplashParts.h"

NHBRIntroSplash::NHBRIntroSplash() { logo_splash::SetUpTiming(*this, kDuration, kTickMaskGame); }

void NHBRIntroSplash::Init() {
  NDefaultSplashCinematic::Init();
  logoQuad = logo_splash::NewLogoQuad();
  logo_splash::Show(logoQuad, new NHBRMaterial(), this, logo_splash::TitleScreenGroup());
}

bool NHBRIntroSplash::Update(float time, float delta) { return NDefaultSplashCinematic::Update(time, delta); }

void NHBRIntroSplash::Deinit(bool forced) {
  // Whatever comes next already exists when the logo goes.
  NDefaultSplashCinematic::Deinit(forced);
  logo_splash::Free(logoQuad);
}

float NHBRIntroSplash::ColorAt(float E, float D) {
  // Each fade takes 30% of the run. For D = 2.5, k is 0.75: black until 0.2, full at 0.95, held to
  // 1.75, back to 0 at 2.5.
  const float k = 0.3f * D;
  float f;
  if (E <= 0.2f)
    f = 0.0f;
  else if (E <= 0.2f + k)
    f = (E - 0.2f) / k;
  else if (E < D - k)
    f = 1.0f;
  else
    f = (D - E) / k;
  return SmoothRamp(f);
}

bool NHBRIntroSplash::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  static const NHashedString kMod("ModColor");
  if (mapping->name == kMod) {
    const float v = ColorAt(Elapsed, Duration);
    mapping->SetVectorValue(NVec4(v, v, v, 1.0f));
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}
