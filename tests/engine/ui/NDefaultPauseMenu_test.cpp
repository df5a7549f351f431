// The engine's pause menu: its widgets in and out of demo mode, the frame
// opening it on "Pause", Resume and cancel resuming play, Options opening the
// options menu, and Title asking before it resets the game to the title
// screen.
#include "engine/ui/NDefaultPauseMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace pause_menu_test {

using namespace menu_test;

class PauseMenuTest : public EngineMenuTest {
 protected:
  void SetDemoMode(bool on) { Config()->SetVariableValue(gNullStr, H("DemoMode"), on ? "true" : "false"); }
  // The pause menu as the frame opens it on "Pause" during play.
  NDefaultPauseMenu* PressPause() {
    Press({kEscape});
    NAppServices::UpdateMenuInput();
    Press({});
    Settle();
    return Top<NDefaultPauseMenu>();
  }
  void SelectNamed(NGameMenu* menu, const char* name) {
    for (unsigned i = 0; i < menu->Buttons.size(); ++i)
      if (menu->Buttons[i]->Name == H(name)) menu->Select(int32_t(i));
  }
};

NGameMenu* NewTitleMenu() {
  auto* menu = new RecordingMenu("title");
  menu->title = true;
  return menu;
}

TEST_F(PauseMenuTest, OptionsIsLeftOutInDemoMode) {
  struct Case {
    bool demo;
    std::vector<std::string> names;
    std::vector<float> ys;
  };
  const Case kCases[] = {{false, {"Resume", "Options", "Title"}, {328, 384, 440}},
                         {true, {"Resume", "Title"}, {328, 384}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.demo);
    SetDemoMode(c.demo);
    NDefaultPauseMenu menu;
    ASSERT_EQ(menu.Buttons.size(), c.names.size());
    for (unsigned i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(menu.Buttons[i]->Name, H(c.names[i].c_str()));
      EXPECT_EQ(Text(menu.Buttons[i]), MenuString("PauseMenu", c.names[i].c_str()));
      EXPECT_EQ(menu.Buttons[i]->Location, NVec2(512, c.ys[i]));
    }
    EXPECT_EQ(menu.Underlays.size(), 1u);
    EXPECT_TRUE(menu.CanFadeBackgroundIn());
    EXPECT_TRUE(menu.CanFadeBackgroundOut());
    EXPECT_TRUE(menu.AllowDemoReset());
  }
}

TEST_F(PauseMenuTest, ResumeAndCancelBothReturnToPlay) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    NDefaultPauseMenu* menu = PressPause();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(game.GamePaused());
    EXPECT_EQ(menu->SelectedIndex, 0);
    Send(cancel ? MenuMsg_Cancel : MenuMsg_Accept);
    EXPECT_TRUE(Mgr()->Empty());
    EXPECT_FALSE(game.GamePaused());
    EXPECT_EQ(game.pauseCount, 0);
  }
}

TEST_F(PauseMenuTest, OptionsOpensTheOptionsMenuOverIt) {
  NDefaultPauseMenu* menu = PressPause();
  ASSERT_TRUE(menu);
  SelectNamed(menu, "Options");
  Send(MenuMsg_Accept);
  auto* options = Top<NDefaultOptionsMenu>();
  ASSERT_TRUE(options);
  // Set up by the factory: its buttons are there.
  EXPECT_EQ(options->Buttons.size(), 7u);
  EXPECT_EQ(Depth(), 2);
}

TEST_F(PauseMenuTest, TitleAsksAndNoKeepsThePauseMenu) {
  NDefaultPauseMenu* menu = PressPause();
  SelectNamed(menu, "Title");
  Send(MenuMsg_Accept);
  auto* question = Top<NDefaultConfirmationMenu>();
  ASSERT_TRUE(question);
  EXPECT_FALSE(question->WithCancel);
  // The shipped text with its "\n" escapes as line breaks.
  std::string text = MenuString("PauseMenu", "ConfirmReset");
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at)) text.replace(at, 2, "\n");
  EXPECT_EQ(Text(question->TextLabel), text);
  EXPECT_EQ(question->CallbackArg, menu);
  // No is selected at open.
  Send(MenuMsg_Accept);
  EXPECT_EQ(Mgr()->TopMenu(), menu);
  EXPECT_EQ(menu->Selected()->Name, H("Title"));
  EXPECT_TRUE(game.resets.empty());
}

TEST_F(PauseMenuTest, TitleThenYesResetsAndOpensTheTitleScreenInOneBatch) {
  struct Case {
    bool demo;
    bool continuity;  // shown without backdrop fade or slide
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.demo);
    SetDemoMode(c.demo);
    game.resets.clear();
    game.titleFlags.clear();
    game.titleMenu = &NewTitleMenu;
    NDefaultPauseMenu* menu = PressPause();
    ASSERT_TRUE(menu);
    SelectNamed(menu, "Title");
    Send(MenuMsg_Accept);
    Top<NDefaultConfirmationMenu>()->Select(0);
    Mgr()->MessageTopMenu(MenuMsg_Accept, nullptr);
    EXPECT_EQ(game.resets, std::vector<bool>{true});
    EXPECT_EQ(game.titleFlags, std::vector<bool>{!c.demo});
    // Close of the question, close of everything, then the title: one batch.
    ASSERT_EQ(Mgr()->Queue.size(), 3u);
    EXPECT_EQ(Mgr()->Queue[1].Type, NMenuMgr::APIMsg_CloseAll);
    NGameMenu* title = Mgr()->Queue[2].Menu;
    ASSERT_TRUE(title);
    EXPECT_EQ(title->KeepBackdrop, c.continuity);
    EXPECT_EQ(title->KeepPosition, c.continuity);
    // Once the question has faded out, the title shown as if it had been
    // there all along takes the first press on the frame it shows.
    for (int frames = 0; frames < 100 && Mgr()->TopMenu() != title; ++frames) {
      clock += 0.02f;
      Mgr()->Update(clock);
    }
    EXPECT_EQ(Mgr()->TopMenu(), title);
    if (c.continuity) {
      EXPECT_TRUE(Mgr()->AcceptingInput());
    }
    Settle();
    EXPECT_EQ(Mgr()->TopMenu(), title);
    EXPECT_EQ(Depth(), 1);
    Mgr()->CloseAll(MenuNav_Back);
    Settle();
  }
}

// The menus read no input in the frame the pause key opens the pause menu:
// a press made after the pause key in that frame is held for it and acts
// once it is at rest, at any frame rate; one made before it was play's, and
// the pause key itself (Escape, also the menus' cancel) does not close it.
TEST_F(PauseMenuTest, APressAfterThePauseKeyInItsFrameActsOnThePauseMenu) {
  using trov_test::Taps;
  struct Case {
    const char* what;
    std::vector<trov_test::KeyEvent> events;
    int32_t selected;
  };
  const Case kCases[] = {
      {"Escape then Down", Taps({kEscape, kDown}), 1},
      {"Down then Escape", Taps({kDown, kEscape}), 0},
      {"Escape alone", Taps({kEscape}), 0},
  };
  for (float dt : {1.0f / 60, 0.3f}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dt) + " s a frame");
      ASSERT_FALSE(game.GamePaused());
      RunFrame(c.events, dt);
      RunFrames(1, dt);
      auto* menu = Top<NDefaultPauseMenu>();
      ASSERT_TRUE(menu);
      EXPECT_TRUE(Mgr()->AcceptingInput());
      EXPECT_EQ(menu->SelectedIndex, c.selected);
      Mgr()->CloseAll(MenuNav_Back);
      Settle();
    }
  }
}

}  // namespace pause_menu_test
