/*
 * Feeds the effect that composes the picture under the HUD. The constructor picks one of five
 * shader variants by level and loads it through the renderer, keeping the shader name so that the
 * destructor can unload the same one. While drawing, SetParam answers the effect's parameters by
 * name from the crt helpers and the running game, and passes other names to NMaterial.
 */
#include "game/crt/VorlikPreHUDPassMaterial.h"

#include <algorithm>

#include "engine/app/NBaseGame.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"

namespace {
struct Variant {
  const char* shader;
  const char* file;
};
// Indexed by the clamped level, so the order of the rows matters: level -3 gives row 0 and level 9
// gives row 4.
const Variant kVariants[5] = {
    {"Vorlik PreHUD_Pass Shader (FXAA: None)", "Vorlik_FXAA_None.fxo"},
    {"Vorlik PreHUD_Pass Shader (FXAA: Low)", "Vorlik_FXAA_Low.fxo"},
    {"Vorlik PreHUD_Pass Shader (FXAA: Medium)", "Vorlik_FXAA_Medium.fxo"},
    {"Vorlik PreHUD_Pass Shader (FXAA: High)", "Vorlik_FXAA_High.fxo"},
    {"Vorlik PreHUD_Pass Shader (FXAA: Ultra)", "Vorlik_FXAA_Ultra.fxo"},
};
}  // namespace

const char* VorlikPreHUDPassMaterial::EffectFileForLevel(int level) {
  return kVariants[std::clamp(level, 0, 4)].file;
}

NHashedString VorlikPreHUDPassMaterial::ShaderNameForLevel(int level) {
  return NHashedString(kVariants[std::clamp(level, 0, 4)].shader);
}

VorlikPreHUDPassMaterial::VorlikPreHUDPassMaterial(int level) : shaderName(ShaderNameForLevel(level)) {
  NShader* shader = NRenderer::GetInstance()->loadShader(EffectFileForLevel(level), shaderName);
  SetDefaultTechnique(shader, NHashedString("PreHUDPassTechnique"));
}

VorlikPreHUDPassMaterial::~VorlikPreHUDPassMaterial() {
  // Tests the Instance pointer first, so a material that outlives the renderer unloads nothing.
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(shaderName);
}

bool VorlikPreHUDPassMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                        NShaderParamInformant* asker) {
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const crt::Names& n = crt::N();
  const NHashedString param = mapping->name;
  if (param == n.preHUDPassBackbuffer) {
    mapping->SetStringValue(crt::FilmedPicture());
  } else if (param == n.upsampledBuffer) {
    mapping->SetStringValue(crt::UpsampledPicture());
  } else if (param == n.sceneTexels) {
    mapping->SetVectorValue(crt::TexelLookup(crt::FilmedPicture()));
  } else if (param == n.bloomTexels) {
    mapping->SetVectorValue(crt::TexelLookup(crt::UpsampledPicture()));
  } else if (param == n.bloomScalar) {
    // The configured bloom counts only while CRTSimOn is true; otherwise the scalar is sent as 0.
    mapping->SetFloatValue(crt::CRTSimOn() ? crt::Float(n.crt, n.bloom) : 0.0f);
  } else if (param == n.bloomPowerParam) {
    mapping->SetFloatValue(crt::Float(n.crt, n.bloomPower));
  } else if (param == n.rcpFrame) {
    mapping->SetVectorValue(crt::RcpScreenResolution());
  } else if (param == n.useFXAA) {
    // True at every level, 0 included; the level shows only in which effect file was loaded.
    mapping->SetBoolValue(true);
  } else if (param == n.fadeOut) {
    // Without an NBaseGame as the core the cast gives null, and the fade is sent as 1.
    const NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
    mapping->SetFloatValue(game ? game->screenFade : 1.0f);
  } else if (param == n.pauseOpacity) {
    mapping->SetFloatValue(crt::BackdropOpacity());
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
