// The mesh logo stinger splash: its settings, what Init builds, its ramps,
// mask and dolly-zoom camera at sample times, the parameters it answers for
// its materials, the stinger played once, and a Deinit that restores the
// screen, hands over and frees everything it made.
#include "engine/ui/NHBRIntroSplashShiny.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NMesh.h"
#include "engine/ui/NHBRMaterial.h"
#include "tests/engine/ui/LogoSplashTestSupport.h"

namespace shiny_splash_test {

using logo_test::AudioCounts;
using logo_test::Ease;
using logo_test::H;
using logo_test::RecordingMapping;
using logo_test::Trace;

constexpr float kTol = 1e-4f;
constexpr float kFrame = 2.3576908f;
constexpr float kDeg = 0.017453292f;

class ShinySplash : public logo_test::LogoSplashTest {
 protected:
  // Asks the way the renderer would: the material first, the splash behind it.
  NVec4 Vector(NMesh* mesh, const char* name) {
    RecordingMapping m(name);
    EXPECT_TRUE(logo_test::Ask(mesh->material, m)) << name;
    return m.vector;
  }
  void StepTo(NHBRIntroSplashShiny& s, float E) { s.Update(0.0f, E - s.Elapsed); }
};

TEST_F(ShinySplash, IsAFourAndAHalfSecondSkippableGameStepSplash) {
  NHBRIntroSplashShiny splash;
  EXPECT_EQ(splash.Name, H("Intro Splash Cinematic"));
  EXPECT_FLOAT_EQ(splash.Duration, 4.5f);
  EXPECT_EQ(splash.TickFlags, 2);
  EXPECT_TRUE(splash.BlockInput);
  EXPECT_EQ(splash.SkipDelay, 0.0f);
  EXPECT_EQ(splash.SkipPromptTime, 0.0f);
  EXPECT_EQ(splash.Priority, 0);
  EXPECT_FALSE(splash.stingerPlayed);
  EXPECT_FALSE(splash.logoQuad || splash.logoMesh || splash.camera);
}

TEST_F(ShinySplash, InitBuildsTheLogoTheCameraAndTheStingerAndFadesTheScreenOut) {
  NHBRIntroSplashShiny splash;
  splash.Init();
  ASSERT_TRUE(splash.logoQuad && splash.logoMesh && splash.camera);
  EXPECT_EQ(InGroup("__TROV_Default_Title_Screen_Group"), 1);
  EXPECT_EQ(InGroup("__TROV_Default_Group"), 1);
  EXPECT_TRUE(dynamic_cast<NHBRMaterial*>(splash.logoQuad->material));
  EXPECT_TRUE(dynamic_cast<HBR_Mesh_Material*>(splash.logoMesh->material));
  EXPECT_EQ(splash.logoQuad->material->GetDeferredSPI(), &splash);
  EXPECT_EQ(splash.logoMesh->material->GetDeferredSPI(), &splash);
  // The mesh came from "hbr.m3d"; the quad has its four corners.
  EXPECT_TRUE(splash.logoMesh->vertexBuffer && splash.logoMesh->indexBuffer);
  ASSERT_TRUE(splash.logoQuad->vertexBuffer && splash.logoQuad->indexBuffer);

  NResSensCamera* c = splash.camera;
  EXPECT_NEAR(c->fovOrHeight, 1.5707964f, 1e-6f);
  EXPECT_FLOAT_EQ(c->aspectRatio, 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(c->nearClip, 0.1f);
  EXPECT_FLOAT_EQ(c->farClip, 100.0f);
  EXPECT_FLOAT_EQ(c->targetAspectRatio, 4.0f / 3.0f);
  EXPECT_FALSE(c->useWorldUp);
  EXPECT_EQ(c->position, NVec3(-0.425f, -0.0875f, kFrame));
  EXPECT_EQ(c->forward, NVec3(0, 0, -1));
  c->update();
  EXPECT_NEAR(c->up.x, 1.0f, 1e-6f);

  EXPECT_EQ(AudioCounts::Files(), std::vector<std::string>{"hbr3.wav"});
  EXPECT_EQ(AudioCounts::Loaded()["HBR Stinger"], 1);
  EXPECT_EQ(scoped.game.screenFade, 0.0f);
  splash.Deinit(false);
}

TEST_F(ShinySplash, RampsAndMaskFollowTheirKeysThroughTheMaterials) {
  // D = 4.5: the progress runs 0.2 to 1.9 s; the glow rises to 1.475 s and
  // is gone at 2.75 s; the logo rises from 1.15625 s, holds from 2.43125 s
  // to 3.175 s and is gone at 4.45 s; the screen fades in with the progress
  // and out from 3.175 to 4.45 s.
  const struct Case {
    float E;
    float progress, screen, glow, logo;
  } kCases[] = {
      {0.1f, 0.0f, 0.0f, 0.0f, 0.0f},
      {0.2f, 0.0f, 0.0f, 0.0f, 0.0f},
      {1.05f, 0.5f, Ease(0.5f), Ease(0.85f / 1.275f), 0.0f},
      {1.475f, 0.75f, Ease(0.75f), 1.0f, Ease(0.31875f / 1.275f)},
      {1.9f, 1.0f, 1.0f, Ease(0.85f / 1.275f), Ease(0.74375f / 1.275f)},
      {2.75f, 1.0f, 1.0f, 0.0f, 1.0f},
      {3.0f, 1.0f, 1.0f, 0.0f, 1.0f},
      {3.8125f, 1.0f, Ease(0.5f), 0.0f, Ease(0.5f)},
      {4.45f, 1.0f, 0.0f, 0.0f, 0.0f},
  };
  NHBRIntroSplashShiny splash;
  splash.Init();
  auto* mesh = static_cast<HBR_Mesh_Material*>(splash.logoMesh->material);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.E);
    StepTo(splash, c.E);
    EXPECT_NEAR(mesh->progress, c.progress, kTol);
    EXPECT_NEAR(scoped.game.screenFade, c.screen, kTol);
    const NVec4 glow = Vector(splash.logoMesh, "MeshModColor");
    const NVec4 logo = Vector(splash.logoQuad, "ModColor");
    EXPECT_NEAR(glow.x, c.glow, kTol);
    EXPECT_NEAR(logo.x, c.logo, kTol);
    EXPECT_EQ(glow.x, glow.y);
    EXPECT_EQ(logo.z, logo.x);
    EXPECT_EQ(logo.w, 1.0f);
    const NVec4 mask = Vector(splash.logoMesh, "MaskOffset");
    EXPECT_NEAR(mask.x, 0.75f - 1.4f * c.progress, kTol);
  }
  splash.Deinit(false);
}

