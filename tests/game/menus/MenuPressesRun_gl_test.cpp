// Presses made while a menu opens, in the running game at a low frame rate:
// every frame lasts 0.3 s on the test's clock (a fade takes one frame), and
// each press is a tap SDL queues between two frames. A press made after the
// one that opens a menu acts on the new menu, whether it falls in the same
// frame or in the next; the title's Exit and the pause menu's Title, pressed
// twice, show their question and wait. Shut-down takes the process's engine
// state down, so this runs in an executable of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/core/NTimer.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CharSelMenu.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "tests/game/RunGame.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/TempUserFolder.h"

namespace {

constexpr uint64_t kTicksPerFrame = 300;  // 0.3 s at 1000 ticks a second
uint64_t gTicks = 0;
uint64_t Counter() { return gTicks; }
uint64_t Frequency() { return 1000; }

NHashedString H(const char* text) { return NHashedString(text); }

// What each step found, checked once the program has ended: the menu on
// top at rest and its selection, or "none".
struct Seen {
  std::string menu = "none";
  int selected = -1;
};
std::vector<std::pair<std::string, Seen>> gSeen;
std::string gFailure;

std::string MenuName(NGameMenu* menu) {
  if (!menu) return "none";
  if (dynamic_cast<NDefaultConfirmationMenu*>(menu)) return "question";
  if (dynamic_cast<NDefaultOptionsMenu*>(menu)) return "options";
  if (dynamic_cast<NDefaultPauseMenu*>(menu)) return "pause";
  if (dynamic_cast<VorlikTitleScreenMenu*>(menu)) return "title";
  if (dynamic_cast<CharSelMenu*>(menu)) return "characters";
  return "other";
}

using Frame = std::vector<trov_test::KeyEvent>;
const int kReturn = SDL_SCANCODE_RETURN, kDown = SDL_SCANCODE_DOWN, kEscape = SDL_SCANCODE_ESCAPE;

// One step: the button to select by hand (none: leave the selection), the
// taps before each frame from then on, and what shows once the menus are at
// rest; then the taps that go back.
struct Step {
  const char* what;
  const char* select;
  std::vector<Frame> frames;
  std::vector<Frame> back;
};

class PressesGame : public game_test::DataBuildGame {
 public:
  void preinit() override {
    DataBuildGame::preinit();
    game_test::UseSmallFlatWindow();
    NConfigFile::GetInstance()->Access(gNullStr, H("DevMode")) = true;
  }
  // Straight to the title, as the intro's end opens it.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    throttlingReleased = true;
    gTicks += kTicksPerFrame;
    DataBuildGame::update_engine();
    ++frame;
    if (frame == 2) {
      PostIntro();
      NMenuMgr::GetInstance()->OpenMenu(GetTitleScreenMenu(false), MenuNav_Forward);
    }
    Script();
    if (frame > 3000 && gFailure.empty()) gFailure = "the script stopped at stage " + std::to_string(stage);
    if (!gFailure.empty() || stage == kDone) game_test::CloseGameWindow(*this);
  }

 private:
  static constexpr int kDone = 100;

  static void Tap(const Frame& events) { trov_test::PushKeyEvents(events, false); }

