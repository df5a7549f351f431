// The start-up chain of the running program in a real window: the notice,
// two presses, the intro's first picture with its caption half typed, a
// press, then the title screen. Three pictures are read back. The frame
// clock is the test's: every frame lasts 0.25 s. Presses of Accept are
// injected at the controls the skip rule reads. Shut-down takes the
// process's engine singletons down, so this runs in an executable of its own.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NTimer.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/renderer/NImage.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/sequences/PublicTestIntroSplash.h"
#include "game/sequences/VorlikIntroSequence.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"

namespace {

constexpr uint64_t kTicksPerFrame = 250;  // 0.25 s at 1000 ticks a second

using Shot = game_test::WindowShot;

bool White(const Shot& s, int x, int y) { return s.R(x, y) > 200 && s.G(x, y) > 200 && s.B(x, y) > 200; }

// Share of near-white pixels in a box given in fractions of the picture.
double WhiteShare(const Shot& s, double x0, double y0, double x1, double y1) {
  int white = 0, all = 0;
  for (int y = int(y0 * s.height); y < int(y1 * s.height); ++y)
    for (int x = int(x0 * s.width); x < int(x1 * s.width); ++x, ++all) white += White(s, x, y);
  return all ? double(white) / all : 0.0;
}

// Mean of each channel over a box.
void Mean(const Shot& s, double x0, double y0, double x1, double y1, double& r, double& g, double& b) {
  r = g = b = 0;
  int all = 0;
  for (int y = int(y0 * s.height); y < int(y1 * s.height); ++y)
    for (int x = int(x0 * s.width); x < int(x1 * s.width); ++x, ++all) {
      r += s.R(x, y);
      g += s.G(x, y);
      b += s.B(x, y);
    }
  if (all) r /= all, g /= all, b /= all;
}

std::map<std::string, Shot> gShots;


// Facts gathered while the program runs, checked once it has ended.
struct Seen {
  int typed = -1, captionLength = -1;
  bool introTextureWhileRunning = false, introTextureAfter = true;
  bool titleIsTitle = false;
  std::string failure;
} gSeen;

// The program's controls, with Accept in "Menus" pressed on chosen frames.
class PressingControls : public NControlInterface {
 public:
  NControlInterface* real = nullptr;
  bool press = false;
  bool IsDownEdge(NHashedString group, NHashedString control, float threshold) override {
    if (press && group == NHashedString("Menus") && control == NHashedString("Accept")) return true;
    return real && real->IsDownEdge(group, control, threshold);
  }
  bool IsKeyDown(int scancode) override { return real && real->IsKeyDown(scancode); }
  NString GetControlString(NHashedString group, NHashedString control) override {
    return real ? real->GetControlString(group, control) : NString();
  }
} gControls;

class StartupGame : public game_test::SteppedGame {
 public:
  StartupGame() : SteppedGame(kTicksPerFrame) {}
  void preinit() override {
    SteppedGame::preinit();
    NConfigFile::GetInstance()->Access(NHashedString("Video"), NHashedString("DelayPresentation")) = true;
  }

  void update_engine() override {
    if (NControlInterface::Instance != &gControls) {
      gControls.real = NControlInterface::Instance;
      NControlInterface::Instance = &gControls;
    }
    SteppedGame::update_engine();
    Script();
  }

  void deinit() override {
    if (NControlInterface::Instance == &gControls) NControlInterface::Instance = gControls.real;
    SteppedGame::deinit();
  }

  void postrender() override {
    if (pendingShot) {
      Capture(pendingShot);
      pendingShot = nullptr;
    }
    VorlikGame::postrender();
  }

 private:
  static NSubroutine* Running(const char* name) {
    return NSubroutineMgr::GetInstance()->GetSubroutine(NHashedString(name));
  }

  // Down for one frame, then up for one, so presses stay apart.
  void Press() { queued.insert(queued.end(), {true, false}); }

