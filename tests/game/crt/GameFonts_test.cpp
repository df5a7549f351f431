// The game's fonts and glyph sets: the HUD set's 25 glyphs, what the game's
// start-up files with the glyph-set manager and which set each font draws a
// group's images from, the screen materials' fixed HUD mapping against the
// menu font's, and the one underlay material the game keeps.
#include <gtest/gtest.h>

#include <memory>

#include "engine/entity/NTickable.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "game/crt/GameFonts.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/game/crt/MaterialAnswers.h"
#include "tests/game/crt/RecordedGameTest.h"
#include "tests/support/TestCore.h"

using crt_test::ExpectAnswer;
using crt_test::ExpectAnswers;
using crt_test::Value;

namespace {

using crt_test::H;

// A controller family's set as the menus folder makes it: one glyph "a".
NGlyphSet* FakeControllerGlyphs(NHashedString) {
  auto* set = new NGlyphSet();
  NGlyph glyph;
  glyph.du = glyph.dv = 0.25f;
  glyph.width = glyph.height = 1;
  set->AddGlyph(glyph, H("a"));
  return set;
}

class GameFonts : public crt_test::RecordedGameTest {
 protected:
  void SetUp() override {
    RecordedGameTest::SetUp();
    previousMaker = NInterfaceAssets::NewControllerGlyphs;
    NInterfaceAssets::NewControllerGlyphs = &FakeControllerGlyphs;
  }
  void TearDown() override {
    scoped.reset();
    NInterfaceAssets::NewControllerGlyphs = previousMaker;
    NGlyphSetMgr::DestroyInstance();
    NMenuMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NTickableManager::DestroyInstance();
    RecordedGameTest::TearDown();
  }

  // The set a font draws an inline image of the group from.
  static NGlyphSet* SetFor(NFont& font, const char* group, const char* glyph) {
    const NString text = NString::ResolveMarkup(NString((std::string("<img>") + group + ":" + glyph + "<img>").c_str()));
    EXPECT_EQ(text.length, 13);
    NInlinedImage image;
    return font.ResolveImage(text.text, image);
  }

  trov_test::ScopedCore core{"GameFontsTest", false};
  crt_test::PictureSettings settings;
  NGlyphSet* (*previousMaker)(NHashedString) = nullptr;
};

}  // namespace

