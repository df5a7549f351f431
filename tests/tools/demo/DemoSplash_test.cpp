// The engine's logo splashes in a real window. The base program starts with
// the mesh logo splash, which shows the logo halfway through and hands over
// to the title screen when it ends. Each of the three splashes, run in the
// program from the test, shows its logo in the logo's colours at mid-time.
#include <gtest/gtest.h>

#include "engine/entity/NSubroutineMgr.h"
#include <functional>

#include "engine/ui/HBRIntroSplash_LaserGrid.h"
#include "engine/ui/NDefaultTitleScreenMenu.h"
#include "engine/ui/NHBRIntroSplash.h"
#include "engine/ui/NHBRIntroSplashShiny.h"
#include "tests/tools/demo/DemoMenuFixture.h"

namespace {

using demo_test::Frame;
using demo_test::H;
using demo_test::ReadFrame;
using demo_test::SaveScreenshot;

// The flat logo's gold letters: strong red, less green, little blue.
bool LogoGold(const uint8_t* p) { return p[0] > 180 && p[1] > 110 && p[1] < 240 && p[2] < 110 && p[0] > p[1]; }

// The layered logo's magenta letters.
bool Magenta(const uint8_t* p) { return p[0] > 150 && p[2] > 120 && p[1] < 110; }

int Count(const Frame& f, bool (*colour)(const uint8_t*)) {
  int n = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) n += colour(f.At(x, y));
  return n;
}

int GoldPixels(const Frame& f) { return Count(f, &LogoGold); }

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
  InItsOwnProcess([&] {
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
  });
}

// Started in play (the program's own splash ended at once); each splash is
// given its full length back, since a quick start shortens any splash made
// while it is set.
using DemoLogoSplashes = demo_test::DemoMenus;

TEST_F(DemoLogoSplashes, EachSplashShowsItsLogoInItsColoursHalfway) {
  InItsOwnProcess([&] {
    const struct Case {
      const char* name;
      std::function<NTimedSubroutine*()> make;
      float duration;
      bool (*colour)(const uint8_t*);
    } kCases[] = {
        {"mesh", [] { return new NHBRIntroSplashShiny(); }, NHBRIntroSplashShiny::kDuration, &LogoGold},
        {"flat", [] { return new NHBRIntroSplash(); }, NHBRIntroSplash::kDuration, &LogoGold},
        {"laser-grid", [] { return new HBRIntroSplash_LaserGrid(); }, HBRIntroSplash_LaserGrid::kDuration, &Magenta},
    };
    NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      const int before = Count(ReadFrame(game), c.colour);
      NTimedSubroutine* splash = c.make();
      splash->Duration = c.duration;
      ASSERT_TRUE(mgr->RunSubroutine(splash, gNullStr, -1));
      const NHashedString name = splash->Name;
      for (int i = 0; i < 3000 && mgr->IsSubroutineRunning(name) && splash->Elapsed < c.duration * 0.5f; ++i) Frames(1);
      ASSERT_TRUE(mgr->IsSubroutineRunning(name));
      const Frame middle = ReadFrame(game);
      SaveScreenshot(middle, (std::string("logo-") + c.name).c_str());
      EXPECT_GT(Count(middle, c.colour), before + middle.width * middle.height / 40);
      for (int i = 0; i < 3000 && mgr->IsSubroutineRunning(name); ++i) Frames(1);
      EXPECT_FALSE(mgr->IsSubroutineRunning(name));
      Frames(2);
      EXPECT_EQ(game->screenFade, 1.0f);
    }
  });
}
