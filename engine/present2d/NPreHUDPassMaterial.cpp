/*
 * Picks one of five effects by quality level and answers its parameters from the game object's
 * current screen size and fade. The shader name links the two ends of the material's life: the
 * constructor loads the effect under it and the destructor unloads by the same name.
 */
#include "engine/present2d/NPreHUDPassMaterial.h"

#include <algorithm>

#include "engine/app/NBaseGame.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

namespace {
struct Variant {
  const char* shader;
  const char* file;
};
const Variant kVariants[5] = {
    {"__PreHUD_Pass Shader (FXAA: None)", "__TROV_FXAA_None.fxo"},
    {"__PreHUD_Pass Shader (FXAA: Low)", "__TROV_FXAA_Low.fxo"},
    {"__PreHUD_Pass Shader (FXAA: Medium)", "__TROV_FXAA_Medium.fxo"},
    {"__PreHUD_Pass Shader (FXAA: High)", "__TROV_FXAA_High.fxo"},
    {"__PreHUD_Pass Shader (FXAA: Ultra)", "__TROV_FXAA_Ultra.fxo"},
};
}  // namespace

// Levels outside the table are clamped to its ends: -1 gives the "None" file and 7 the "Ultra"
// file.
const char* NPreHUDPassMaterial::EffectFileForLevel(int level) {
  return kVariants[std::clamp(level, 0, 4)].file;
}

NHashedString NPreHUDPassMaterial::ShaderNameForLevel(int level) {
  return NHashedString(kVariants[std::clamp(level, 0, 4)].shader);
}

NPreHUDPassMaterial::NPreHUDPassMaterial(int level) : shaderName(ShaderNameForLevel(level)) {
  NShader* shader = NRenderer::GetInstance()->loadShader(EffectFileForLevel(level), shaderName);
  SetDefaultTechnique(shader, NHashedString("PreHUDPassTechnique"));
}

NPreHUDPassMaterial::~NPreHUDPassMaterial() {
  // The renderer may already be gone when the material dies; then there is nothing to give back.
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(shaderName);
}

bool NPreHUDPassMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                   NShaderParamInformant* asker) {
  static const NHashedString kBackbuffer("PreHUDPassBackbuffer"), kRcpFrame("rcpFrame"), kUseFXAA("bUseFXAA"),
      kFadeOut("FadeOut"), kTexture("__TROV_PreHUD_Pass_Texture");
  // The name is read from the mapping next, so a null one must leave here.
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const NHashedString param = mapping->name;
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (param == kBackbuffer) {
    mapping->SetStringValue(kTexture);
  } else if (param == kRcpFrame) {
    // Before the screen size is known a pixel is the whole screen.
    const int w = game && game->screenWidth > 0 ? game->screenWidth : 1;
    const int h = game && game->screenHeight > 0 ? game->screenHeight : 1;
    // The size of one pixel as a share of the screen: 1920 x 1080 gives about 0.00052 and 0.00093.
    mapping->SetVectorValue(NVec4(1.0f / float(w), 1.0f / float(h), 0.0f, 0.0f));
  } else if (param == kUseFXAA) {
    // The same for every level, since the level is already settled by the choice of effect file.
    mapping->SetBoolValue(true);
  } else if (param == kFadeOut) {
    mapping->SetFloatValue(game ? game->screenFade : 1.0f);
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}
