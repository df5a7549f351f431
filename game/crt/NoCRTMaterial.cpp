/*
 * Shows the game frame without the CRT simulation, fitted to the screen. UpdateTechnique picks the
 * sampling technique from the settings, while SetParam answers the shader's requests, working out
 * the fit anew from the screen aspect and the pixel aspect setting each time scale or offset is
 * asked for. Names it does not know go on to GameSceneMaterial.
 */
#include "game/crt/NoCRTMaterial.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"

namespace {
NHashedString NoCRTShaderName() {
  static const NHashedString name("No CRT Shader");
  return name;
}

// The screen's width over its height: the game's, else (before the game has
// one) the back buffer's; 0 when neither is known.
float ScreenAspect() {
  const NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  // The cast gives null when there is no core object or it is not an NBaseGame, so the back buffer
  // is tried next.
  if (game && game->screenAspect > 0.0f) return game->screenAspect;
  const NRenderer* r = NRenderer::Instance;
  if (r && r->backBufferWidth > 0 && r->backBufferHeight > 0)
    return float(r->backBufferWidth) / float(r->backBufferHeight);
  // ComputeFit treats this 0 as an unknown shape and returns scale 1 and offset 0.
  return 0.0f;
}
}  // namespace

NoCRTMaterial::NoCRTMaterial() {
  effect = NRenderer::GetInstance()->loadShader("nocrt.fxo", NoCRTShaderName());
  SetDefaultTechnique(effect, NHashedString("NoCRT"));
  UpdateTechnique();
}

NoCRTMaterial::~NoCRTMaterial() {
  effect = nullptr;
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(NoCRTShaderName());
}

// The settings are read only during this call, so a later change of sharpness or performance mode
// needs another call to switch technique.
void NoCRTMaterial::UpdateTechnique() {
  static const NHashedString kSmooth("NoCRT"), kPoint("NoCRTPointSample");
  if (!effect) return;
  const crt::Names& n = crt::N();
  const bool point = crt::Float(n.crt, n.pixelSharpness) >= 1.0f || crt::Bool(gNullStr, n.highPerfMode);
  SetDefaultTechnique(effect, point ? kPoint : kSmooth);
}

// The negated comparisons catch NaN as well as zero and negative aspects, so neither division
// below can have a zero divisor.
void NoCRTMaterial::ComputeFit(float A, float p, NVec4& scale, NVec4& offset) {
  // An unknown screen shape shows the picture as it is.
  if (!(A > 0.0f) || !(p > 0.0f)) A = p = 1.0f;
  // With A = 16/9 and p = 4/3 the scale is 1.333 and the offset -0.167, so u * scale + offset runs
  // from -0.167 to 1.167. The picture fills the part from 0 to 1, and 0.5 stays at 0.5, which
  // keeps it centred.
  if (A >= p) {
    scale = NVec4(A / p, 1.0f, 0.0f, 0.0f);
    offset = NVec4((1.0f - A / p) * 0.5f, 0.0f, 0.0f, 0.0f);
  } else {
    scale = NVec4(1.0f, p / A, 0.0f, 0.0f);
    offset = NVec4(0.0f, (1.0f - p / A) * 0.5f, 0.0f, 0.0f);
  }
}

void NoCRTMaterial::CurrentFit(NVec4& scale, NVec4& offset) {
  const crt::Names& n = crt::N();
  const float par = Clamp(crt::Float(n.crt, n.pixelAspectRatio), crt::kAspectMin, crt::kAspectMax);
  const float p = (float(crt::PictureWidth()) / crt::kPictureHeight) * par;
  ComputeFit(ScreenAspect(), p, scale, offset);
}

bool NoCRTMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  if (!mapping) return GameSceneMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.compFrameMap) {
    mapping->SetStringValue(n.fadeFrame);
  } else if (param == n.overscanParam) {
    // The shader gets the reciprocal, so a larger overscan setting gives a smaller factor.
    mapping->SetFloatValue(1.0f / Clamp(crt::Float(n.crt, n.overscan), crt::kOverscanMin, crt::kOverscanMax));
  } else if (param == n.uvScalar || param == n.uvOffset) {
    NVec4 scale, offset;
    CurrentFit(scale, offset);
    mapping->SetVectorValue(param == n.uvScalar ? scale : offset);
  } else if (!crt::SetCameraParam(mapping, false)) {
    return GameSceneMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
