// The start-up notice's skip in the running program at a low frame rate:
// every frame lasts 0.18 s on the test's clock, and each press of Return is
// a tap that SDL queues as key down and key up between two frames, so its
// key state never shows it, as with a quick press on a slow machine. The
// first tap after 3 s shows the prompt; one 4.5 s later, after the prompt
// has gone, shows it again; one 3 s after that ends the notice. Shut-down
// takes the process's engine singletons down, so this runs in an
// executable of its own.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/app/NAppServices.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NSubroutineMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/sequences/PublicTestIntroSplash.h"
#include "tests/game/RunGame.h"
#include "tests/support/TempUserFolder.h"

namespace {

constexpr uint64_t kTicksPerFrame = 180;  // 0.18 s at 1000 ticks a second

// What the notice did after each tap, checked once the program has ended.
struct Seen {
  bool promptAfterFirst = false;
  bool promptGoneBeforeSecond = false;
  bool promptAfterSecond = false;
  bool runningAfterSecond = false;
  bool endedAfterThird = false;
  std::string failure;
} gSeen;

class SlowFrameGame : public game_test::SteppedGame {
 public:
  SlowFrameGame() : SteppedGame(kTicksPerFrame) {}

  void update_engine() override {
    SteppedGame::update_engine();
    Script();
  }

 private:
  static PublicTestIntroSplash* Notice() {
    return static_cast<PublicTestIntroSplash*>(
        NSubroutineMgr::GetInstance()->GetSubroutine(NHashedString("Intro Splash Cinematic (PUBLIC_TEST_BUILD)")));
  }

  // Down and up queued together: the next frame's pump takes both before
  // its poll.
  static void Tap() {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
      SDL_Event e;
      SDL_zero(e);
      e.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = SDL_SCANCODE_RETURN;
      e.key.keysym.sym = SDLK_RETURN;
      SDL_PushEvent(&e);
    }
  }

  void Script() {
    PublicTestIntroSplash* notice = Notice();
    // The frame after a tap shows what it did.
    switch (phase) {
      case 0:
        if (notice && notice->Elapsed > 3.3f) {
          Tap();
          tappedAt = notice->Elapsed;
          phase = 1;
        }
        break;
      case 1:
        gSeen.promptAfterFirst = notice && notice->SkipPromptTimer > 0.0f;
        phase = 2;
        break;
      case 2:
        if (notice && notice->Elapsed >= tappedAt + 4.5f) {
          gSeen.promptGoneBeforeSecond = notice->SkipPromptTimer <= 0.0f;
          Tap();
          tappedAt = notice->Elapsed;
          phase = 3;
        }
        break;
      case 3:
        gSeen.promptAfterSecond = notice && notice->SkipPromptTimer > 0.0f;
        gSeen.runningAfterSecond = notice != nullptr;
        phase = 4;
        break;
      case 4:
        if (notice && notice->Elapsed >= tappedAt + 3.0f) {
          Tap();
          phase = 5;
        }
        break;
      case 5:
        gSeen.endedAfterThird = Notice() == nullptr;
        phase = 6;
        break;
      default:
        if (++waitFrames > 3) Close();
        break;
    }
    if (Frame > 200 && phase < 6) {
      gSeen.failure = "the script stopped in phase " + std::to_string(phase);
      phase = 6;
      Close();
    }
  }

  void Close() { game_test::CloseGameWindow(*this); }

  int phase = 0, waitFrames = 0;
  float tappedAt = 0.0f;
};

TEST(NoticeSkipRun, TapsBetweenSlowFramesShowThePromptAndEndTheNoticeInsideItsWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  NEngineServices::InstallAll();
  VorlikGameFactories::NewTitleScreenMenu = NAppServices::NewTitleScreenMenu;
  NTimer::SetClock(&game_test::SteppedClock::Counter, &game_test::SteppedClock::Frequency);
  ASSERT_EQ(game_test::RunGameProgram(new SlowFrameGame), 0);
  NTimer::SetClock(nullptr, nullptr);
  ASSERT_EQ(gSeen.failure, "");
  EXPECT_TRUE(gSeen.promptAfterFirst);
  EXPECT_TRUE(gSeen.promptGoneBeforeSecond);
  EXPECT_TRUE(gSeen.promptAfterSecond);
  EXPECT_TRUE(gSeen.runningAfterSecond);
  EXPECT_TRUE(gSeen.endedAfterThird);
}

}  // namespace
