/*
 * Feeds the composite video pass, which blends the current frame with its own previous output.
 * SetParam answers by parameter name from the settings and hands the rest to NMaterial.
 * FrameParity drives both the choice of previous frame and the signal phase, so it must be set
 * before the pass draws.
 */
#include "game/crt/CompositeMaterial.h"

#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"

namespace {
NHashedString CompositeShaderName() {
  static const NHashedString name("Composite Shader");
  return name;
}
}  // namespace

CompositeMaterial::CompositeMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  NShader* shader = r->loadShader("composite.fxo", CompositeShaderName());
  r->loadTexture("ntschack.bmp", crt::N().ntscHackTexture, nullptr);
  SetDefaultTechnique(shader, NHashedString("Composite"));
}

CompositeMaterial::~CompositeMaterial() {
  if (!NRenderer::Instance) return;
  NRenderer::Instance->unloadShader(CompositeShaderName());
  NRenderer::Instance->unloadTexture(crt::N().ntscHackTexture);
}

// With VSync and a blend of 0.4, a clear parity gives 1 - 0.5 x 0.4 = 0.8 and a set one 0.2; a
// blend of 1 brings both to 0.5.
float CompositeMaterial::GetNTSCLerp() const {
  const crt::Names& n = crt::N();
  if (!crt::Bool(n.video, n.vsync)) return 0.5f;
  const float j = FrameParity ? 0.0f : 1.0f;
  return j + (0.5f - j) * crt::Float(n.crt, n.ntscBlend);
}

bool CompositeMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                 NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.curFrameMap) {
    mapping->SetStringValue(n.ntscFrame);
  } else if (param == n.prevFrameMap) {
    // Reads the frame this pass is not writing, since a target cannot be sampled reliably while it
    // is drawn into.
    mapping->SetStringValue(FrameParity ? n.compositeFrame1 : n.compositeFrame2);
  } else if (param == n.ntscHackTex) {
    mapping->SetStringValue(n.ntscHackTexture);
  } else if (param == n.tuningSharp) {
    mapping->SetFloatValue(crt::Float(n.crt, n.sharp));
  } else if (param == n.tuningPersistence) {
    const NVec4 colour = crt::Vector(n.crt, n.persColor);
    const float pers = crt::Float(n.crt, n.pers);
    mapping->SetVectorValue(NVec4(colour.x * pers, colour.y * pers, colour.z * pers, colour.w * pers));
  } else if (param == n.tuningBleed) {
    mapping->SetFloatValue(crt::Float(n.crt, n.bleed));
  } else if (param == n.tuningNTSC) {
    mapping->SetFloatValue(crt::Float(n.crt, n.ntscKey));
  } else if (param == n.ntscLerp) {
    // The camera's values are tried after this branch, and only a name they refuse reaches
    // NMaterial.
    mapping->SetFloatValue(GetNTSCLerp());
  } else if (!crt::SetCameraParam(mapping, false)) {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