  void Script() {
    gControls.press = false;
    if (!queued.empty()) {
      gControls.press = queued.front();
      queued.erase(queued.begin());
    }
    auto* notice = static_cast<PublicTestIntroSplash*>(Running("Intro Splash Cinematic (PUBLIC_TEST_BUILD)"));
    auto* intro = static_cast<VorlikIntroSequence*>(Running("Vorlik Intro Sequence"));
    switch (phase) {
      case 0:  // the notice, settled on its scale, then two presses
        if (notice && notice->fit.settled && notice->Elapsed > 1.0f && !noticeShot) {
          pendingShot = "notice";
          noticeShot = true;
        }
        if (notice && notice->Elapsed > 3.3f && queued.empty() && presses < 2) {
          Press();
          ++presses;
        }
        if (!notice && presses == 2) phase = 1;
        break;
      case 1:  // the first scene's caption half typed
        if (!intro) break;
        gSeen.introTextureWhileRunning = NTexMgr::GetInstance()->textures.exists(NHashedString("Texture_Intro"));
        if (intro->scenes.size() > 0) {
          const NString& caption = intro->scenes[0].caption;
          const float half = VorlikIntroSequence::kLeadIn + 0.5f * float(caption.perceivedLength) / 32.0f;
          if (intro->Elapsed >= half) {
            const VorlikIntroSequence::Showing s = VorlikIntroSequence::FindScene(intro->scenes, intro->Elapsed);
            gSeen.typed = VorlikIntroSequence::TypedChars(s.local, caption.perceivedLength);
            gSeen.captionLength = caption.perceivedLength;
            pendingShot = "intro";
            Press();
            phase = 2;
          }
        }
        break;
      case 2:  // the intro ends on the press; the title opens
        if (intro) break;
        if (waitFrames++ == 0)
          gSeen.introTextureAfter = NTexMgr::GetInstance()->textures.exists(NHashedString("Texture_Intro"));
        if (waitFrames == 6) {
          NGameMenu* top = NMenuMgr::Instance ? NMenuMgr::Instance->TopMenu() : nullptr;
          gSeen.titleIsTitle = top && top->IsTitleScreenMenu();
          pendingShot = "title";
          phase = 3;
        }
        break;
      default:
        if (++waitFrames > 8) Close();
        break;
    }
    if (Frame > 150 && phase < 3) {
      gSeen.failure = "the chain stopped in phase " + std::to_string(phase);
      phase = 3;
      Close();
    }
  }

  void Close() { game_test::CloseGameWindow(*this); }

  void Capture(const char* name) {
    Shot shot = Shot::Read(windowWidth, windowHeight);
    shot.Save("TROV_STARTUP_SCREENSHOT_DIR", "startup_", name);
    gShots[name] = std::move(shot);
  }

  int phase = 0, presses = 0, waitFrames = 0;
  bool noticeShot = false;
  const char* pendingShot = nullptr;
  std::vector<bool> queued;
};

TEST(StartupRun, NoticeThenIntroWithATypedCaptionThenTitle) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  // The title screen is the engine's until the game has its own; the menus'
  // services name it.
  NEngineServices::InstallAll();
  VorlikGameFactories::NewTitleScreenMenu = NAppServices::NewTitleScreenMenu;
  NTimer::SetClock(&game_test::SteppedClock::Counter, &game_test::SteppedClock::Frequency);
  ASSERT_EQ(game_test::RunGameProgram(new StartupGame), 0);
  NTimer::SetClock(nullptr, nullptr);
  ASSERT_EQ(gSeen.failure, "");
  for (const char* name : {"notice", "intro", "title"}) ASSERT_EQ(gShots.count(name), 1u) << name;

  // The notice: white text from the top-left margin; nothing in the margin.
  const Shot& notice = gShots["notice"];
  EXPECT_GT(WhiteShare(notice, 0.05, 0.05, 0.6, 0.4), 0.02);
  EXPECT_LT(WhiteShare(notice, 0.0, 0.0, 1.0, 0.02), 0.001);

  // The intro: the village picture lit above (its hues are the CRT
  // chain's), the caption part-typed in near-white below it.
  const Shot& intro = gShots["intro"];
  double r, g, b;
  Mean(intro, 0.3, 0.25, 0.7, 0.35, r, g, b);
  const double introLight = r + g + b;
  EXPECT_GT(introLight, 60) << r << " " << g << " " << b;
  EXPECT_GT(WhiteShare(intro, 0.0, 0.6, 1.0, 0.98), 0.002);
  EXPECT_GT(gSeen.typed, 0);
  EXPECT_LT(gSeen.typed, gSeen.captionLength);
  EXPECT_TRUE(gSeen.introTextureWhileRunning);

  // The title: the intro's picture gone, the engine's title menu on top.
  const Shot& title = gShots["title"];
  Mean(title, 0.3, 0.25, 0.7, 0.35, r, g, b);
  EXPECT_LT(r + g + b, introLight / 2) << r << " " << g << " " << b;
  EXPECT_TRUE(gSeen.titleIsTitle);
  // The intro's picture lives in its texture only while the intro runs.
  EXPECT_FALSE(gSeen.introTextureAfter);
}

}  // namespace
