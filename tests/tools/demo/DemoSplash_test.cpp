// The base program's start in a real window: the engine's mesh logo splash
// runs first, shows the logo halfway through, and hands over to the title
// screen when it ends.
#include <gtest/gtest.h>

#include "engine/entity/NSubroutineMgr.h"
#include "engine/ui/NDefaultTitleScreenMenu.h"
#include "engine/ui/NHBRIntroSplashShiny.h"
#include "tests/tools/demo/DemoMenuFixture.h"

namespace {

using demo_test::Frame;
using demo_test::H;
using demo_test::ReadFrame;
using demo_test::SaveScreenshot;

// The flat logo's gold letters: strong red, less green, little blue.
bool Gold(const uint8_t* p) { return p[0] > 180 && p[1] > 110 && p[1] < 240 && p[2] < 110 && p[0] > p[1]; }

int GoldPixels(const Frame& f) {
  int n = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) n += Gold(f.At(x, y));
  return n;
}

class DemoSplash : public demo_test::DemoMenus {
 protected:
  bool StartInPlay() override { return false; }
  int WarmUpFrames() override { return 0; }
  // The fixture would wait for the title; this test watches the splash.
  void SetUp() override {
    waitForTitle = false;
    DemoMenus::SetUp();
  }
  NHBRIntroSplashShiny* Splash() {
    NSubroutineMgr* m = NSubroutineMgr::Instance;
    return m ? dynamic_cast<NHBRIntroSplashShiny*>(m->GetSubroutine(H("Intro Splash Cinematic"))) : nullptr;
  }
};

}  // namespace

TEST_F(DemoSplash, TheMeshLogoShowsHalfwayThenTheTitleOpens) {
  ASSERT_TRUE(Splash());
  EXPECT_FALSE(Top<NGameMenu>());
  Frames(1);
  EXPECT_EQ(GoldPixels(ReadFrame(game)), 0) << "the picture starts faded out";

  for (int i = 0; i < 3000 && Splash() && Splash()->Elapsed < 2.25f; ++i) Frames(1);
  ASSERT_TRUE(Splash());
  const Frame middle = ReadFrame(game);
  SaveScreenshot(middle, "splash-middle");
  // The letters and underline cover a good share of the window's middle.
  EXPECT_GT(GoldPixels(middle), middle.width * middle.height / 40);

  for (int i = 0; i < 3000 && !Top<NDefaultTitleScreenMenu>(); ++i) Frames(1);
  EXPECT_TRUE(Top<NDefaultTitleScreenMenu>());
  EXPECT_FALSE(Splash());
  Frames(1);
  EXPECT_LT(game->screenFade, 0.5f) << "the title fades in from black";
}
