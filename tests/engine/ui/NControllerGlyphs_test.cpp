// The controller families' glyph sets, and the engine's interface assets
// that file them with the glyph-set manager for every place text is drawn.
#include "engine/ui/NControllerGlyphs.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/app/NBaseGame.h"
#include "engine/app/NEngineSettings.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NConsoleBackdrop.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NGlyphSetMgr.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/renderer/NTexMgr.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"

namespace controller_glyphs_test {

using ui_test::H;

// Both tests need a game object behind NCore::Instance, so the fixture swaps its own in and puts
// the earlier one back. The asset tables and managers are process-wide, so whatever a test loads
// has to be torn down here or it would reach the next test.
class ControllerGlyphsTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    previous = NCore::Instance;
    NCore::Instance = &game;
  }
  void TearDown() override {
    // Runs after each test, whether it never installed the assets (the first) or has already
    // released them (the last).
    NInterfaceAssets::Unload();
    // A static pointer outlives the fixture; left set, it would carry the factory into later
    // tests.
    NInterfaceAssets::NewControllerGlyphs = nullptr;
    NGlyphSetMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NStreamMgr::DestroyInstance();
    // The game is a member and dies with the fixture after TearDown, so the global must stop
    // pointing at it by now.
    NCore::Instance = previous;
    RecordedRenderer::TearDown();
  }
  NBaseGame game;
  NCore* previous = nullptr;
};

TEST_F(ControllerGlyphsTest, FamiliesShareNamesAndCells) {
  struct Cell {
    const char* name;
    float u, v;
  };
  // The sheet is a grid of 4 columns by 8 rows, so u is column / 4 and v is row / 8: "rsx-" in
  // column 2, row 3 sits at (0.5, 0.375). These fractions are exact in binary, which lets the
  // checks below compare floats with plain equality.
  const Cell kShared[] = {{"a", 0, 0},          {"y", 0.75f, 0},        {"dp_left", 0.5f, 0.125f},
                          {"lsy+", 0, 0.25f},   {"lsx+", 0.75f, 0.25f}, {"rsx-", 0.5f, 0.375f},
                          {"rsb", 0.25f, 0.5f}, {"lb", 0, 0.625f},      {"rt", 0.75f, 0.625f}};
  // The order matters: Own::family below indexes this array.
  std::unique_ptr<NGlyphSet> families[3] = {std::unique_ptr<NGlyphSet>(NewControllerGlyphSet(H("xbox"))),
                                            std::unique_ptr<NGlyphSet>(NewControllerGlyphSet(H("ps"))),
                                            std::unique_ptr<NGlyphSet>(NewControllerGlyphSet(H("gen")))};
  for (auto& set : families) {
    ASSERT_NE(set, nullptr);
    for (const Cell& c : kShared) {
      SCOPED_TRACE(c.name);
      const NGlyph g = set->GetGlyph(H(c.name));
      EXPECT_EQ(g.u, c.u);
      EXPECT_EQ(g.v, c.v);
      EXPECT_EQ(g.du, 0.25f);
      EXPECT_EQ(g.dv, 0.125f);
      EXPECT_EQ(g.width, 1.0f);
      EXPECT_EQ(g.height, 1.0f);
    }
  }
  // "ui" is no controller family, so the factory gives null for it.
  EXPECT_EQ(NewControllerGlyphSet(H("ui")), nullptr);

  struct Own {
    const char* name;
    int family;  // 0 xbox, 1 ps, 2 gen
    bool present;
    float u, v, du, width;
  };
  // Where the families differ. A glyph two cells wide has du 0.5 and width 2, as with back on ps,
  // while the other two keep a single cell. The absent ones expect zeros, which is what GetGlyph
  // must return for an unknown name.
  const Own kOwn[] = {{"back", 0, true, 0.5f, 0.5f, 0.25f, 1},  {"back", 2, true, 0.5f, 0.5f, 0.25f, 1},
                      {"back", 1, true, 0, 0.875f, 0.5f, 2},    {"start", 1, true, 0.5f, 0.875f, 0.5f, 2},
                      {"touchpad", 1, true, 0, 0.75f, 0.5f, 2}, {"home", 1, true, 0.5f, 0.75f, 0.25f, 1},
                      {"touchpad", 0, false, 0, 0, 0, 0},       {"home", 2, false, 0, 0, 0, 0}};
  for (const Own& o : kOwn) {
    SCOPED_TRACE(std::string(o.name) + " of family " + std::to_string(o.family));
    NGlyphSet& set = *families[o.family];
    EXPECT_EQ(set.HasGlyph(H(o.name)), o.present);
    const NGlyph g = set.GetGlyph(H(o.name));
    EXPECT_EQ(g.u, o.u);
    EXPECT_EQ(g.v, o.v);
    EXPECT_EQ(g.du, o.du);
    EXPECT_EQ(g.width, o.width);
    // A missing glyph takes no room.
    float w = 0, h = 0;
    // With 10 passed in, a double glyph measures 20, a single one 10 and an absent one 0.
    set.MeasureGlyph(H(o.name), 10, w, h, 1, 1, 0, 0, 0);
    EXPECT_EQ(w, 10 * o.width);
  }
}

