/*
 * Builds the glyph sets and fonts, gives each a material of its own, puts it in a render group and
 * records it in Assets. An entry holds either a set or a font, and that alone tells DeleteOwned
 * which half of the list it belongs to. With a game object present, each load first runs its
 * matching unload, so loading twice replaces the assets. Unloading withdraws the pointers held by
 * the game object or the glyph-set manager before it deletes anything. The console backdrop lives
 * outside Assets but comes and goes with the fonts.
 */
#include "engine/present2d/NInterfaceAssets.h"

#include "engine/app/NBaseGame.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NStartup.h"
#include "engine/core/NSeamCheck.h"
#include "engine/present2d/NConsoleBackdrop.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NGlyphSet.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NHUDMaterial.h"
#include "engine/renderer/NRenderer.h"

// The menus' entry once: the list defines it and names it to the seam check.
#define NINTERFACE_ASSETS_SLOTS(X) X(NInterfaceAssets, NewControllerGlyphs)

NINTERFACE_ASSETS_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NInterfaceAssets::ListSlots(NSeamReport& report) { NINTERFACE_ASSETS_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NINTERFACE_ASSETS_SLOTS

NUtilVector<NInterfaceAssets::Owned> NInterfaceAssets::Assets;
NConsoleBackdrop* NInterfaceAssets::ConsoleBackdrop = nullptr;

namespace {

// The glyph-set manager's place in the ordered shut-down.
constexpr int kGlyphSetShutdownStep = 6;

NHashedString H(const char* text) { return NHashedString(text); }

void SetGlyphOverride(NHashedString group, NHashedString replacement) {
  NGlyphSetMgr::GetInstance()->SetOverride(group, replacement);
}
// Reads Instance directly, so clearing an override when there is no manager simply does nothing.
void ClearGlyphOverride(NHashedString group) {
  if (NGlyphSetMgr::Instance) NGlyphSetMgr::Instance->ClearOverride(group);
}

// Empties the entry only while it still holds our function; a replacement put there by someone
// else survives Release.
template <typename F>
void ClearAssetsHookIfOurs(F*& entry, F* ours) {
  if (entry == ours) entry = nullptr;
}

// The screen-variant counterpart of BuildHUDMaterial. The result has no owner until AddSet or
// AddFont records it in Assets.
template <typename T>
NMaterial* ScreenMaterial() {
  T* material = new T();
  material->Init();
  return material;
}

void AddSet(NGlyphSet* set, NMaterial* material, NHashedString group, NHashedString name,
            NHashedString renderGroup) {
  set->material = material;
  NRenderer::GetInstance()->AddRenderableToRenderGroup(set, renderGroup);
  NGlyphSetMgr::GetInstance()->AddGlyphSet(set, group, name);
  // The font stays null, which marks the entry as a glyph set for DeleteOwned. From here on Assets
  // owns both the set and its material.
  NInterfaceAssets::Assets.push({set, nullptr, material});
}

// A controller family in its three places.
template <typename Screen, typename Menu>
void AddFamily(NBaseGame* game, const char* family) {
  const NHashedString group = H(family);
  const NString name(family);
  struct Place {
    const char* suffix;
    bool menu;
    NHashedString renderGroup;
  };
  // For "xbox" this files three separate sets, "xbox_hud", "xbox_menu" and "xbox_console", all
  // under the group "xbox".
  const Place places[3] = {{"_hud", false, game->GetHUDGlyphGroupName()},
                           {"_menu", true, game->GetMenuGlyphGroupName()},
                           {"_console", false, game->GetConsoleGlyphGroupName()}};
  for (const Place& p : places) {
    NGlyphSet* set = NInterfaceAssets::NewControllerGlyphs(group);
    // Tested before a material is built, so a family without a set leaves no material behind
    // without an owner.
    if (!set) continue;
    NMaterial* material = p.menu ? static_cast<NMaterial*>(NHUDMaterialFactory::BuildHUDMaterial<Menu>())
                                 : ScreenMaterial<Screen>();
    AddSet(set, material, group, (name + p.suffix).GetHashed(), p.renderGroup);
  }
}

// Pairs each set name with its family for one place: with "_menu" the font gets "xbox_menu" with
// "xbox", "gen_menu" with "gen" and "ps_menu" with "ps". The suffixes must stay the same as those
// in AddFamily, or the names no longer match the filed sets.
NFont* AddFont(NMaterial* material, NHashedString renderGroup, const char* place) {
  NDefaultFont* font = new NDefaultFont();
  font->material = material;
  for (const char* family : {"xbox", "gen", "ps"})
    font->glyphSetNames.insert((NString(family) + place).GetHashed(), H(family));
  NRenderer::GetInstance()->AddRenderableToRenderGroup(font, renderGroup);
  NInterfaceAssets::Assets.push({nullptr, font, material});
  return font;
}

}  // namespace

void NInterfaceAssets::Install() {
  NSettingsServices::SetGlyphOverride = &SetGlyphOverride;
  NSettingsServices::ClearGlyphOverride = &ClearGlyphOverride;
  NShutdown::SetStep(kGlyphSetShutdownStep, &NGlyphSetMgr::DestroyInstance);
}

void NInterfaceAssets::Release() {
  ClearAssetsHookIfOurs(NSettingsServices::SetGlyphOverride, &SetGlyphOverride);
  ClearAssetsHookIfOurs(NSettingsServices::ClearGlyphOverride, &ClearGlyphOverride);
  Unload();
}

void NInterfaceAssets::Load() {
  LoadGlyphSets();
  LoadFonts();
}

void NInterfaceAssets::LoadGlyphSets() {
  NBaseGame* game = NBaseGame::GetInstance();
  // Leaves before the unload, so without a game object the sets already held stay as they are.
  if (!game) return;
  UnloadGlyphSets();
  // Only the controller families depend on the entry; the "ui" set below is made either way.
  if (NewControllerGlyphs) {
    AddFamily<NXboxGlyphsMaterial, NXboxGlyphsMaterial_Menu>(game, "xbox");
    AddFamily<NPSGlyphsMaterial, NPSGlyphsMaterial_Menu>(game, "ps");
    AddFamily<NGenGlyphsMaterial, NGenGlyphsMaterial_Menu>(game, "gen");
  }
  AddSet(new NUIGlyphs(), NHUDMaterialFactory::BuildHUDMaterial<NUIGlyphsMaterial_Menu>(), H("ui"),
         H("ui_menu"), game->GetMenuGlyphGroupName());
}

void NInterfaceAssets::LoadFonts() {
  NBaseGame* game = NBaseGame::GetInstance();
  if (!game) return;
  UnloadFonts();
  game->defaultFont = AddFont(ScreenMaterial<NDefaultFontMaterial>(), game->GetHUDGroupName(), "_hud");
  game->defaultMenuFont = AddFont(NHUDMaterialFactory::BuildHUDMaterial<NDefaultMenuFontMaterial>(),
                                  game->GetMenuGroupName(), "_menu");

  ConsoleBackdrop = new NConsoleBackdrop();
  ConsoleBackdrop->material = new NConsoleBackdropMaterial(false);
  ConsoleBackdrop->visible = false;
  NRenderer::GetInstance()->AddRenderableToRenderGroup(ConsoleBackdrop, game->GetConsoleBackdropGroupName());

  // Uses the same material class as the HUD font but a new instance, because DeleteOwned deletes
  // one material per entry and a shared one would be deleted twice.
  game->defaultConsoleFont =
      AddFont(ScreenMaterial<NDefaultFontMaterial>(), game->GetConsoleGroupName(), "_console");
}

void NInterfaceAssets::Unload() {
  UnloadFonts();
  UnloadGlyphSets();
}

void NInterfaceAssets::UnloadFonts() {
  // Looks at the existing core object instead of asking for a game, so unloading late in the
  // shut-down does not make one.
  if (NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance)) {
    for (const Owned& o : Assets) {
      if (!o.font) continue;
      // Only pointers that still name one of our fonts are cleared, before the fonts die; a font
      // the game put in their place is left alone.
      if (game->defaultFont == o.font) game->defaultFont = nullptr;
      if (game->defaultMenuFont == o.font) game->defaultMenuFont = nullptr;
      if (game->defaultConsoleFont == o.font) game->defaultConsoleFont = nullptr;
    }
  }
  DeleteOwned(true);
  if (ConsoleBackdrop) {
    delete ConsoleBackdrop->material;
    delete ConsoleBackdrop;
    ConsoleBackdrop = nullptr;
  }
}

