/*
 * Supplies the shader, textures and shader parameters for quads drawn in screen or menu space.
 * Constructors only record names through SetNames; Init loads what they name, and the destructor
 * unloads it. SetParam answers the shader's parameters by name, and each class hands a name it
 * does not know to its base: the menu version to the default one, that one to NMaterial. The two
 * versions differ in where the screen scale and offsets come from.
 */
#include "engine/present2d/NHUDMaterial.h"

#include "engine/app/NBaseGame.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

namespace {
// Null when there is no core instance or it is not an NBaseGame, so every caller needs a fallback.
NBaseGame* HUDGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

// The single-precision 4/3 the menu mapping is decided by.
constexpr float kHUDFourThirds = 1.3333334f;
}  // namespace

NDefaultHUDMaterial::~NDefaultHUDMaterial() {
  // A material whose Init never ran took nothing, so it gives nothing back.
  if (!initialised || !NRenderer::Instance) return;
  // These three calls mirror the three loads in Init. Materials that name the same texture each
  // make their own load and unload.
  NRenderer::Instance->unloadShader(shaderName);
  NRenderer::Instance->unloadTexture(elementTextureName);
  NRenderer::Instance->unloadTexture(modulationTextureName);
}

void NDefaultHUDMaterial::SetNames(const char* effectFile, const char* shader, const char* elementFile,
                                   const char* elementName, const char* modulationFile,
                                   const char* modulationName) {
  static const NHashedString kHUD("HUD");
  effectFileName = effectFile;
  shaderName = NHashedString(shader);
  techniqueName = kHUD;
  elementTextureFileName = elementFile;
  elementTextureName = NHashedString(elementName);
  modulationTextureFileName = modulationFile;
  modulationTextureName = NHashedString(modulationName);
}

void NDefaultHUDMaterial::Init() {
  if (initialised) return;
  // Set before the loads, so a repeated call never loads twice and the destructor's unloads stay
  // matched to a single round of loads.
  initialised = true;
  NRenderer* r = NRenderer::GetInstance();
  NShader* shader = r->loadShader(effectFileName, shaderName);
  SetDefaultTechnique(shader, techniqueName);
  r->loadTexture(elementTextureFileName, elementTextureName, nullptr);
  r->loadTexture(modulationTextureFileName, modulationTextureName, nullptr);
}

