// Presses made while a menu opens, in the running game at a low frame rate:
// every frame lasts 0.3 s on the test's clock (a fade takes one frame), and
// each press is a tap SDL queues between two frames. A press made after the
// one that opens a menu acts on the new menu, whether it falls in the same
// frame or in the next: the title's main menu after press start, the slot
// screen after Play, the options and the pause menu. A key pressed twice in
// a frame acts twice, in its place among the others. The title's Exit, the
// pause menu's Title and the slot screen's delete, pressed twice, show their
// question and wait. Shut-down takes the process's engine state down, so
// this runs in an executable of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CharSelMenu.h"
#include "game/menus/ThreeSlot.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "tests/game/RunGame.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/TempUserFolder.h"

namespace {

constexpr uint64_t kTicksPerFrame = 300;  // 0.3 s at 1000 ticks a second

NHashedString H(const char* text) { return NHashedString(text); }

// What each step found, checked once the program has ended: the menu on
// top at rest and its selection, the slot screen and its selected slot, or
// "none".
struct Seen {
  std::string menu = "none";
  int selected = -1;
};
std::vector<std::pair<std::string, Seen>> gSeen;
std::string gFailure;
// The second slot still held its game when the steps were done.
bool gSlotKept = false;

std::string MenuName(NGameMenu* menu) {
  if (!menu) return "none";
  if (dynamic_cast<NDefaultConfirmationMenu*>(menu)) return "question";
  if (dynamic_cast<NDefaultOptionsMenu*>(menu)) return "options";
  if (dynamic_cast<NDefaultPauseMenu*>(menu)) return "pause";
  if (auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menu))
    return title->PressStartMode ? "press start" : "title";
  if (dynamic_cast<CharSelMenu*>(menu)) return "characters";
  return "other";
}

using KeyFrame = std::vector<trov_test::KeyEvent>;
const int kReturn = SDL_SCANCODE_RETURN, kDown = SDL_SCANCODE_DOWN, kUp = SDL_SCANCODE_UP,
          kEscape = SDL_SCANCODE_ESCAPE, kAltWeapon = SDL_SCANCODE_C;

ThreeSlot* SlotScreen() {
  return dynamic_cast<ThreeSlot*>(NSubroutineMgr::GetInstance()->GetSubroutine(NHashedString("Three Slot")));
}

// One step: the button to select by hand (none: leave the selection), the
// taps before each frame from then on, and what shows once the menus are at
// rest; then the taps that go back, and for the slot screen, which no key
// leaves without starting play, whether to end it for the title's main menu.
// A step made while the title opens starts as soon as it shows.
struct Step {
  const char* what;
  const char* select;
  std::vector<KeyFrame> frames;
  std::vector<KeyFrame> back;
  bool leaveSlots = false;
  bool whileOpening = false;
};

class PressesGame : public game_test::TitleFirstGame {
 public:
  PressesGame() : TitleFirstGame(kTicksPerFrame) {}
  void preinit() override {
    TitleFirstGame::preinit();
    game_test::UseSmallFlatWindow();
    NConfigFile::GetInstance()->Access(gNullStr, H("DevMode")) = true;
  }
  void init() override {
    TitleFirstGame::init();
    // The second slot holds a game, so the slot screen offers its delete.
    NSerialDataPackage player;
    NDefFileNode lives;
    lives.Name = H("Lives");
    player.node.AddChild(lives);
    NSerialResource* saves = NSerialResource::GetInstance();
    saves->SetSerialData(ThreeSlot::kPlayerGUID, player, H("checkpoint_death"));
    saves->SetSerialData(ThreeSlot::kPlayerGUID, player, H("checkpoint_gameover"));
    const NPlayerProfile profile = ThreeSlot::SlotProfile(1);
    if (!saves->Save(profile, saves->GetSavedGame(profile, H("defaultsave"))))
      gFailure = "the slot was not saved";
    saves->ClearMemory();
  }
  void update_engine() override {
    TitleFirstGame::update_engine();
    Script();
    if (Frame > 3000 && gFailure.empty()) gFailure = "the script stopped at stage " + std::to_string(stage);
    if (stage == kDone) {
      NHashedString gameOverSet, deathSet;
      gSlotKept = GetBothSaves(ThreeSlot::SlotProfile(1), gameOverSet, deathSet);
    }
    if (!gFailure.empty() || stage == kDone) game_test::CloseGameWindow(*this);
  }

 private:
  static constexpr int kDone = 100;

  static void Tap(const KeyFrame& events) { trov_test::PushKeyEvents(events, false); }

