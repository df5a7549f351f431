// The flat logo splash: its settings, its colour ramp at the keys, and a
// Deinit that hands over before it frees its quad, also at once under a
// quick start.
#include "engine/ui/NHBRIntroSplash.h"

#include <gtest/gtest.h>

#include "engine/renderer/NMesh.h"
#include "engine/ui/NHBRMaterial.h"
#include "tests/engine/ui/LogoSplashTestSupport.h"

namespace flat_splash_test {

using logo_test::H;
using logo_test::RecordingMapping;
using logo_test::Trace;

class FlatSplash : public logo_test::LogoSplashTest {};

TEST_F(FlatSplash, IsATwoAndAHalfSecondSkippableGameStepSplash) {
  NHBRIntroSplash splash;
  EXPECT_EQ(splash.Name, H("Intro Splash Cinematic"));
  EXPECT_FLOAT_EQ(splash.Duration, 2.5f);
  EXPECT_EQ(splash.TickFlags, 2);
  EXPECT_TRUE(splash.BlockInput);
  EXPECT_EQ(splash.SkipDelay, 0.0f);
  EXPECT_EQ(splash.SkipPromptTime, 0.0f);
  EXPECT_EQ(splash.Priority, 0);
  EXPECT_EQ(splash.logoQuad, nullptr);
}

TEST_F(FlatSplash, ModColorFadesTheLogoInHoldsItAndFadesItOut) {
  // k = 0.75 s: black to 0.2 s, in to 0.95 s, full to 1.75 s, out to 2.5 s;
  // not clamped, so just past the end it dips below 0.
  const struct Case {
    float E, f;
  } kCases[] = {{0.0f, 0.0f},  {0.2f, 0.0f},   {0.575f, 0.5f}, {0.95f, 1.0f}, {1.3f, 1.0f},
                {1.75f, 1.0f}, {2.125f, 0.5f}, {2.5f, 0.0f},   {2.6f, -0.1f / 0.75f}};
  NHBRIntroSplash splash;
  splash.Init();
  ASSERT_TRUE(splash.logoQuad);
  EXPECT_EQ(InGroup("__TROV_Default_Title_Screen_Group"), 1);
  EXPECT_EQ(splash.logoQuad->material->GetDeferredSPI(), &splash);
  scoped.game.screenFade = 0.25f;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.E);
    splash.Update(0.0f, c.E - splash.Elapsed);
    RecordingMapping m("ModColor");
    // Asked of the quad's material, answered by the splash behind it.
    ASSERT_TRUE(logo_test::Ask(splash.logoQuad->material, m));
    const float v = c.f * c.f * c.f * (c.f * (6 * c.f - 15) + 10);
    EXPECT_NEAR(m.vector.x, v, 1e-4f);
    EXPECT_EQ(m.vector.y, m.vector.x);
    EXPECT_EQ(m.vector.z, m.vector.x);
    EXPECT_EQ(m.vector.w, 1.0f);
  }
  EXPECT_LT(NHBRIntroSplash::ColorAt(2.6f, 2.5f), 0.0f);
  // This splash leaves the screen fade alone.
  EXPECT_EQ(scoped.game.screenFade, 0.25f);
  splash.Deinit(false);
}

TEST_F(FlatSplash, DeinitHandsOverBeforeFreeingTheQuadEvenUnderAQuickStart) {
  const std::map<std::string, int> before = Held();
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick start" : "run out");
    Trace().clear();
    scoped.game.quickStart = quick;
    auto* splash = new NHBRIntroSplash();
    EXPECT_EQ(splash->Duration, quick ? 0.0f : 2.5f);
    NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
    ASSERT_TRUE(mgr->RunSubroutine(splash, gNullStr, -1));
    if (!quick) {
      EXPECT_EQ(InAllGroups(), 1);
      mgr->Update(0.0f, 3.0f, 2);
    }
    EXPECT_FALSE(mgr->IsSubroutineRunning(H("Intro Splash Cinematic")));
    EXPECT_EQ(Trace(), std::vector<std::string>{quick ? "new game" : "title made, 1 drawn"});
    EXPECT_EQ(InAllGroups(), 0);
    // The title menu (and what the menu manager loads for it) goes first.
    NMenuMgr::DestroyInstance();
    EXPECT_EQ(Held(), before);
  }
}

}  // namespace flat_splash_test
