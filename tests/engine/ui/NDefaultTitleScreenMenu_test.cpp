// The engine's title screen: its buttons (fewer in demo mode), the picture
// shown only while it is on top, the S-curve fade-in of the whole screen,
// New Game, Options, and Exit that quits only after Yes.
#include "engine/ui/NDefaultTitleScreenMenu.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/renderer/NMesh.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace title_screen_menu_test {

using namespace menu_test;

class TextlessGame : public MenuGame {
 public:
  bool DrawTexturalTitle() override { return false; }
};

class NamedGame : public MenuGame {
 public:
  bool DrawTextualTitle() override { return true; }
  const char* GetProjectName() override { return "Sixteen chars!!!"; }
};

class TitleScreenMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    NCore::WantsToQuit = false;
  }
  void TearDown() override {
    NCore::WantsToQuit = false;
    EngineMenuTest::TearDown();
  }
  NDefaultTitleScreenMenu* OpenTitle() {
    auto* menu = new NDefaultTitleScreenMenu(false);
    Open(menu);
    return menu;
  }
};

TEST_F(TitleScreenMenuTest, TheButtonsStandInAColumnAndDemoModeKeepsOnlyNewGame) {
  struct Case {
    bool demo;
    std::vector<std::string> names;
  };
  const Case kCases[] = {{false, {"NewGame", "Options", "Exit"}}, {true, {"NewGame"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.demo);
    Config()->Access(gNullStr, H("DemoMode")) = c.demo;
    NDefaultTitleScreenMenu menu(true);
    ASSERT_EQ(menu.Buttons.size(), c.names.size());
    for (unsigned i = 0; i < c.names.size(); ++i) {
      const NMenuButton* b = menu.Buttons[i];
      EXPECT_EQ(b->Name, H(c.names[i].c_str()));
      EXPECT_EQ(Text(b), MenuString("TitleMenu", c.names[i].c_str()));
      EXPECT_FLOAT_EQ(b->Location.x, 512);
      EXPECT_FLOAT_EQ(b->Location.y, 520 + 56 * float(i));
    }
    EXPECT_EQ(menu.Underlays.size(), 1u);
    EXPECT_TRUE(menu.IsTitleScreenMenu());
  }
}

TEST_F(TitleScreenMenuTest, TheFadeRisesAlongAnSCurveWhileItIsOnTop) {
  struct Point {
    float timer, fade;
  };
  // 1 - (6h^5 - 15h^4 + 10h^3) with h = timer / 1.5.
  const Point kCurve[] = {{1.5f, 0}, {1.125f, 0.103516f}, {0.75f, 0.5f}, {0.375f, 0.896484f}, {0, 1}, {-1, 1}};
  for (const Point& p : kCurve) EXPECT_NEAR(NDefaultTitleScreenMenu::FadeValue(p.timer), p.fade, 1e-5f) << p.timer;

  game.engineDelta = 0.375f;
  game.screenFade = 0.5f;
  auto* menu = new NDefaultTitleScreenMenu(false);
  Mgr()->OpenMenu(menu, MenuNav_Forward);
  // The first frame on top already steps the timer.
  Mgr()->Update(clock);
  EXPECT_FLOAT_EQ(menu->FadeTimer, 1.125f);
  EXPECT_NEAR(game.screenFade, 0.103516f, 1e-5f);

  // Covered, it holds still (no time passes while the menus change).
  game.engineDelta = 0;
  Mgr()->OpenMenu(new RecordingMenu("over", 0, 0), MenuNav_Forward);
  Settle();
  ASSERT_NE(Top<NGameMenu>(), menu);
  game.engineDelta = 0.375f;
  for (int i = 0; i < 3; ++i) Mgr()->Update(clock += 0.1f);
  EXPECT_FLOAT_EQ(menu->FadeTimer, 1.125f);
  // On top again it goes on to the end.
  Mgr()->CloseMenu(MenuNav_Back);
  for (int i = 0; i < 10 && menu->FadeTimer >= 0; ++i) Mgr()->Update(clock += 0.1f);
  EXPECT_LT(menu->FadeTimer, 0);
  EXPECT_FLOAT_EQ(game.screenFade, 1);
  Mgr()->Update(clock += 0.1f);
  EXPECT_FLOAT_EQ(game.screenFade, 1);
}

TEST_F(TitleScreenMenuTest, ThePictureShowsOnlyWhileTheMenuIsOnTop) {
  NDefaultTitleScreenMenu* menu = OpenTitle();
  ASSERT_TRUE(menu->TitleMesh);
  EXPECT_TRUE(menu->TitleMesh->visible);
  Open(new RecordingMenu("over"));
  EXPECT_FALSE(menu->TitleMesh->visible);
  Send(MenuMsg_Cancel);
  ASSERT_EQ(Top<NGameMenu>(), menu);
  EXPECT_TRUE(menu->TitleMesh->visible);
  // Cancel on the title screen does nothing.
  Send(MenuMsg_Cancel);
  EXPECT_EQ(Top<NGameMenu>(), menu);

  // A game that draws no picture gets no mesh.
  TextlessGame textless;
  NCore::Instance = &textless;
  NDefaultTitleScreenMenu bare(false);
  EXPECT_EQ(bare.TitleMesh, nullptr);
  NCore::Instance = &game;
}

TEST_F(TitleScreenMenuTest, NewGameAndOptionsLeadOnAndExitQuitsOnlyAfterYes) {
  NDefaultTitleScreenMenu* menu = OpenTitle();
  // Options: the options menu over it.
  menu->Select(1);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Top<NDefaultOptionsMenu>());
  Send(MenuMsg_Cancel);
  ASSERT_EQ(Top<NGameMenu>(), menu);

  // Exit, then No: nothing happens.
  menu->Select(2);
  Send(MenuMsg_Accept);
  auto* question = Top<NDefaultConfirmationMenu>();
  ASSERT_TRUE(question);
  EXPECT_EQ(Text(question->TextLabel), MenuString("TitleMenu", "ConfirmExit"));
  Send(MenuMsg_Accept);  // No is selected
  EXPECT_EQ(Top<NGameMenu>(), menu);
  EXPECT_FALSE(menu->QuitConfirmed);
  EXPECT_FALSE(NCore::WantsToQuit);

  // New Game: every menu closes and the game starts afresh.
  menu->Select(0);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
  ASSERT_EQ(game.resets.size(), 1u);
  EXPECT_FALSE(game.resets[0]);

  // Exit, then Yes: the game quits and every menu closes.
  menu = OpenTitle();
  menu->Select(2);
  Send(MenuMsg_Accept);
  Top<NGameMenu>()->Select(0);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(NCore::WantsToQuit);
  EXPECT_TRUE(Mgr()->Empty());
}

