// The demo's idle timer and its prompt: the strict limits in play and under
// the pause menu, the freeze under other menus, the countdown of whole
// seconds that ends in one return to the title, Resume and Cancel, and the
// countdown text that is data, never a format.
#include "game/menus/DemoIdleMenu.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/menus/IdleComponent.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "tests/game/menus/GameMenuTestSupport.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

using namespace game_menu_test;

namespace {

// Steps of 1/64 s add up exactly, so a limit is reached on the step itself.
constexpr float kStep = 1.0f / 64;

class DemoIdleTest : public GameMenuTest {
 protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    Preset(nullptr, "DemoMode", true);
  }

  // One engine tick of the idle timer, then the menu manager's update.
  void Tick(IdleComponent& idle) {
    idle.Tick_CalcUpdate(kStep, 1);
    idle.Tick_CommitUpdate(kStep, 1);
    Mgr()->Update(clock += kStep);
  }
  // Whether the prompt is open or on its way.
  bool PromptAsked() {
    for (const NMenuMgr::APIMessage& m : Mgr()->Queue)
      if (dynamic_cast<DemoIdleMenu*>(m.Menu)) return true;
    for (NGameMenu* m : Mgr()->Stack)
      if (dynamic_cast<DemoIdleMenu*>(m)) return true;
    return false;
  }
  // One frame of the prompt: its two ticks, then the per-frame message.
  static void Frame(DemoIdleMenu& prompt, float dt) {
    prompt.Tick_CalcUpdate(dt, 1);
    prompt.Tick_CommitUpdate(dt, 1);
    prompt.Handle(MenuMsg_Frame, nullptr);
  }
  static std::string Label(const DemoIdleMenu& prompt) { return Text(prompt.CountdownLabel); }
  int QueuedTitles() {
    int n = 0;
    for (const NMenuMgr::APIMessage& m : Mgr()->Queue) n += dynamic_cast<VorlikTitleScreenMenu*>(m.Menu) != nullptr;
    return n;
  }
  int QueuedCloseAlls() {
    int n = 0;
    for (const NMenuMgr::APIMessage& m : Mgr()->Queue) n += m.Type == NMenuMgr::APIMsg_CloseAll;
    return n;
  }
};

