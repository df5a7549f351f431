/*
 * Supplies the shader parameters that place, fade and texture the title picture behind or beside
 * the menus. The constructor loads the shader and texture under fixed names and the destructor
 * unloads them by the same names. SetParam answers three parameters itself, gathering inputs from
 * the game and the menu slots for the two pure functions ComputePlacement and ComputeOpacityColor,
 * and passes other names to NMaterial. Game and slots may both be absent, so each input has a
 * fallback.
 */
#include "engine/renderer/NDefaultTitleScreenMaterial.h"

#include <algorithm>

#include "engine/app/NBaseGame.h"
#include "engine/core/NLogger.h"
#include "engine/core/NSeamCheck.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTexture.h"

// The menus' entries once: the list defines them and names them to the seam
// check.
#define NTITLE_SCREEN_MATERIAL_SLOTS(X)              \
  X(NDefaultTitleScreenMaterial, GetMenuSlideOffset) \
  X(NDefaultTitleScreenMaterial, GetMenuColor)       \
  X(NDefaultTitleScreenMaterial, OverrideTitleYOffset)

NTITLE_SCREEN_MATERIAL_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NDefaultTitleScreenMaterial::ListSlots(NSeamReport& report) {
  NTITLE_SCREEN_MATERIAL_SLOTS(TROV_SEAM_SLOT_REPORT)
}

#undef NTITLE_SCREEN_MATERIAL_SLOTS

namespace {
const float kFourThirds = 4.0f / 3.0f;
const float kWidthLimit = 0.9f;
const float kGolden = 1.618034f;
const float kGoldenRest = 0.381966f;

NHashedString ShaderName() {
  static const NHashedString name("__Default_Title Shader");
  return name;
}
NHashedString TextureName() {
  static const NHashedString name("__Default_Title Texture");
  return name;
}

// Null when there is no core instance or it is not an NBaseGame; callers must check.
NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }
}  // namespace

NDefaultTitleScreenMaterial::NDefaultTitleScreenMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  NShader* shader = r->loadShader("__TROV_Default_Title.fxo", ShaderName());
  SetDefaultTechnique(shader, NHashedString("TitleTech"));
  NBaseGame* game = Game();
  const char* file = game ? game->GetDefaultTitleScreenTextureFilename() : "default_title.dds";
  titleTexture = r->loadTexture(file, TextureName(), nullptr);
}

NDefaultTitleScreenMaterial::~NDefaultTitleScreenMaterial() {
  // Dropped before the unload below, so the member never refers to a texture already given up.
  titleTexture = nullptr;
  NRenderer* r = NRenderer::GetInstance();
  r->unloadShader(ShaderName());
  r->unloadTexture(TextureName());
}

NMat4 NDefaultTitleScreenMaterial::ComputePlacement(float A, float R, float S, float H, float O, float V) {
  const float r = R / A;
  const float y0 = O + V;
  float x, y, vertical, horizontal, u;
  if (A < kFourThirds) {
    // Narrower than 4:3: everything shrinks with the width.
    const float k = A / kFourThirds;
    x = r * k;
    y = k;
    vertical = y0 * k;
    horizontal = H;
    u = kFourThirds * x * S / kWidthLimit;
  } else {
    x = r;
    y = 1.0f;
    vertical = y0;
    horizontal = H * kFourThirds / A;
    u = A * r * S / kWidthLimit;
  }
  // In both branches u comes to R * S / 0.9, and dividing both sides by it keeps the picture's
  // shape. For A = 16/9, R = 2 and S = 0.5, u is 1.11, so x falls from 1.125 to 1.0125 and y from
  // 1 to 0.9.
  if (u > 1.0f) {
    x /= u;
    y /= u;
  }
  return CreateScaleMatrix(NVec3(x * S, y * S, S)) *
         CreateTranslationMatrix(NVec3(horizontal, vertical, 0.0f));
}

NVec4 NDefaultTitleScreenMaterial::ComputeOpacityColor(uint8_t menuAlpha) {
  // Opacity w leads and brightness v follows: w is full from about a = 0.618, while v stays 0
  // until about 0.382 and is full only at 1. Menu alpha 128 gives w near 0.81 and v near 0.19.
  const float a = float(menuAlpha) / 255.0f;
  const float w = std::clamp(a * kGolden, 0.0f, 1.0f);
  const float v = std::clamp((a - kGoldenRest) * kGolden, 0.0f, 1.0f);
  return NVec4(v, v, v, w);
}

bool NDefaultTitleScreenMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                           NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kOpacity("OpacityColor"), kTitleTex("TitleTex");
  if (mapping->name == kWvp) {
    NBaseGame* game = Game();
    float A = game ? game->screenAspect : 0.0f;
    // The negated test also catches NaN, which would otherwise spread through the whole matrix.
    if (!(A > 0.0f)) {
      // Before the screen state exists: the window's own shape.
      NRenderer* r = NRenderer::GetInstance();
      A = r->backBufferHeight > 0 ? float(r->backBufferWidth) / float(r->backBufferHeight) : kFourThirds;
    }
    // A picture that failed to load has no size; square keeps the sums finite.
    float R = 1.0f;
    if (titleTexture && titleTexture->width > 0 && titleTexture->height > 0)
      R = float(titleTexture->width) / float(titleTexture->height);
    const float S = game ? game->GetDefaultTitleScreenScale() : 0.5f;
    const float O = game ? game->GetDefaultTitleScreenOffset() : 0.35f;
    const float H = GetMenuSlideOffset ? GetMenuSlideOffset() : 0.0f;
    // Stays 0 unless the slot is filled and changes it.
    float V = 0.0f;
    if (OverrideTitleYOffset) OverrideTitleYOffset(V);
    mapping->SetMatrixValue(ComputePlacement(A, R, S, H, O, V));
    return true;
  }
  if (mapping->name == kOpacity) {
    // Only the alpha of the menu colour is used; without the slot the title is fully opaque.
    const NColor8 colour = GetMenuColor ? GetMenuColor() : NColor8(255, 255, 255, 255);
    mapping->SetVectorValue(ComputeOpacityColor(colour.a));
    return true;
  }
  if (mapping->name == kTitleTex) {
    // The texture is handed over by name, which must be the one the constructor loaded it under.
    mapping->SetStringValue(TextureName());
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}