TEST_F(ShinySplash, CameraSwingsRoundFromBehindWhileTheAngleNarrows) {
  // The eased progress m: 0 up to 0.2 s, 1/2 at 1.05 s, 1 from 1.9 s on.
  const struct Case {
    float E, m;
  } kCases[] = {{0.2f, 0.0f}, {1.05f, 0.5f}, {1.9f, 1.0f}, {4.0f, 1.0f}};
  NHBRIntroSplashShiny splash;
  splash.Init();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.E);
    StepTo(splash, c.E);
    const float F = 120.0f - 115.0f * c.m;
    const float s = kFrame / std::tan(F * kDeg * 0.5f) * (0.31f + 0.69f * c.m);
    const float angle = 3.14159265f * (1.0f - c.m);
    const NVec3 target(-0.425f * c.m, -0.0875f * c.m, 0.0f);
    const NVec3 expected = target + NVec3(0.0f, s * std::sin(angle), s * std::cos(angle));
    NResSensCamera* cam = splash.camera;
    EXPECT_NEAR(cam->fovOrHeight, F * kDeg, 1e-5f);
    EXPECT_NEAR(cam->position.x, expected.x, 1e-3f);
    EXPECT_NEAR(cam->position.y, expected.y, 1e-3f);
    EXPECT_NEAR(cam->position.z, expected.z, 1e-3f);
    // It looks at the target.
    const NVec3 look = (target - cam->position).getNormalized();
    EXPECT_NEAR(cam->forward.dot(look), 1.0f, 1e-4f);
  }
  // Worked ends: behind the logo 0.422 in front of it at 120 degrees, and 54
  // units out at 5 degrees, centred on the logo.
  StepTo(splash, 4.2f);
  EXPECT_NEAR(splash.camera->position.z, 53.9995f, 1e-2f);

  // What the splash answers for its materials.
  RecordingMapping wvp("wvpMat"), world("worldMat"), cam("camPos"), other("Unknown");
  ASSERT_TRUE(logo_test::Ask(splash.logoMesh->material, wvp));
  present_test::ExpectMatrixNear(wvp.matrix, splash.camera->getViewProjMatrix());
  ASSERT_TRUE(logo_test::Ask(splash.logoMesh->material, world));
  present_test::ExpectMatrixNear(world.matrix, NMat4());
  ASSERT_TRUE(logo_test::Ask(splash.logoMesh->material, cam));
  EXPECT_NEAR(cam.vector.z, splash.camera->position.z, 1e-5f);
  EXPECT_EQ(cam.vector.w, 0.0f);
  EXPECT_FALSE(splash.logoMesh->material->SetParam(&other, gNullStr, splash.logoMesh->material));
  splash.Deinit(false);
}

