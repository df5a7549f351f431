/*
 * Sets up the game's icon glyphs and the materials that draw fonts, glyphs and the menu panel.
 * HUDGlyphs turns a fixed table into named glyphs when it is made. The material constructors only
 * choose an effect, a shader name and a texture through SetNames, while the SetParam overrides
 * answer a few parameters at draw time and leave the rest to their base class. Game-screen
 * materials answer with a scale from HUD pixels to half screens, and the underlay with the menu
 * manager's current colour.
 */
#include "game/crt/GameFonts.h"

#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NMenuMgr.h"
#include "game/crt/CRTParams.h"
#include "game/frame/VorlikGame.h"

namespace {
constexpr const char* kHUDEffect = "__TROV_Default_HUD.fxo";
constexpr const char* kGlyphEffect = "__TROV_Default_Glyph.fxo";
constexpr const char* kFontShader = "__Default_Font Shader";
constexpr const char* kGlyphShader = "__Default_Glyph Shader";
// Shared by the watermark's and the menu font's materials, so both name the same sheet and
// texture.
constexpr const char* kMenuSheet = "vor_menu_font.dds";
constexpr const char* kMenuSheetName = "FONT_VOR_MENU";
}  // namespace

// ---- HUD glyphs ----

const HUDGlyphs::Entry HUDGlyphs::kGlyphs[25] = {
    {"empty", 0, 0, 0.125f, 0.125f, 1, 1},          {"heart_full", 0.125f, 0, 0.125f, 0.125f, 1, 1},
    {"heart_empty", 0.25f, 0, 0.125f, 0.125f, 1, 1}, {"heart_half", 0.375f, 0, 0.125f, 0.125f, 1, 1},
    {"coin", 0.5f, 0, 0.125f, 0.125f, 1, 1},        {"ammo", 0.625f, 0, 0.125f, 0.125f, 1, 1},
    {"bomb", 0.5f, 0.125f, 0.125f, 0.125f, 1, 1},   {"key", 0.625f, 0.125f, 0.125f, 0.125f, 1, 1},
    {"brace_left", 0.75f, 0, 0.125f, 0.25f, 1, 2},  {"brace_right", 0.875f, 0, 0.125f, 0.25f, 1, 2},
    {"bar_8", 0, 0.125f, 0.125f, 0.125f, 1, 1},     {"bar_7", 0.125f, 0.125f, 0.125f, 0.125f, 1, 1},
    {"bar_6", 0.25f, 0.125f, 0.125f, 0.125f, 1, 1}, {"bar_5", 0.375f, 0.125f, 0.125f, 0.125f, 1, 1},
    {"bar_4", 0, 0.25f, 0.125f, 0.125f, 1, 1},      {"bar_3", 0.125f, 0.25f, 0.125f, 0.125f, 1, 1},
    {"bar_2", 0.25f, 0.25f, 0.125f, 0.125f, 1, 1},  {"bar_1", 0.375f, 0.25f, 0.125f, 0.125f, 1, 1},
    {"bar_0", 0.625f, 0.25f, 0.125f, 0.125f, 1, 1}, {"bar_left", 0.5f, 0.25f, 0.125f, 0.125f, 1, 1},
    {"bar_right", 0.75f, 0.25f, 0.125f, 0.125f, 1, 1}, {"axe", 0, 0.375f, 0.25f, 0.25f, 2, 2},
    {"knife", 0.25f, 0.375f, 0.25f, 0.25f, 2, 2},   {"lives", 0.5f, 0.375f, 0.25f, 0.125f, 2, 1},
    {"gem", 0.875f, 0.25f, 0.125f, 0.125f, 1, 1},
};

const HUDGlyphs::Alias HUDGlyphs::kAliases[1] = {{"boomerang", "knife"}};

// Positions and sizes on the sheet are fractions of it, while the drawn size is in character
// cells. "brace_left" starts 0.75 across, covers 0.125 x 0.25 of the sheet, one cell by two, and
// is drawn 1 character wide and 2 high.
HUDGlyphs::HUDGlyphs() {
  for (const Entry& e : kGlyphs) {
    NGlyph glyph;
    glyph.u = e.left;
    glyph.v = e.top;
    glyph.du = e.width;
    glyph.dv = e.height;
    glyph.width = e.cellsWide;
    glyph.height = e.cellsHigh;
    AddGlyph(glyph, NHashedString(e.name));
  }
  // Runs after the table, because an alias looks up a glyph already added; one whose target is
  // absent is skipped. "boomerang" thus gets the 2 x 2 glyph of "knife".
  for (const Alias& a : kAliases)
    if (HasGlyph(NHashedString(a.drawnAs))) AddGlyph(GetGlyph(NHashedString(a.drawnAs)), NHashedString(a.name));
}