TEST_F(TitleScreenMenuTest, AStandInTitleNeitherFadesTheBackdropNorSlides) {
  NDefaultTitleScreenMenu menu(true);
  EXPECT_TRUE(menu.CanFadeBackgroundIn());
  EXPECT_TRUE(menu.CanFadeBackgroundOut());
  EXPECT_TRUE(menu.FilterScroll(MenuNav_Forward, MenuState_FadingIn));
  EXPECT_FALSE(menu.FilterScroll(MenuNav_Back, MenuState_FadingIn));
  EXPECT_FALSE(menu.FilterScroll(MenuNav_Forward, MenuState_FadingOut));
  menu.KeepBackdrop = true;
  menu.KeepPosition = true;
  EXPECT_FALSE(menu.CanFadeBackgroundIn());
  EXPECT_FALSE(menu.FilterScroll(MenuNav_Forward, MenuState_FadingIn));
}

TEST_F(TitleScreenMenuTest, ATextualTitleSpans768UnitsFromX128) {
  NamedGame named;
  named.defaultMenuFont = font.get();
  NCore::Instance = &named;
  auto* menu = new NDefaultTitleScreenMenu(false);
  Mgr()->OpenMenu(menu, MenuNav_Forward);
  font->queue.clear();
  Mgr()->Update(clock);
  // The test font: 16 a line, 8 a character at scale 1; measured 56 units
  // high, the name is 16 x 8 x 3.5 = 448 wide and drawn 768 / 448 larger.
  const NFont::QueuedString* title = nullptr;
  for (const NFont::QueuedString& q : font->queue)
    if (std::string(q.text, size_t(q.length)) == "Sixteen chars!!!") title = &q;
  ASSERT_TRUE(title);
  EXPECT_FLOAT_EQ(title->x, 128);
  EXPECT_FLOAT_EQ(title->y, 192 - 28);
  EXPECT_FLOAT_EQ(title->scaleX * 8 * 16, 768);
  EXPECT_FLOAT_EQ(title->scaleY, title->scaleX);
  Mgr()->CloseAll(MenuNav_Back);
  Settle();
  NCore::Instance = &game;
}

}  // namespace title_screen_menu_test