  // The top menu at rest, after the frame that sends what it held.
  bool Settled() {
    NMenuMgr* menus = NMenuMgr::GetInstance();
    auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu());
    const bool rest = menus->Queue.empty() && menus->AcceptingInput() && (!title || title->CanAcceptInput());
    restFrames = rest ? restFrames + 1 : 0;
    return restFrames > 3;
  }

  void Select(const char* name) {
    NGameMenu* top = NMenuMgr::GetInstance()->TopMenu();
    for (unsigned i = 0; top && i < top->Buttons.size(); ++i)
      if (top->Buttons[i]->Name == H(name)) top->Select(int32_t(i));
  }

  // Runs the steps of one screen in turn; true once all have gone back.
  bool RunSteps(const std::vector<Step>& steps) {
    if (stepIndex >= steps.size()) return true;
    const Step& step = steps[stepIndex];
    if (tapIndex == 0 && !waiting) {
      if (!Settled()) return false;
      if (step.select) Select(step.select);
    }
    if (tapIndex < step.frames.size()) {
      Tap(step.frames[tapIndex++]);
      waiting = true;
      restFrames = 0;
      return false;
    }
    if (waiting) {
      if (!Settled()) return false;
      NGameMenu* top = NMenuMgr::GetInstance()->TopMenu();
      gSeen.push_back({step.what, Seen{MenuName(top), top ? top->SelectedIndex : -1}});
      waiting = false;
    }
    if (backIndex < step.back.size()) {
      Tap(step.back[backIndex++]);
      restFrames = 0;
      return false;
    }
    ++stepIndex;
    tapIndex = backIndex = 0;
    return false;
  }

  void Script() {
    using trov_test::Taps;
    NMenuMgr* menus = NMenuMgr::GetInstance();
    auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu());
    // Title and pause menu alike: "Return, then Down", in one frame or the
    // next, and a double Return whose second press falls while the question
    // fades in.
    static const std::vector<Step> kTitle = {
        {"title: Options, Return then Down in one frame",
         "Options",
         {Taps({kReturn, kDown})},
         {Taps({kEscape})}},
        {"title: Options, Return, Down in the next frame",
         "Options",
         {Taps({kReturn}), Taps({kDown})},
         {Taps({kEscape})}},
        {"title: Exit, Return twice in one frame", "Exit", {Taps({kReturn, kReturn})}, {Taps({kEscape})}},
        {"title: Exit, Return, Return two frames on",
         "Exit",
         {Taps({kReturn}), {}, Taps({kReturn})},
         {Taps({kEscape})}},
    };
    static const std::vector<Step> kPause = {
        {"play: Escape then Down in one frame", nullptr, {Taps({kEscape, kDown})}, {}},
        {"pause: Options, Return, Down in the next frame",
         "Options",
         {Taps({kReturn}), Taps({kDown})},
         {Taps({kEscape})}},
        {"pause: Title, Return, Return two frames on",
         "Title",
         {Taps({kReturn}), {}, Taps({kReturn})},
         {Taps({kEscape})}},
    };
    switch (stage) {
      case 0:  // press start, once the palette has opened
        if (title && title->PressStartMode && title->CanAcceptInput() && menus->AcceptingInput()) {
          Tap(Taps({kReturn}));
          stage = 1;
        }
        break;
      case 1:  // the main menu
        if (title && !title->PressStartMode) stage = 2;
        break;
      case 2:
        if (RunSteps(kTitle)) {
          stepIndex = 0;
          stage = 3;
        }
        break;
      case 3:  // Debug: with no game in progress and one campaign, the characters
        if (title && title->PressStartMode) {
          // A step that went astray left the main menu.
          if (title->CanAcceptInput()) menus->MessageTopMenu(MenuMsg_Accept, nullptr);
        } else if (title && Settled()) {
          Select("Debug");
          menus->MessageTopMenu(MenuMsg_Accept, nullptr);
          stage = 4;
        }
        break;
      case 4:
        if (dynamic_cast<CharSelMenu*>(menus->TopMenu()) && Settled()) {
          menus->MessageTopMenu(MenuMsg_Accept, nullptr);
          playFrame = frame;
          stage = 5;
        }
        break;
      case 5:  // play, once the menus have gone and a few frames were drawn
        if (menus->Empty() && PlayerEntity && frame > playFrame + 12) stage = 6;
        break;
      case 6:
        if (RunSteps(kPause)) stage = kDone;
        break;
      default:
        break;
    }
  }

  int frame = 0;
  int stage = 0;
  int playFrame = 0;
  int restFrames = 0;
  size_t stepIndex = 0, tapIndex = 0, backIndex = 0;
  bool waiting = false;
};

TEST(MenuPressesRun, APressAfterTheOneThatOpensAMenuActsOnItAndAQuestionWaits) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  NTimer::SetClock(&Counter, &Frequency);
  ASSERT_EQ(game_test::RunGameProgram(new PressesGame), 0);
  NTimer::SetClock(nullptr, nullptr);
  struct Expected {
    const char* menu;
    int selected;
  };
  // The options' and pause menu's second row; the question's No.
  const Expected kExpected[] = {{"options", 1}, {"options", 1}, {"question", 1}, {"question", 1},
                                {"pause", 1},   {"options", 1}, {"question", 1}};
  for (size_t i = 0; i < gSeen.size() && i < std::size(kExpected); ++i) {
    SCOPED_TRACE(gSeen[i].first);
    EXPECT_EQ(gSeen[i].second.menu, kExpected[i].menu);
    EXPECT_EQ(gSeen[i].second.selected, kExpected[i].selected);
  }
  EXPECT_EQ(gFailure, "");
  EXPECT_EQ(gSeen.size(), std::size(kExpected));
}

}  // namespace