// ---- Materials ----

bool VorlikScreenHUDMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                       NShaderParamInformant* asker) {
  static const NHashedString kInvHalfWidth("invHalfScreenWidth"), kInvHalfHeight("invHalfScreenHeight"),
      kXOffset("xOffset"), kYOffset("yOffset");
  // The null test must come before the name is read below.
  if (!mapping) return NDefaultHUDMaterial::SetParam(mapping, passName, asker);
  const NHashedString name = mapping->name;
  if (name == kInvHalfWidth) {
    // Before the screen resolution is first applied, the default HUD width.
    const VorlikGame* game = VorlikGame::Running();
    // Two over the width is one over half of it: for 256 pixels 1/128, so 128 pixels make one half
    // screen.
    const float inverse = game && game->InvHalfScreenWidth > 0.0f ? game->InvHalfScreenWidth
                                                                  : 2.0f / float(crt::kDefaultPictureWidth);
    mapping->SetFloatValue(inverse);
  } else if (name == kInvHalfHeight) {
    // One over 120, half of the 240 lines; unlike the width it does not depend on the running
    // game.
    mapping->SetFloatValue(0.008333334f);
  } else if (name == kXOffset || name == kYOffset) {
    mapping->SetFloatValue(0.0f);
  } else {
    return NDefaultHUDMaterial::SetParam(mapping, passName, asker);
  }
  return true;
}

GameFontMaterial::GameFontMaterial() {
  SetNames(kHUDEffect, kFontShader, "vor_game_font.dds", "Game Font Texture");
}
HUDGlyphsMaterial_Screen::HUDGlyphsMaterial_Screen() {
  SetNames(kGlyphEffect, kGlyphShader, "hud_glyphs.dds", "HUD_GLYPHS");
}
// The controller sets use the same effect and shader name as the HUD glyphs, so only the texture
// differs between them.
XboxGlyphsMaterial_Screen::XboxGlyphsMaterial_Screen() {
  SetNames(kGlyphEffect, kGlyphShader, "xbox_pixel.dds", "XBOX_BUTTONS_GLYPHS_PIXEL");
}
PSGlyphsMaterial_Screen::PSGlyphsMaterial_Screen() {
  SetNames(kGlyphEffect, kGlyphShader, "ps_pixel.dds", "PS_BUTTONS_GLYPHS_PIXEL");
}
GenGlyphsMaterial_Screen::GenGlyphsMaterial_Screen() {
  SetNames(kGlyphEffect, kGlyphShader, "gen_pixel.dds", "GEN_BUTTONS_GLYPHS_PIXEL");
}
DemoHashtagFontMaterial::DemoHashtagFontMaterial() {
  SetNames(kHUDEffect, kFontShader, kMenuSheet, kMenuSheetName);
}
// The last two names add the overlay sheet, which the watermark's material leaves out although it
// shares the font sheet.
MenuFontMaterial::MenuFontMaterial() {
  SetNames(kHUDEffect, kFontShader, kMenuSheet, kMenuSheetName, "vor_font_overlay.dds", "VOR_FONT_MOD_TEX");
}

VorlikUnderlayMaterial::VorlikUnderlayMaterial() {
  SetNames("__TROV_Default_Menu_Underlay.fxo", "__Default_Menu_Underlay Shader", "vor_underlay.dds",
           "MENU_UNDERLAY_TEXTURE");
}

bool VorlikUnderlayMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                      NShaderParamInformant* asker) {
  static const NHashedString kOpacity("OpacityColor"), kTexSize("TexSize"), kTexSplit("TexSplit"),
      kCenterScale("CenterScale");
  if (!mapping) return NDefaultHUDMaterial_Menu::SetParam(mapping, passName, asker);
  const NHashedString name = mapping->name;
  if (name == kOpacity) {
    // Falls back to opaque white when there is no menu manager. The bytes are then scaled to 0..1,
    // so an alpha of 51 becomes 0.2.
    const NColor8 c = NMenuMgr::Instance ? NMenuMgr::Instance->Color : NColor8(255, 255, 255, 255);
    mapping->SetVectorValue(
        NVec4(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f));
  } else if (name == kTexSize) {
    mapping->SetFloatValue(256.0f);
  } else if (name == kTexSplit) {
    mapping->SetFloatValue(0.25f);
  } else if (name == kCenterScale) {
    mapping->SetFloatValue(3.0f);
  } else {
    return NDefaultHUDMaterial_Menu::SetParam(mapping, passName, asker);
  }
  return true;
}