TEST_F(ControllerGlyphsTest, EngineAssetsFileEverySetAndGiveEachFontItsVariants) {
  // The source folder has to be known before Load, which reads the shipped files from it.
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  NInterfaceAssets::NewControllerGlyphs = &NewControllerGlyphSet;
  NInterfaceAssets::Install();
  NInterfaceAssets::Load();
  NGlyphSetMgr* m = NGlyphSetMgr::GetInstance();
  for (const char* family : {"xbox", "ps", "gen"}) {
    for (const char* place : {"_hud", "_menu", "_console"}) {
      const NString name = NString(family) + place;
      SCOPED_TRACE(name.text);
      // A set is found by family and full name together, for example "ps" with "ps_menu".
      NGlyphSet* set = m->GetGlyphSet(H(family), name.GetHashed());
      ASSERT_NE(set, nullptr);
      EXPECT_TRUE(set->HasGlyph(H("lsb")));
    }
  }
  EXPECT_NE(m->GetGlyphSet(H("ui"), H("ui_menu")), nullptr);
  // Unlike the controller families, "ui" has no set for the hud.
  EXPECT_EQ(m->GetGlyphSet(H("ui"), H("ui_hud")), nullptr);

  struct FontCase {
    NFont* font;
    const char* place;
  };
  const FontCase kFonts[] = {{game.GetDefaultFont(), "_hud"},
                             {game.GetDefaultMenuFont(), "_menu"},
                             {game.GetDefaultConsoleFont(), "_console"}};
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.place);
    ASSERT_NE(f.font, nullptr);
    EXPECT_EQ(f.font->GetLineHeight(), 14);  // the shipped mapping was read
    // Each font maps a family to the set of its own place: the menu font turns "xbox" into
    // "xbox_menu".
    for (const char* family : {"xbox", "ps", "gen"})
      EXPECT_EQ(f.font->glyphSetNames[H(family)], (NString(family) + f.place).GetHashed());
    EXPECT_FALSE(f.font->glyphSetNames.exists(H("ui")));
  }
  ASSERT_NE(NInterfaceAssets::ConsoleBackdrop, nullptr);
  EXPECT_FALSE(NInterfaceAssets::ConsoleBackdrop->visible);

  // The configured family reaches the manager through the settings' entries.
  NSettingsServices::SetGlyphOverride(H("xbox"), H("ps"));
  // OverrideGlyphSetName rewrites its argument, so the name is set afresh before each call;
  // otherwise the second check would start from "ps".
  NHashedString group = H("xbox");
  m->OverrideGlyphSetName(group);
  EXPECT_EQ(group, H("ps"));
  NSettingsServices::ClearGlyphOverride(H("xbox"));
  group = H("xbox");
  m->OverrideGlyphSetName(group);
  EXPECT_EQ(group, H("xbox"));

  // Release empties the manager but does not destroy it, so m is still valid for the lookup. It
  // also clears the settings' entries, so the override calls above have to come first.
  NInterfaceAssets::Release();
  EXPECT_EQ(m->GetGlyphSet(H("xbox"), H("xbox_hud")), nullptr);
  EXPECT_EQ(game.GetDefaultMenuFont(), nullptr);
  EXPECT_EQ(NInterfaceAssets::ConsoleBackdrop, nullptr);
  EXPECT_EQ(NSettingsServices::SetGlyphOverride, nullptr);
}

}  // namespace controller_glyphs_test
