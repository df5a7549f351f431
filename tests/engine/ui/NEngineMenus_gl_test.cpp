// The engine's pause, options, settings, input, language, about and
// question menus on a real GL context: each draws its panel and every text,
// and the brightness and colour-filter menus show the shipped calibration
// picture above the centre while they are on top, read back at the places
// the menu space maps to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NMenuQuads.h"
#include "tests/engine/ui/MenuGLSupport.h"

namespace engine_menus_gl_test {

using namespace menu_gl_test;

class EngineMenusDrawGL : public EngineMenusGL {
 protected:
  // Opens the menu over nothing and lets it settle.
  NGameMenu* Show(NGameMenu* menu) {
    NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward);
    Frames(45);
    return NMenuMgr::GetInstance()->TopMenu();
  }
  void CloseAll() {
    NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
    Frames(45);
  }
};

struct MenuCase {
  const char* name;
  NGameMenu* (*make)(NBaseGame& game);
};

NGameMenu* Question(NBaseGame& game) {
  auto* menu = dynamic_cast<NDefaultConfirmationMenu*>(game.GetConfirmationMenu(true));
  if (menu) menu->SetConfirmationText(NString("Apply?"));
  return menu;
}

const MenuCase kMenus[] = {
    {"pause", [](NBaseGame& g) { return g.GetPauseMenu(); }},
    {"options", [](NBaseGame& g) { return g.GetOptionsMenu(); }},
    {"video", [](NBaseGame& g) { return g.GetVideoMenu(); }},
    {"audio", [](NBaseGame& g) { return g.GetAudioMenu(); }},
    {"brightness", [](NBaseGame& g) { return g.GetBrightnessMenu(); }},
    {"accessibility", [](NBaseGame& g) { return g.GetAccessibilityMenu(); }},
    {"mouse", [](NBaseGame& g) { return g.GetMouseControlsMenu(); }},
    {"game options", [](NBaseGame& g) { return g.GetGameOptionsMenu(); }},
    {"about", [](NBaseGame& g) { return g.GetAboutMenu(); }},
    {"confirmation", &Question},
    {"controls", [](NBaseGame& g) { return g.GetTopLevelControlsMenu(); }},
    {"control groups", [](NBaseGame& g) { return g.GetControlGroupsMenu(); }},
    {"capture",
     [](NBaseGame& g) { return g.GetControlBindingsMenu(NHashedString("Utility"), NHashedString("OpenConsole")); }},
    {"joysticks", [](NBaseGame& g) { return g.GetJoysticksMenu(); }},
    {"language", [](NBaseGame& g) { return g.GetLanguageMenu(); }},
};

TEST_F(EngineMenusDrawGL, EveryMenuDrawsItsPanelAndEveryText) {
  TROV_REQUIRE_GL(ctx);
  for (const MenuCase& c : kMenus) {
    SCOPED_TRACE(c.name);
    NGameMenu* menu = Show(c.make(game));
    ASSERT_TRUE(menu);
    ASSERT_FALSE(menu->Underlays.empty());
    // The panel: the backdrop-darkened blue everywhere outside it, its own
    // shade inside (sampled just inside its top edge, between texts, on
    // screen). A panel wider than the screen is checked where it is.
    const NMenuBounds& panel = menu->Underlays[0]->Bounds;
    const NVec2 corners[] = {{4, 4}, {1020, 4}, {4, 764}, {1020, 764}};
    const NVec2* away = nullptr;
    for (const NVec2& p : corners)
      if (!away && !panel.Contains(p)) away = &p;
    const int inside = At(std::max(panel.left, 0.0f) + 40, std::max(panel.top, 0.0f) + 20, 2);
    if (away) {
      const int outside = At(away->x, away->y, 2);
      EXPECT_LT(outside, 255);
      EXPECT_NE(inside, outside);
    } else {
      EXPECT_GT(inside, 0);
    }
    for (unsigned i = 0; i < menu->Buttons.size(); ++i) {
      NMenuButton* b = menu->Buttons[i];
      if (b->Caption.length == 0 && b->Bounds.width < 1) continue;  // an empty label
      SCOPED_TRACE(i);
      // Unselected texts are grey (128), so a lower threshold than the state colours.
      EXPECT_GT(Lit(b->Bounds, 100), 10);
    }
    CloseAll();
  }
}

TEST_F(EngineMenusDrawGL, TheCalibrationPictureShowsWhileItsMenuIsOnTop) {
  TROV_REQUIRE_GL(ctx);
  // The shipped picture is 256 x 192 and stands 0.45 of the screen high,
  // centred 0.3 of half the screen above the centre: menu x 281.6 to 742.4,
  // y 96 to 441.6, 1.8 menu units a picture pixel. Its colour bars run at
  // picture y 120 to 152; the red one at x 8 to 48; the black field at
  // picture (8..124, 56..112) with faint squares from x 16.
  auto red = [this] { return NVec2(281.6f + 1.8f * 28, 96 + 1.8f * 136); };
  auto black = [this] { return NVec2(281.6f + 1.8f * 12, 96 + 1.8f * 104); };
  for (bool brightness : {true, false}) {
    SCOPED_TRACE(brightness);
    Show(brightness ? game.GetBrightnessMenu() : game.GetAccessibilityMenu());
    const NVec2 r = red(), k = black();
    EXPECT_EQ(At(r.x, r.y, 0), 255);
    EXPECT_EQ(At(r.x, r.y, 1), 0);
    EXPECT_EQ(At(r.x, r.y, 2), 0);
    EXPECT_EQ(At(k.x, k.y, 0) + At(k.x, k.y, 1) + At(k.x, k.y, 2), 0);
    // Covered by a question: the picture goes; back on top: it returns.
    NMenuMgr::GetInstance()->OpenMenu(Question(game), MenuNav_Forward);
    Frames(45);
    EXPECT_NE(At(r.x, r.y, 0), 255);
    NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
    Frames(45);
    EXPECT_EQ(At(r.x, r.y, 0), 255);
    CloseAll();
    EXPECT_NE(At(r.x, r.y, 0), 255);
  }
}

}  // namespace engine_menus_gl_test