TEST_F(DemoIdleTest, PromptOpensOnlyOnceTheLimitIsPassed) {
  const struct Case {
    const char* name;
    bool paused;
    int steps;  // of 1/64 s
    bool opens;
  } kCases[] = {
      {"45 s of play is not more than 45", false, 45 * 64, false},
      {"just past 45 s of play", false, 45 * 64 + 1, true},
      {"15 s paused is not more than 15", true, 15 * 64, false},
      {"just past 15 s paused", true, 15 * 64 + 1, true},
      {"15 s is nothing in play", false, 15 * 64 + 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mgr()->PrepareForShutdown();
    if (c.paused) Open(new NDefaultPauseMenu());
    ASSERT_EQ(vgame.GamePaused(), c.paused);
    IdleComponent idle;
    for (int i = 0; i < c.steps && !PromptAsked(); ++i) Tick(idle);
    EXPECT_EQ(PromptAsked(), c.opens);
    // Each opening starts the count again.
    if (c.opens) {
      EXPECT_FLOAT_EQ(idle.IdleTime, 0);
    }
  }
  Mgr()->PrepareForShutdown();
}

TEST_F(DemoIdleTest, WithoutDemoModeTheTimerCountsButNeverOpens) {
  Preset(nullptr, "DemoMode", false);
  IdleComponent idle;
  for (int i = 0; i < 50 * 64; ++i) Tick(idle);
  EXPECT_FALSE(PromptAsked());
  EXPECT_FLOAT_EQ(idle.IdleTime, 50);
}

TEST_F(DemoIdleTest, InputResetsAndMenusOtherThanPauseFreeze) {
  IdleComponent idle;
  for (int i = 0; i < 64; ++i) Tick(idle);
  EXPECT_FLOAT_EQ(idle.IdleTime, 1);
  // Any control above 0 resets it, and holding one keeps it there.
  Press({kReturn});
  Tick(idle);
  Tick(idle);
  EXPECT_FLOAT_EQ(idle.IdleTime, 0);
  Press({});

  const struct Case {
    const char* name;
    NGameMenu* (*make)();
    bool counts;
  } kCases[] = {
      {"the pause menu", [] { return static_cast<NGameMenu*>(new NDefaultPauseMenu()); }, true},
      {"the title screen", [] { return static_cast<NGameMenu*>(new VorlikTitleScreenMenu(false)); }, false},
      {"the prompt itself", [] { return static_cast<NGameMenu*>(new DemoIdleMenu(false, -1)); }, false},
      {"any other menu", [] { return new NGameMenu(); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mgr()->PrepareForShutdown();
    Open(c.make());
    idle.IdleTime = 2;
    idle.Tick_CalcUpdate(0.5f, 1);
    EXPECT_FLOAT_EQ(idle.IdleTime, c.counts ? 2.5f : 2.0f);
    // Ticks of the other phases are not the engine's.
    idle.Tick_CalcUpdate(0.5f, 2);
    EXPECT_FLOAT_EQ(idle.IdleTime, c.counts ? 2.5f : 2.0f);
  }
  Mgr()->PrepareForShutdown();
}

TEST_F(DemoIdleTest, CountdownShowsWholeSecondsDownToZeroThenReturnsToTheTitleOnce) {
  const struct Case {
    const char* name;
    bool noResume;
    float seconds;
    int first;
  } kCases[] = {
      {"no time given", false, -1.0f, 15},
      {"zero is no time", false, 0.0f, 15},
      {"the reset keys' prompt", true, 5.99f, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mgr()->PrepareForShutdown();
    Open(new DemoIdleMenu(c.noResume, c.seconds));
    auto* prompt = Top<DemoIdleMenu>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Buttons.size(), c.noResume ? 1u : 2u);

    std::vector<int> shown;
    int frames = 0;
    while (QueuedTitles() == 0 && frames < 20 * 64) {
      const float before = prompt->Countdown;
      Frame(*prompt, kStep);
      ++frames;
      if (QueuedTitles() > 0) {
        // The reset comes with the first frame at zero or below, not before.
        EXPECT_GT(before, 0);
        EXPECT_LE(prompt->Countdown, 0);
        break;
      }
      int n = -1;
      ASSERT_EQ(std::sscanf(Label(*prompt).c_str(), "Back to the title in %d", &n), 1) << Label(*prompt);
      if (shown.empty() || shown.back() != n) shown.push_back(n);
    }
    std::vector<int> expected;
    for (int n = c.first; n >= 0; --n) expected.push_back(n);
    EXPECT_EQ(shown, expected);
    // 15 is shown for its first 0.99 s only.
    if (c.first == 15) {
      EXPECT_EQ(frames, int(std::ceil(15.99f * 64)));
    }

    // The prompt fades out before the queue is applied; the ticks of that
    // time must not reset the game and open a title again.
    for (int i = 0; i < 16; ++i) Frame(*prompt, kStep);
    EXPECT_EQ(QueuedTitles(), 1);
    EXPECT_EQ(QueuedCloseAlls(), 1);
    Settle();
    ASSERT_EQ(Depth(), 1);
    EXPECT_NE(Top<VorlikTitleScreenMenu>(), nullptr);
  }
  Mgr()->PrepareForShutdown();
}

TEST_F(DemoIdleTest, ResumeAndCancelCloseEverythingUnlessThereIsNoResume) {
  const struct Case {
    const char* name;
    bool noResume;
    EMenuMessage message;
    bool closesAll;
  } kCases[] = {
      {"Resume", false, MenuMsg_Accept, true},
      {"Cancel", false, MenuMsg_Cancel, true},
      {"Cancel without Resume", true, MenuMsg_Cancel, false},
      {"Accept without Resume", true, MenuMsg_Accept, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mgr()->PrepareForShutdown();
    Open(new NDefaultPauseMenu());
    Open(new DemoIdleMenu(c.noResume, -1));
    ASSERT_EQ(Depth(), 2);
    if (!c.noResume) Top<DemoIdleMenu>()->Select(0);
    Send(c.message);
    // Play goes on: the pause menu beneath goes too.
    EXPECT_EQ(Depth(), c.closesAll ? 0 : 2);
  }
  Mgr()->PrepareForShutdown();
}

// Both players carry the timer: the "Idle" tag makes it while the game's
// menus are registered, and nothing once they are withdrawn.
TEST_F(DemoIdleTest, ThePlayersIdleTagMakesTheTimerWhileTheMenusAreRegistered) {
  for (const char* file : {"VK_Arlo.ndd", "VK_Arlo Overworld.ndd"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(NDefMgr::GetInstance()->GetDefMapRef(H(file)).GetChildByName(H("Idle")).Null);
  }
  {
    NEntity entity;
    NDefinedComponent* made = VorlikCreationCallbacks::ExtendedCreation(&entity, H("Idle"));
    ASSERT_NE(dynamic_cast<IdleComponent*>(made), nullptr);
    EXPECT_EQ(made->Owner, &entity);
  }
  vorlik_menus::Unregister();
  NEntity entity;
  EXPECT_EQ(VorlikCreationCallbacks::ExtendedCreation(&entity, H("Idle")), nullptr);
  vorlik_menus::Register();
}

// In demo mode R pressed with left Control held opens the idle prompt over
// play, so play's steps read the keys as they stood at that press.
TEST_F(DemoIdleTest, ControlRInDemoModeIsAPressThatOpensOverPlay) {
  constexpr int kR = SDL_SCANCODE_R;
  auto withControl = [](int scancode) {
    SDL_Event e = trov_test::MakeKeyEvent({scancode, true});
    e.key.keysym.mod = KMOD_LCTRL;
    return e;
  };
  struct Case {
    const char* what;
    bool demo;
    bool control;
    int expected;
  };
  const Case kCases[] = {
      {"Down, then R with Control", true, true, 2},
      {"R alone", true, false, 0},
      {"not in demo mode", false, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Preset(nullptr, "DemoMode", c.demo);
    PollKeys({}, 0.3f);
    trov_test::PushKeyEvents(trov_test::Taps({kDown}), false);
    SDL_Event r = c.control ? withControl(kR) : trov_test::MakeKeyEvent({kR, true});
    SDL_PushEvent(&r);
    PollKeys({{kR, false}}, 0.3f);
    EXPECT_EQ(vgame.FirstPressOpeningOverPlay(), c.expected);
  }
}

// The countdown text is shipped data: a '%' in it other than "%d" is shown
// as it is, never read as a format.
TEST_F(DemoIdleTest, CountdownTextIsReplacedNotFormatted) {
  trov_test::TempUserFolder folder;
  {
    std::ofstream strings(folder.root() + "/VorlikMenus.txt");
    strings << "[DemoIdleMenu]\nPrompt = Go on\nCountdown = 100%% of %s in %d (%d)\n";
  }
  // This folder is asked before the data build's.
  NStreamMgr* streams = NStreamMgr::GetInstance();
  streams->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  streams->AddSourceFolder(folder.root().c_str());
  streams->AddSourceFolder(trov_test::RuntimeDir().c_str());
  NLocMgr::DestroyInstance();
  NLocMgr* loc = NLocMgr::GetInstance();
  loc->AddStringFile("VorlikMenus.txt");
  loc->SetDefaultPath("", false);

  DemoIdleMenu prompt(false, 7.5f);
  EXPECT_EQ(Text(prompt.CountdownLabel), "100%% of %s in 7 (7)");
  EXPECT_EQ(Text(prompt.Buttons[0]), "Go on");
  Frame(prompt, 1.0f);
  EXPECT_EQ(Text(prompt.CountdownLabel), "100%% of %s in 6 (6)");
  streams->RemoveSourceFolder((folder.root() + "/").c_str());
  // The next test reads the shipped strings again.
  NLocMgr::DestroyInstance();
}

}  // namespace