// Twenty-five glyphs of their own, and the boomerang an older save names
// drawn as the knife that took its place.
TEST_F(GameFonts, TheHUDSetHoldsItsTwentyFiveGlyphsAndTheBoomerangAndKeepsTheFirstOfAName) {
  HUDGlyphs hud;
  EXPECT_EQ(hud.glyphs.size(), 26u);
  struct Case {
    const char* name;
    float u, v, du, dv, width, height;
  };
  const Case kCases[] = {
      {"empty", 0, 0, 0.125f, 0.125f, 1, 1},          {"heart_half", 0.375f, 0, 0.125f, 0.125f, 1, 1},
      {"brace_left", 0.75f, 0, 0.125f, 0.25f, 1, 2},  {"bar_8", 0, 0.125f, 0.125f, 0.125f, 1, 1},
      {"bar_1", 0.375f, 0.25f, 0.125f, 0.125f, 1, 1}, {"bar_0", 0.625f, 0.25f, 0.125f, 0.125f, 1, 1},
      {"axe", 0, 0.375f, 0.25f, 0.25f, 2, 2},         {"lives", 0.5f, 0.375f, 0.25f, 0.125f, 2, 1},
      {"gem", 0.875f, 0.25f, 0.125f, 0.125f, 1, 1},   {"knife", 0.25f, 0.375f, 0.25f, 0.25f, 2, 2},
      {"boomerang", 0.25f, 0.375f, 0.25f, 0.25f, 2, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(hud.HasGlyph(H(c.name)));
    const NGlyph g = hud.GetGlyph(H(c.name));
    EXPECT_FLOAT_EQ(g.u, c.u);
    EXPECT_FLOAT_EQ(g.v, c.v);
    EXPECT_FLOAT_EQ(g.du, c.du);
    EXPECT_FLOAT_EQ(g.dv, c.dv);
    EXPECT_FLOAT_EQ(g.width, c.width);
    EXPECT_FLOAT_EQ(g.height, c.height);
    EXPECT_EQ(g.xOffset, 0.0f);
    EXPECT_EQ(g.yOffset, 0.0f);
  }
  // The cells stay on the sheet and no two glyphs share one.
  for (const HUDGlyphs::Entry& a : HUDGlyphs::kGlyphs) {
    SCOPED_TRACE(a.name);
    EXPECT_LE(a.left + a.width, 1.0f);
    EXPECT_LE(a.top + a.height, 1.0f);
    for (const HUDGlyphs::Entry& b : HUDGlyphs::kGlyphs) {
      if (&a == &b) continue;
      const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left || a.top + a.height <= b.top ||
                         b.top + b.height <= a.top;
      EXPECT_TRUE(apart) << b.name;
    }
  }
  // A later glyph under a name the set has changes nothing.
  NGlyph other;
  other.u = 0.9f;
  hud.AddGlyph(other, H("coin"));
  EXPECT_FLOAT_EQ(hud.GetGlyph(H("coin")).u, 0.5f);
  EXPECT_EQ(hud.glyphs.size(), 26u);
}

TEST_F(GameFonts, StartUpFilesTheSetsAndEachFontDrawsAGroupFromItsOwnVariant) {
  // The engine's menu variant of the xbox family, as the engine files it.
  std::unique_ptr<NGlyphSet> engineMenuSet(FakeControllerGlyphs(H("xbox")));
  NGlyphSetMgr::GetInstance()->AddGlyphSet(engineMenuSet.get(), H("xbox"), H("xbox_menu"));
  r->CreateRenderGroup(H("Glyph Group"));
  r->CreateRenderGroup(H("Font Group"));
  // Nothing is made before the renderer runs.
  game().PreLoadEngineAssets();
  EXPECT_EQ(NGlyphSetMgr::GetInstance()->GetGlyphSet(H("hud"), H("hud_glyphs")), nullptr);
  EXPECT_EQ(game().GameFontObject, nullptr);
  r->initialised = true;

  game().PreLoadEngineAssets();
  NGlyphSetMgr* sets = NGlyphSetMgr::GetInstance();
  struct Filed {
    const char* group;
    const char* name;
    const char* shader;
  };
  for (const Filed& f : {Filed{"xbox", "xbox_pixel", "XBOX_BUTTONS_GLYPHS_PIXEL"},
                         Filed{"ps", "ps_pixel", "PS_BUTTONS_GLYPHS_PIXEL"},
                         Filed{"gen", "gen_pixel", "GEN_BUTTONS_GLYPHS_PIXEL"}, Filed{"hud", "hud_glyphs", "HUD_GLYPHS"}}) {
    SCOPED_TRACE(f.name);
    NGlyphSet* set = sets->GetGlyphSet(H(f.group), H(f.name));
    ASSERT_NE(set, nullptr);
    auto* material = dynamic_cast<NDefaultHUDMaterial*>(set->material);
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->Initialised());
    EXPECT_EQ(material->elementTextureName, H(f.shader));
    EXPECT_TRUE(r->GetRenderGroup(H("Glyph Group"))->renderables.find(set) >= 0);
  }
  EXPECT_NE(dynamic_cast<HUDGlyphs*>(sets->GetGlyphSet(H("hud"), H("hud_glyphs"))), nullptr);

  NFont* gameFont = game().GetDefaultInGameFont();
  NFont* menuFont = game().GetDefaultMenuFont();
  ASSERT_NE(dynamic_cast<GameFont*>(gameFont), nullptr);
  ASSERT_NE(dynamic_cast<MenuFont*>(menuFont), nullptr);
  ASSERT_NE(game().DemoFont, nullptr);
  EXPECT_TRUE(gameFont->keepImageColours);
  EXPECT_FALSE(menuFont->keepImageColours);
  EXPECT_TRUE(r->GetRenderGroup(H("Font Group"))->renderables.find(gameFont) >= 0);

  // The same markup, a different set per font; "stat" has no set at all.
  EXPECT_EQ(SetFor(*gameFont, "xbox", "a"), sets->GetGlyphSet(H("xbox"), H("xbox_pixel")));
  EXPECT_EQ(SetFor(*menuFont, "xbox", "a"), engineMenuSet.get());
  EXPECT_EQ(SetFor(*gameFont, "hud", "coin"), sets->GetGlyphSet(H("hud"), H("hud_glyphs")));
  EXPECT_EQ(SetFor(*menuFont, "hud", "coin"), nullptr);
  EXPECT_EQ(SetFor(*gameFont, "stat", "x"), nullptr);
  EXPECT_EQ(SetFor(*game().DemoFont, "xbox", "a"), nullptr);

  // Gone with the game's assets, and off the manager's books.
  game().DeleteFontAssets();
  EXPECT_EQ(sets->GetGlyphSet(H("hud"), H("hud_glyphs")), nullptr);
  // Gone means none: every caller draws nothing rather than a stranger's font.
  EXPECT_EQ(game().GetDefaultInGameFont(), nullptr);
  EXPECT_EQ(game().GetDefaultMenuFont(), nullptr);
  sets->RemoveGlyphSet(engineMenuSet.get());
}