  // The top menu at rest, or the slot screen past its fade-in with the
  // menus gone, after the frame that sends what it held.
  bool Settled() {
    NMenuMgr* menus = NMenuMgr::GetInstance();
    auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu());
    const ThreeSlot* slots = SlotScreen();
    const bool rest =
        menus->Queue.empty() && (slots ? menus->Empty() && slots->Elapsed > slots->FadeInEnd
                                       : menus->AcceptingInput() && (!title || title->CanAcceptInput()));
    restFrames = rest ? restFrames + 1 : 0;
    return restFrames > 3;
  }

  // The title shows, its palette still opening.
  static bool Showing() {
    NMenuMgr* menus = NMenuMgr::GetInstance();
    auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menus->TopMenu());
    return title && menus->Queue.empty() && menus->AcceptingInput() && title->PressStartFade > 0.5f;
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
      if (step.whileOpening ? !Showing() : !Settled()) return false;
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
      const ThreeSlot* slots = SlotScreen();
      if (slots && !top) {
        const char* state = slots->Chosen ? "slot chosen" : slots->Confirming ? "slot question" : "slots";
        gSeen.push_back({step.what, Seen{state, slots->Selection}});
      } else
        gSeen.push_back({step.what, Seen{MenuName(top), top ? top->SelectedIndex : -1}});
      waiting = false;
    }
    if (backIndex < step.back.size()) {
      Tap(step.back[backIndex++]);
      restFrames = 0;
      return false;
    }
    if (step.leaveSlots && SlotScreen()) {
      if (!Settled()) return false;
      NSubroutineMgr::GetInstance()->FinishSubroutine(H("Three Slot"));
      NMenuMgr::GetInstance()->OpenMenu(GetTitleScreenMenu(true), MenuNav_Forward);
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
    // The palette opens for a while after the title shows, and the main
    // menu slides in for a while after press start.
    static const std::vector<Step> kPressStart = {
        {"press start while the palette opens: Return, Down in the next frame",
         nullptr,
         {Taps({kReturn}), Taps({kDown})},
         {Taps({kEscape})},
         false,
         true},
        {"press start: Return then Down in one frame", nullptr, {Taps({kReturn, kDown})}, {Taps({kEscape})}},
        {"press start: Return, Down and Escape in the next frame",
         nullptr,
         {Taps({kReturn}), Taps({kDown, kEscape})},
         {}},
        {"press start: Return, Down in the next frame", nullptr, {Taps({kReturn}), Taps({kDown})}, {}},
    };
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
        // The second slot, which holds a game: its delete asks first.
        {"title: Play, Return then Down in one frame", "PlayGame", {Taps({kReturn, kDown})}, {}},
        {"slots: AltWeapon then Return in one frame",
         nullptr,
         {Taps({kAltWeapon, kReturn})},
         {Taps({kEscape})}},
        // From the second slot: up, down twice, then the delete, which
        // asks nothing of the third slot, empty; Up goes back.
        {"slots: Up, Down, Down and AltWeapon in one frame",
         nullptr,
         {Taps({kUp, kDown, kDown, kAltWeapon})},
         {Taps({kUp})}},
        {"slots: AltWeapon, Return in the next frame",
         nullptr,
         {Taps({kAltWeapon}), Taps({kReturn})},
         {Taps({kEscape})},
         true},
        {"title: Play, Return, Down in the next frame",
         "PlayGame",
         {Taps({kReturn}), Taps({kDown})},
         {},
         true},
    };
    static const std::vector<Step> kPause = {
        {"play: Escape then Down in one frame", nullptr, {Taps({kEscape, kDown})}, {}},
        // A key pressed twice in a frame moves twice, before the Return
        // that follows it; Escape, Escape then go back to play.
        {"pause: Down, Down and Return in one frame",
         "Resume",
         {Taps({kDown, kDown, kReturn})},
         {Taps({kEscape}), Taps({kEscape})}},
        {"play: Escape, Down, Down and Return in one frame",
         nullptr,
         {Taps({kEscape, kDown, kDown, kReturn})},
         {Taps({kEscape})}},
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
        if (RunSteps(kPressStart)) {
          stepIndex = 0;
          stage = 2;
        }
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
          playFrame = Frame;
          stage = 5;
        }
        break;
      case 5:  // play, once the menus have gone and a few frames were drawn
        if (menus->Empty() && PlayerEntity && Frame > playFrame + 12) stage = 6;
        break;
      case 6:
        if (RunSteps(kPause)) stage = kDone;
        break;
      default:
        break;
    }
  }

  int stage = 0;
  int playFrame = 0;
  int restFrames = 0;
  size_t stepIndex = 0, tapIndex = 0, backIndex = 0;
  bool waiting = false;
};

TEST(MenuPressesRun, APressAfterTheOneThatOpensAMenuActsOnItAndAQuestionWaits) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  NTimer::SetClock(&game_test::SteppedClock::Counter, &game_test::SteppedClock::Frequency);
  ASSERT_EQ(game_test::RunGameProgram(new PressesGame), 0);
  NTimer::SetClock(nullptr, nullptr);
  struct Expected {
    const char* menu;
    int selected;
  };
  // The title's, options' and pause menu's second row; the press-start
  // face a Cancel went back to; the second slot, and the third; the
  // question's No.
  const Expected kExpected[] = {{"title", 1},   {"title", 1},         {"press start", 0},   {"title", 1},
                                {"options", 1}, {"options", 1},       {"question", 1},      {"question", 1},
                                {"slots", 1},   {"slot question", 1}, {"slots", 2},         {"slot question", 1},
                                {"slots", 1},   {"pause", 1},         {"question", 1},      {"question", 1},
                                {"options", 1}, {"question", 1}};
  for (size_t i = 0; i < gSeen.size() && i < std::size(kExpected); ++i) {
    SCOPED_TRACE(gSeen[i].first);
    EXPECT_EQ(gSeen[i].second.menu, kExpected[i].menu);
    EXPECT_EQ(gSeen[i].second.selected, kExpected[i].selected);
  }
  EXPECT_EQ(gFailure, "");
  EXPECT_EQ(gSeen.size(), std::size(kExpected));
  // The question was never answered: the second slot keeps its game.
  EXPECT_TRUE(gSlotKept);
}

}  // namespace