bool NDefaultHUDMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                   NShaderParamInformant* asker) {
  static const NHashedString kElemTex("elemTex"), kModTex("modTex"), kModColor("modColor"),
      kXOffset("xOffset"), kYOffset("yOffset"), kInvHalfWidth("invHalfScreenWidth"),
      kInvHalfHeight("invHalfScreenHeight");
  // Must come before the name is read, since a null mapping has none; the base class decides what
  // to return.
  if (!mapping) return NMaterial::SetParam(mapping, passName, asker);
  const NHashedString name = mapping->name;
  if (name == kElemTex) {
    mapping->SetStringValue(elementTextureName);
  } else if (name == kModTex) {
    mapping->SetStringValue(modulationTextureName);
  } else if (name == kModColor) {
    // White, so this parameter brings no tint of its own.
    mapping->SetVectorValue(NVec4(1, 1, 1, 1));
  } else if (name == kXOffset || name == kYOffset) {
    mapping->SetFloatValue(0.0f);
  } else if (name == kInvHalfWidth) {
    // The size is read on each request, so a changed screen width is picked up without another
    // Init. Without a game, 0 is passed on.
    NBaseGame* game = HUDGame();
    mapping->SetFloatValue(InvHalfWidthForScreen(game ? game->screenWidth : 0));
  } else if (name == kInvHalfHeight) {
    NBaseGame* game = HUDGame();
    mapping->SetFloatValue(InvHalfHeightForScreen(game ? game->screenHeight : 0));
  } else {
    return NMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

bool NDefaultHUDMaterial_Menu::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                        NShaderParamInformant* asker) {
  static const NHashedString kXOffset("xOffset"), kYOffset("yOffset"), kInvHalfWidth("invHalfScreenWidth"),
      kInvHalfHeight("invHalfScreenHeight");
  if (!mapping) return NDefaultHUDMaterial::SetParam(mapping, passName, asker);
  const NHashedString name = mapping->name;
  NBaseGame* game = HUDGame();
  // The fallbacks 1/512 and 1/384 fit a space of 1024 x 768 units: x = 512 gives 512 / 512 = 1,
  // the edge of the screen.
  if (name == kInvHalfWidth) {
    // Before the frame has a screen size, menu space is the screen.
    mapping->SetFloatValue(game && game->invHalfScreenWidth > 0 ? game->invHalfScreenWidth : 1.0f / 512.0f);
  } else if (name == kInvHalfHeight) {
    mapping->SetFloatValue(game && game->invHalfScreenHeight > 0 ? game->invHalfScreenHeight : 1.0f / 384.0f);
  } else if (name == kXOffset) {
    NMenuLayerInterface& menus = NMenuLayerInterface::Get();
    float s = menus.GetSlideOffset();
    const float aspect = game ? game->screenAspect : 0.0f;
    // On screens wider than 4:3 the slide shrinks in proportion: at 16:9 the factor is 1.3333 /
    // 1.7778 = 0.75, so a slide of 0.4 becomes 0.3. With no game the aspect is 0, which fails the
    // test and so never becomes a divisor.
    if (aspect > kHUDFourThirds) s *= kHUDFourThirds / aspect;
    // Runs after the aspect scaling, so a value set here is used as it is. The game's own offset
    // is added afterwards and still applies.
    menus.OverrideXOffset(s);
    mapping->SetFloatValue((game ? game->xOffset : 0.0f) + s);
  } else if (name == kYOffset) {
    // Vertically there is no slide and no aspect scaling: the shift is 0 unless the menu layer
    // changes it.
    float t = 0.0f;
    NMenuLayerInterface::Get().OverrideYOffset(t);
    mapping->SetFloatValue((game ? game->yOffset : 0.0f) + t);
  } else {
    return NDefaultHUDMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

namespace {
// Shared by the constructors below, so the HUD and menu versions of a material ask for the same
// shader and sheet under the same names.
constexpr const char* kHUDEffect = "__TROV_Default_HUD.fxo";
constexpr const char* kGlyphEffect = "__TROV_Default_Glyph.fxo";
constexpr const char* kFontShader = "__Default_Font Shader";
constexpr const char* kGlyphShader = "__Default_Glyph Shader";
constexpr const char* kFontSheet = "Font_Tahoma_8_256.dds";
constexpr const char* kFontSheetName = "__Default_Font_Tahoma_8";
}  // namespace

NDefaultFontMaterial::NDefaultFontMaterial() {
  // The modulation file and name are left out here and in the constructors below, so the defaults
  // in the declaration of SetNames apply.
  SetNames(kHUDEffect, kFontShader, kFontSheet, kFontSheetName);
}
NDefaultMenuFontMaterial::NDefaultMenuFontMaterial() {
  SetNames(kHUDEffect, kFontShader, kFontSheet, kFontSheetName);
}
NXboxGlyphsMaterial::NXboxGlyphsMaterial() {
  // The texture name must match the one in the menu version below, as both stand for the same
  // file.
  SetNames(kGlyphEffect, kGlyphShader, "xbox_dxt5.dds", "XBOX_BUTTONS_GLYPHS");
}
NXboxGlyphsMaterial_Menu::NXboxGlyphsMaterial_Menu() {
  SetNames(kGlyphEffect, kGlyphShader, "xbox_dxt5.dds", "XBOX_BUTTONS_GLYPHS");
}
NPSGlyphsMaterial::NPSGlyphsMaterial() {
  SetNames(kGlyphEffect, kGlyphShader, "ps_dxt5.dds", "PS_BUTTONS_GLYPHS");
}
NPSGlyphsMaterial_Menu::NPSGlyphsMaterial_Menu() {
  SetNames(kGlyphEffect, kGlyphShader, "ps_dxt5.dds", "PS_BUTTONS_GLYPHS");
}
NGenGlyphsMaterial::NGenGlyphsMaterial() {
  SetNames(kGlyphEffect, kGlyphShader, "gen_dxt5.dds", "GEN_BUTTONS_GLYPHS");
}
NGenGlyphsMaterial_Menu::NGenGlyphsMaterial_Menu() {
  SetNames(kGlyphEffect, kGlyphShader, "gen_dxt5.dds", "GEN_BUTTONS_GLYPHS");
}
NUIGlyphsMaterial_Menu::NUIGlyphsMaterial_Menu() {
  SetNames(kGlyphEffect, kGlyphShader, "uiglyphs.dds", "UI_GLYPHS");
}