TEST_F(GameFonts, TheScreenMaterialsDrawInTheFixedHUDScreenWhateverTheWindow) {
  GameFontMaterial font;
  HUDGlyphsMaterial_Screen hud;
  XboxGlyphsMaterial_Screen xbox;
  MenuFontMaterial menu;
  const int kWindows[][2] = {{640, 480}, {1920, 1080}, {333, 1000}};
  for (const auto& w : kWindows) {
    SCOPED_TRACE(testing::Message() << w[0] << " x " << w[1]);
    game().screenWidth = w[0];
    game().screenHeight = w[1];
    game().invHalfScreenWidth = 2.0f / 1024.0f;
    game().invHalfScreenHeight = 2.0f / 768.0f;
    for (NMaterial* m : {static_cast<NMaterial*>(&font), static_cast<NMaterial*>(&hud), static_cast<NMaterial*>(&xbox)})
      ExpectAnswers(*m, {{"invHalfScreenWidth", Value::F(0.0078125f)},
                         {"invHalfScreenHeight", Value::F(0.008333334f)},
                         {"xOffset", Value::F(0.0f)},
                         {"yOffset", Value::F(0.0f)}});
    // The menu font keeps the engine's menu space.
    ExpectAnswers(menu, {{"invHalfScreenWidth", Value::F(2.0f / 1024.0f)},
                         {"invHalfScreenHeight", Value::F(2.0f / 768.0f)}});
  }
  ExpectAnswers(font, {{"elemTex", Value::T("Game Font Texture")},
                       {"modTex", Value::T("__Default_Mod")},
                       {"modColor", Value::V(1, 1, 1, 1)}});
  ExpectAnswers(menu, {{"elemTex", Value::T("FONT_VOR_MENU")}, {"modTex", Value::T("VOR_FONT_MOD_TEX")}});
}

TEST_F(GameFonts, OneUnderlayMaterialServesEveryCallAndOutlivesTheMenusQuad) {
  NMaterial* first = game().GetMeshUnderlayMaterial();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(game().GetMeshUnderlayMaterial(), first);
  auto* underlay = dynamic_cast<VorlikUnderlayMaterial*>(first);
  ASSERT_NE(underlay, nullptr);
  NMenuMgr::GetInstance()->Color = NColor8(255, 255, 255, 51);
  ExpectAnswers(*underlay, {{"OpacityColor", Value::V(1, 1, 1, 0.2f)},
                            {"TexSize", Value::F(256.0f)},
                            {"TexSplit", Value::F(0.25f)},
                            {"CenterScale", Value::F(3.0f)},
                            {"elemTex", Value::T("MENU_UNDERLAY_TEXTURE")}});
  // The menus' shared quad takes it, lets it go with its last user, and
  // takes the same one again.
  for (int round = 0; round < 2; ++round) {
    NMenuUnderlay panel;
    EXPECT_EQ(NMenuUnitQuad::Underlays.Users(), 1);
  }
  EXPECT_EQ(NMenuUnitQuad::Underlays.Users(), 0);
  EXPECT_EQ(game().GetMeshUnderlayMaterial(), first);
  EXPECT_TRUE(underlay->Initialised());
}