// Takes the sets out of the manager while they are still alive. The manager may already be gone in
// the shut-down, and then only the deletion remains.
void NInterfaceAssets::UnloadGlyphSets() {
  for (const Owned& o : Assets)
    if (o.set && NGlyphSetMgr::Instance) NGlyphSetMgr::Instance->RemoveGlyphSet(o.set);
  DeleteOwned(false);
}

void NInterfaceAssets::DeleteOwned(bool fonts) {
  NUtilVector<Owned> kept;
  for (const Owned& o : Assets) {
    // With fonts true, an entry without a font is kept and one with a font is deleted; with fonts
    // false it is the other way round.
    if ((o.font != nullptr) != fonts) {
      kept.push(o);
      continue;
    }
    // One of the set and the font is null in each entry, and deleting null does nothing.
    delete o.set;
    delete o.font;
    delete o.material;
  }
  Assets = kept;
}

int NInterfacePresentation::GetLineHeight(NFont* font) { return font ? font->GetLineHeight() : 0; }

void NInterfacePresentation::MeasureText_Legacy(NFont* font, char const* text, int length, float& width,
                                                float& height, float scaleX, float scaleY, float wrapWidth,
                                                float boxHeight, float lineSpacing, bool) {
  // Zeroed first, so a null font still leaves the caller with a defined size of 0 by 0.
  width = height = 0;
  if (font)
    font->MeasureText_Legacy(text, length, width, height, scaleX, scaleY, wrapWidth, boxHeight, lineSpacing,
                             false);
}

void NInterfacePresentation::DrawShadowedText_Legacy(NFont* font, char const* text, int length, float x,
                                                     float y, float scaleX, float scaleY, NColor8 colour,
                                                     NColor8 colour2, bool useColour2, float wrapWidth,
                                                     float boxHeight, float lineSpacing, float shadowX,
                                                     float shadowY) {
  if (font)
    font->DrawShadowedText_Legacy(text, length, x, y, scaleX, scaleY, colour, colour2, useColour2, wrapWidth,
                                  boxHeight, lineSpacing, shadowX, shadowY);
}
