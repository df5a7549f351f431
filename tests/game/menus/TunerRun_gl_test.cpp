// The tuner in the running game: the CRT reference card on screen, the
// Color page opened over it, and the scanline strength lowered with the
// arrow keys as a player would, key press by key press. The scanlines'
// contrast is read back from the window before and after. Shut-down takes
// the process's engine singletons down, so this runs in an executable of
// its own.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CRTTunerMenu.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using Shot = game_test::WindowShot;

std::map<std::string, Shot> gShots;
float gScanOpacityAfter = -1;
int gPresses = 0;

constexpr int kPresses = 30;
constexpr int kOpenPage = 9, kBefore = 30, kFirstKey = 32;
constexpr int kAfter = kFirstKey + 2 * (kPresses + 1) + 2;

// Scripted frame by frame: the card, the page, the keys, the read-backs.
class TunerGame : public VorlikGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    VorlikGame::preinit();
    // The frame is shown when the next one starts, so the back buffer still
    // holds it after this one's drawing.
    NConfigFile::GetInstance()->Access(NHashedString("Video"), NHashedString("DelayPresentation")) = true;
    // No film grain or signal noise: the scanlines alone make the contrast.
    NConfigFile::GetInstance()->Access(NHashedString("CRT"), NHashedString("GrainIntensity")) = 0.0f;
    NConfigFile::GetInstance()->Access(NHashedString("CRT"), NHashedString("NTSC")) = 0.0f;
  }
  // Straight to the picture: the start-up notice and intro would fade it.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    VorlikGame::update_engine();
    ++frame;
    if (frame == 2) {
      screenFade = 1.0f;
      consoleCommand("crtref");
    }
    if (frame == kOpenPage) {
      CRTTunerMenu* page = new CRTTunerMenu_Color();
      page->SetUpButtons();
      NMenuMgr::GetInstance()->OpenMenu(page, MenuNav_Forward);
    }
    // Down once (Back to the first row, the scanline strength), then Left
    // pressed and released again and again. The keys are seen at the next
    // frame's input poll.
    if (frame >= kFirstKey && frame < kAfter - 2) {
      const int n = frame - kFirstKey;
      const bool down = n % 2 == 0;
      Key(SDL_SCANCODE_DOWN, down && n == 0);
      Key(SDL_SCANCODE_LEFT, down && n > 0);
      if (down && n > 0) ++gPresses;
    } else if (frame == kAfter - 2) {
      Key(SDL_SCANCODE_LEFT, false);
    }
    if (frame == kAfter) {
      gScanOpacityAfter =
          NConfigFile::GetInstance()->GetVariableValue_Float(NHashedString("CRT"), NHashedString("ScanOpacity"));
      game_test::CloseGameWindow(*this);
    }
  }

  void postrender() override {
    if (frame == kBefore) Capture("before");
    if (frame == kAfter - 1) Capture("after");
    VorlikGame::postrender();
  }

 private:
  // SDL's own key table, which the input poll copies: a key held there is
  // what a real key press leaves there.
  static void Key(SDL_Scancode code, bool held) {
    Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    keys[code] = held ? 1 : 0;
  }

  void Capture(const char* name) {
    Shot shot = Shot::Read(windowWidth, windowHeight);
    shot.Save("TROV_CRT_SCREENSHOT_DIR", "tuner_", name);
    gShots[name] = std::move(shot);
  }

  int frame = 0;
};

// The scanlines' contrast: over columns in the middle of the picture, clear
// of the page's rows of text on the left and of the tuner's own picture on
// the right, the mean rise and fall of brightness down a short stretch of a
// few game lines.
double ScanlineContrast(const Shot& s) {
  double sum = 0;
  int columns = 0;
  for (int x = s.width * 47 / 100; x < s.width * 60 / 100; x += 7) {
    for (int y0 = s.height * 20 / 100; y0 < s.height * 60 / 100; y0 += s.height / 20) {
      int low = 255, high = 0;
      for (int y = y0; y < y0 + s.height / 40; ++y) {
        low = std::min(low, s.Luma(x, y));
        high = std::max(high, s.Luma(x, y));
      }
      sum += high - low;
      ++columns;
    }
  }
  return columns ? sum / columns : 0;
}

TEST(TunerRun, LoweringTheScanlineStrengthWithTheKeysFlattensTheScanlines) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  ASSERT_EQ(game_test::RunGameProgram(new TunerGame), 0);
  ASSERT_EQ(gShots.count("before"), 1u);
  ASSERT_EQ(gShots.count("after"), 1u);
  EXPECT_EQ(gPresses, kPresses);
  // Thirty steps down from 1 reach the bottom of the range.
  EXPECT_EQ(gScanOpacityAfter, 0.0f);
  const double before = ScanlineContrast(gShots["before"]);
  const double after = ScanlineContrast(gShots["after"]);
  EXPECT_GT(before, 10.0);
  EXPECT_LT(after, before * 0.5) << "before " << before;
}

}  // namespace
