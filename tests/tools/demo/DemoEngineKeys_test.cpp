// The engine's own per-frame work in the running base program, read back
// from its window: the frame-rate overlay, the HUD hint only in play, the
// pause menu on Escape and Alt + Return switching to fullscreen-windowed and
// back.
#include <gtest/gtest.h>

#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NDefaultTitleScreenMenu.h"
#include "tests/tools/demo/DemoMenuFixture.h"

namespace {

using demo_test::Frame;
using demo_test::H;
using demo_test::ReadFrame;
using demo_test::SaveScreenshot;

// Pixels in [left, right) x [top, bottom) that pass the test.
template <typename Test>
int Count(const Frame& f, int left, int top, int right, int bottom, Test test) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, f.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, f.width); ++x)
      if (test(f.At(x, y))) ++n;
  return n;
}
bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The hint's gold, fading into orange: red high, blue low.
bool HintGold(const uint8_t* p) { return p[0] > 180 && p[2] < 150 && p[1] > 60; }

// The hint's band: the first of the two lines of the 14-pixel font, scaled 2,
// standing with their 2-pixel shadow on the foot's action-safe margin (3.5%
// of the height).
int HintPixels(NBaseGame* game, const Frame& f) {
  const int foot = game->screenHeight - int(std::ceil(float(game->screenHeight) * 0.035f)) - 2;
  return Count(f, 0, foot - 2 * 28, f.width / 2, foot - 28, HintGold);
}

class DemoEngineKeys : public demo_test::DemoMenus {
 protected:
  std::string ExtraConfig() override { return "ShowFPS: true\r\n"; }
};

class DemoTitleHint : public demo_test::DemoMenus {
 protected:
  bool StartInPlay() override { return false; }
  int WarmUpFrames() override { return 150; }
};

}  // namespace

TEST_F(DemoEngineKeys, FrameRateOverlayHintPauseMenuAndFullscreenWindowed) {
  InItsOwnProcess([&] {
    Frame frame = ReadFrame(game);
    SaveScreenshot(frame, "play");
    // "FPS: n" at (8, 8) in the default font, white.
    EXPECT_GT(Count(frame, 8, 8, 80, 18, White), 10);
    EXPECT_GT(HintPixels(game, frame), 10);

    NConfigFile::GetInstance()->SetVariableValue(gNullStr, H("ShowFPS"), "false");
    Frames(2);
    EXPECT_EQ(Count(ReadFrame(game), 8, 8, 80, 18, White), 0);

    Tap(XK_Escape);
    ASSERT_TRUE(Top<NDefaultPauseMenu>());
    ExpectDrawn("pause");
    Tap(XK_Escape);
    EXPECT_FALSE(Top<NGameMenu>());

    // Alt + Return: fullscreen, which is fullscreen-windowed by default, and back.
    ASSERT_TRUE(NConfigFile::GetInstance()->GetVariableValue_Bool(H("Video"), H("FullscreenWindowed")));
    for (bool fullscreen : {true, false}) {
      SCOPED_TRACE(fullscreen);
      keyboard->Send(XK_Alt_L, true);
      Tap(XK_Return);
      keyboard->Send(XK_Alt_L, false);
      Frames(3);
      EXPECT_EQ(NConfigFile::GetInstance()->GetVariableValue_Bool(H("Video"), H("Fullscreen")), fullscreen);
      const Uint32 flags = SDL_GetWindowFlags(game->gameWindow->Window);
      EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, fullscreen);
      EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN & ~SDL_WINDOW_FULLSCREEN_DESKTOP, 0u) << "never exclusive";
    }
  });
}

TEST_F(DemoTitleHint, TheTitleScreenShowsNoPauseHint) {
  InItsOwnProcess([&] {
    ASSERT_TRUE(Top<NDefaultTitleScreenMenu>());
    const Frame frame = ReadFrame(game);
    SaveScreenshot(frame, "title-hint");
    EXPECT_EQ(HintPixels(game, frame), 0);
  });
}