TEST_F(ShinySplash, TheStingerPlaysOnceOnTheFirstUpdatePastOneFifthOfASecond) {
  const struct Case {
    const char* name;
    std::vector<float> steps;
    int playedAfterStep;  // index of the step that plays it
  } kCases[] = {
      {"small steps", {0.1f, 0.1f, 0.05f, 0.1f, 0.1f}, 2},
      {"one large step", {3.0f, 1.0f}, 0},
      {"exactly 0.2 s is not past it", {0.2f, 0.0f, 0.001f}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AudioCounts::Played().clear();
    NHBRIntroSplashShiny splash;
    splash.Init();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      splash.Update(0.0f, c.steps[i]);
      EXPECT_EQ(AudioCounts::Played().size(), int(i) >= c.playedAfterStep ? 1u : 0u) << "after step " << i;
    }
    EXPECT_EQ(AudioCounts::Played(), std::vector<std::string>{"HBR Stinger"});
    EXPECT_TRUE(splash.stingerPlayed);
    splash.Deinit(false);
  }
}

TEST_F(ShinySplash, DeinitRestoresTheScreenHandsOverThenFreesEverything) {
  const std::map<std::string, int> before = Held();
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "ended from outside" : "ran out");
    Trace().clear();
    auto* splash = new NHBRIntroSplashShiny();
    NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
    ASSERT_TRUE(mgr->RunSubroutine(splash, gNullStr, -1));
    mgr->Update(0.0f, 1.0f, 2);
    EXPECT_EQ(InAllGroups(), 2);
    EXPECT_EQ(Held().size(), 5u);
    if (skipped)
      mgr->FinishSubroutine(H("Intro Splash Cinematic"));
    else
      mgr->Update(0.0f, 4.0f, 2);
    EXPECT_FALSE(mgr->IsSubroutineRunning(H("Intro Splash Cinematic")));
    // The title was made while the logo was still drawn.
    EXPECT_EQ(Trace(), std::vector<std::string>{"title made, 2 drawn"});
    EXPECT_EQ(scoped.game.screenFade, 1.0f);
    EXPECT_EQ(InAllGroups(), 0);
    // The title menu (and what the menu manager loads for it) goes first.
    NMenuMgr::DestroyInstance();
    EXPECT_EQ(Held(), before);
    EXPECT_EQ(AudioCounts::Loaded()["HBR Stinger"], 0);
  }
}

TEST_F(ShinySplash, AnyQuickStartRunsInitAndDeinitBackToBack) {
  scoped.game.quickStart = true;
  const std::map<std::string, int> before = Held();
  auto* splash = new NHBRIntroSplashShiny();
  EXPECT_EQ(splash->Duration, 0.0f);
  ASSERT_TRUE(NSubroutineMgr::GetInstance()->RunSubroutine(splash, gNullStr, -1));
  EXPECT_FALSE(NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Intro Splash Cinematic")));
  EXPECT_EQ(AudioCounts::Files(), std::vector<std::string>{"hbr3.wav"});
  EXPECT_TRUE(AudioCounts::Played().empty());
  EXPECT_EQ(AudioCounts::Loaded()["HBR Stinger"], 0);
  EXPECT_EQ(scoped.game.screenFade, 1.0f);
  EXPECT_EQ(Trace(), std::vector<std::string>{"new game"});
  EXPECT_EQ(InAllGroups(), 0);
  EXPECT_EQ(Held(), before);
}

}  // namespace shiny_splash_test
