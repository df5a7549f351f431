// The laser-grid logo splash: its settings, the six layers it builds, its
// parameter table at sample times (screen fade, colour ramps, zoom matrices,
// cross-fade weights), what each layer material answers, the stinger played
// once, and a Deinit that restores the screen, hands over and frees
// everything it made.
#include "engine/ui/HBRIntroSplash_LaserGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/present2d/NResolutionSensitive.h"
#include "engine/renderer/NMesh.h"
#include "engine/ui/NHBRMaterial.h"
#include "tests/engine/ui/LogoSplashTestSupport.h"

namespace laser_grid_test {

using logo_test::AudioCounts;
using logo_test::Ease;
using logo_test::H;
using logo_test::RecordingMapping;
using logo_test::Trace;

constexpr float kTol = 1e-4f;

// The point (x, y, 0) through a matrix built for row vectors.
NVec2 Apply(const NMat4& m, float x, float y) {
  return NVec2(x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]);
}

void ExpectPoint(const NVec2& p, float x, float y) {
  EXPECT_NEAR(p.x, x, kTol);
  EXPECT_NEAR(p.y, y, kTol);
}

// What one parameter was sent.
struct Sent {
  float value = 0;
  NMat4 matrix;
  NVec4 vector;
  NHashedString texture;
};

class LaserGrid : public logo_test::LogoSplashTest {
 protected:
  // Asked of the layer's material, as the renderer would; the splash answers
  // what the material leaves.
  Sent Ask(int layer, const char* name) {
    RecordingMapping m(name);
    EXPECT_TRUE(logo_test::Ask(splash.layers[layer]->material, m)) << name;
    return Sent{m.value, m.matrix, m.vector, m.texture};
  }
  void StepTo(float E) { splash.Update(0.0f, E - splash.Elapsed); }

  HBRIntroSplash_LaserGrid splash;
};

enum { Backdrop, Grid, Horizon, Glow, Logo, FinalLogo };

TEST_F(LaserGrid, IsAFiveSecondSkippableRenderFrameSplash) {
  EXPECT_EQ(splash.Name, H("Intro Splash Cinematic"));
  EXPECT_FLOAT_EQ(splash.Duration, 5.0f);
  EXPECT_EQ(splash.TickFlags, 4);
  EXPECT_TRUE(splash.BlockInput);
  EXPECT_EQ(splash.SkipDelay, 0.0f);
  EXPECT_EQ(splash.SkipPromptTime, 0.0f);
  EXPECT_EQ(splash.Priority, 0);
  // The keys the table gives.
  EXPECT_FLOAT_EQ(splash.timing.Key(0.05f), 0.4375f);
  EXPECT_FLOAT_EQ(splash.timing.Key(0.95f), 4.7125f);
  EXPECT_FLOAT_EQ(splash.timing.Key(1.0f), 4.95f);
}

TEST_F(LaserGrid, InitBuildsSixLayersInTheirGroupsTheCameraAndTheStinger) {
  splash.Init();
  const char* const groups[] = {"LGI Backdrop", "LGI Grid", "LGI Horizon", "LGI Glow", "LGI Logo", "LGI Final Logo"};
  for (int i = 0; i < HBRIntroSplash_LaserGrid::kLayerCount; ++i) {
    SCOPED_TRACE(groups[i]);
    ASSERT_TRUE(splash.layers[i]);
    EXPECT_EQ(InGroup(groups[i]), 1);
    EXPECT_EQ(splash.layers[i]->material->GetDeferredSPI(), &splash);
    EXPECT_TRUE(splash.layers[i]->vertexBuffer);
  }
  EXPECT_TRUE(dynamic_cast<LGIMaterial_Backdrop*>(splash.layers[Backdrop]->material));
  EXPECT_TRUE(dynamic_cast<LGIMaterial_Grid*>(splash.layers[Grid]->material));
  EXPECT_TRUE(dynamic_cast<LGIMaterial_Horizon*>(splash.layers[Horizon]->material));
  EXPECT_TRUE(dynamic_cast<LGIMaterial_Glow*>(splash.layers[Glow]->material));
  EXPECT_TRUE(dynamic_cast<LGIMaterial_Logo*>(splash.layers[Logo]->material));
  EXPECT_TRUE(dynamic_cast<NHBRMaterial*>(splash.layers[FinalLogo]->material));

  NResSensCamera* c = splash.camera;
  ASSERT_TRUE(c);
  EXPECT_NEAR(c->fovOrHeight, 1.0471976f, 1e-6f);
  EXPECT_FALSE(c->useWorldUp);
  EXPECT_EQ(c->position, NVec3(0.0f, 0.0f, 4.08364f));
  // Pitched by 0.14451326 rad away from straight down -z.
  EXPECT_NEAR(std::acos(-c->forward.z), 0.14451326f, 1e-5f);
  EXPECT_NEAR(c->forward.y, 0.0f, 1e-6f);

  EXPECT_EQ(AudioCounts::Files(), std::vector<std::string>{"hbr4.wav"});
  EXPECT_EQ(scoped.game.screenFade, 0.0f);
  const std::map<std::string, int> held = Held();
  EXPECT_EQ(held.size(), 17u);  // six shaders, eleven textures
  splash.Deinit(false);
}

TEST_F(LaserGrid, ScreenFadeAndColourRampsFollowTheTimingTable) {
  // Keys: screen in 0.2..0.4375, out 4.7125..4.95; glow 0.2..2.1 and
  // 2.8125..4.2375; logo colour 2.3375..3.05 and 4.475..4.95.
  const struct Case {
    float E, screen, glow, logo;
  } kCases[] = {
      {0.1f, 0.0f, 0.0f, 0.0f},        {0.31875f, 0.5f, Ease(0.11875f / 1.9f), 0.0f},
      {0.4375f, 1.0f, Ease(0.2375f / 1.9f), 0.0f}, {1.15f, 1.0f, 0.5f, 0.0f},
      {2.5f, 1.0f, 1.0f, Ease(0.1625f / 0.7125f)}, {2.69375f, 1.0f, 1.0f, 0.5f},
      {3.525f, 1.0f, 0.5f, 1.0f},      {4.0f, 1.0f, Ease(0.2375f / 1.425f), 1.0f},
      {4.7125f, 1.0f, 0.0f, 0.5f},     {4.83125f, 0.5f, 0.0f, Ease(0.11875f / 0.475f)},
      {4.95f, 0.0f, 0.0f, 0.0f},
  };
  splash.Init();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.E);
    StepTo(c.E);
    EXPECT_NEAR(scoped.game.screenFade, c.screen, kTol);
    const NVec4 glow = Ask(Logo, "MeshModColor").vector;
    const NVec4 logo = Ask(FinalLogo, "ModColor").vector;
    EXPECT_NEAR(glow.x, c.glow, kTol);
    EXPECT_NEAR(logo.x, c.logo, kTol);
    EXPECT_EQ(glow.w, 1.0f);
    EXPECT_EQ(logo.z, logo.x);
  }
  splash.Deinit(false);
}

TEST_F(LaserGrid, ZoomMatricesAndCrossFadeWeightsFollowTheZoomProgress) {
  // The zoom runs over A from 0.2 s to 2.575 s; the weights over z, twice
  // the overall progress (0.2 s to 4.95 s).
  const struct Case {
    float E;
    float q;           // the eased second half of the curve at A
    float w1, w2, w3;  // the cross-fade
    float opacity;     // the glow's extra opacity, z clamped
  } kCases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
      {0.2f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
      {0.9125f, 2 * Ease(0.65f) - 1, 0.0f, 0.5f, 0.5f, 0.3f},
      {1.3875f, 2 * Ease(0.75f) - 1, 0.0f, 5.0f / 6.0f, 1.0f / 6.0f, 0.5f},
      {1.625f, 2 * Ease(0.8f) - 1, 0.0f, 1.0f, 0.0f, 0.6f},
      {2.1f, 2 * Ease(0.9f) - 1, 0.5f, 0.5f, 0.0f, 0.8f},
      {2.575f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
      {4.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
  };
  splash.Init();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.E);
    StepTo(c.E);
    for (const auto& zoom : {std::make_pair("DeferMat_Glow", 3.5f - 2.885f * c.q),
                             std::make_pair("DeferMat_Logo", 4.0f - 3.385f * c.q)}) {
      SCOPED_TRACE(zoom.first);
      const NMat4 expected(NVec4(zoom.second, 0, 0, 0), NVec4(0, zoom.second, 0, 0), NVec4(0, 0, zoom.second, 0),
                           NVec4(0, 0.22f * c.q, 0, 1));
      present_test::ExpectMatrixNear(Ask(zoom.first == std::string("DeferMat_Glow") ? Glow : Logo, zoom.first).matrix,
                                     expected, kTol);
    }
    const float w1 = Ask(Logo, "Weight1").value, w2 = Ask(Logo, "Weight2").value, w3 = Ask(Logo, "Weight3").value;
    EXPECT_NEAR(w1, c.w1, kTol);
    EXPECT_NEAR(w2, c.w2, kTol);
    EXPECT_NEAR(w3, c.w3, kTol);
    EXPECT_NEAR(w1 + w2 + w3, 1.0f, 1e-6f);
    EXPECT_NEAR(Ask(Glow, "ExtraOpacity").value, c.opacity, kTol);
  }
  // At the ends both zooms settle on 0.615 lifted 0.22.
  EXPECT_NEAR(3.5f - 2.885f, 0.615f, 1e-6f);
  EXPECT_NEAR(4.0f - 3.385f, 0.615f, 1e-6f);
  splash.Deinit(false);
}

TEST_F(LaserGrid, LayerMaterialsPlaceTheirQuadsByTheScreenShape) {
  splash.Init();
  for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f, 1.0f}) {
    SCOPED_TRACE(aspect);
    scoped.game.screenAspect = aspect;
    // A square stays square, held at 4:3 below it.
    const float xa = aspect >= 4.0f / 3.0f ? 1.0f / aspect : 0.75f;
    const float ya = aspect >= 4.0f / 3.0f ? 1.0f : aspect * 0.75f;
    // Quad corner (x, y) turns to (-y, x) on screen.
    ExpectPoint(Apply(Ask(Backdrop, "wvpMat").matrix, 1, 1), -1, 1);
    ExpectPoint(Apply(Ask(Glow, "wvpMat").matrix, 1, 1), -xa, ya);
    ExpectPoint(Apply(Ask(Logo, "wvpMat").matrix, 1, 1), -xa, ya);
    // The horizon: a quarter-high band lifted by 0.236 (both shrink below 4:3).
    const float f = aspect < 4.0f / 3.0f ? aspect * 0.75f : 1.0f;
    ExpectPoint(Apply(Ask(Horizon, "wvpMat").matrix, 1, 1), -1, f / 4 + 0.23606798f * f);
    ExpectPoint(Apply(Ask(Horizon, "wvpMat").matrix, -1, 0), 0, -f / 4 + 0.23606798f * f);
  }
  scoped.game.screenAspect = 4.0f / 3.0f;

  // The backdrop's two layers zoom about the texture's centre, the stars
  // twice as fast as the clouds: at the end 0.95 and 0.9 of the view.
  StepTo(4.95f);
  for (const auto& layer : {std::make_pair("uvMat1", 1.0f - 0.050000012f), std::make_pair("uvMat2", 1.0f - 0.100000024f)}) {
    SCOPED_TRACE(layer.first);
    const NMat4 m = Ask(Backdrop, layer.first).matrix;
    ExpectPoint(Apply(m, 0.5f, 0.5f), 0.5f, 0.5f);
    ExpectPoint(Apply(m, 0.0f, 0.0f), 0.5f - 0.5f * layer.second / 0.75f, 0.5f - 0.5f * layer.second);
  }

  // The grid lies on the floor a unit below the eye, through the camera;
  // it and the CRT patterns scroll with the game time.
  scoped.game.gameTime = 1.5f;
  const NMat4 grid = Ask(Grid, "wvpMat").matrix;
  const NVec4 floor = NVec4(-1, 0, 0, 1) * splash.camera->getViewProjMatrix().getTranspose();
  const NVec4 origin = NVec4(0, 0, 0, 1) * grid.getTranspose();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR((&origin.x)[i], (&floor.x)[i], 1e-3f) << i;
  const NVec4 offset = Ask(Grid, "UVOffset").vector;
  EXPECT_EQ(offset.x, 0.5f);
  EXPECT_FLOAT_EQ(offset.y, 6.0f);
  EXPECT_FLOAT_EQ(Ask(Logo, "uvMat").matrix.m[13], 3.0f);

  // Every texture by the name it was loaded under.
  const struct Case {
    int layer;
    const char* param;
    const char* texture;
  } kTextures[] = {{Backdrop, "DiffuseMap1", "Mottled Backdrop"},  {Backdrop, "DiffuseMap2", "Starfield Texture"},
                   {Grid, "DiffuseMap", "Laser Grid Texture"},      {Horizon, "DiffuseMap", "Laser Horizon"},
                   {Glow, "DiffuseMap", "Logo Back Glow"},          {Logo, "Texture_Fill", "Opaque Logo - Fill"},
                   {Logo, "Texture_Outline", "Opaque Logo - Outline"}, {Logo, "Texture_CRT1", "Opaque Logo - CRT 1"},
                   {Logo, "Texture_CRT2", "Opaque Logo - CRT 2"},   {Logo, "Texture_CRT3", "Opaque Logo - CRT 3"}};
  for (const Case& c : kTextures) {
    SCOPED_TRACE(c.param);
    EXPECT_EQ(Ask(c.layer, c.param).texture, H(c.texture));
    EXPECT_TRUE(NTexMgr::GetInstance()->isLoaded(H(c.texture)));
  }
  splash.Deinit(false);
}

TEST_F(LaserGrid, TheStingerPlaysOnceEvenWithLargeSteps) {
  splash.Init();
  const struct Step {
    float delta;
    size_t played;
  } kSteps[] = {{0.2f, 0}, {0.2375f, 0}, {0.001f, 1}, {3.0f, 1}, {1.0f, 1}};
  for (const Step& s : kSteps) {
    splash.Update(0.0f, s.delta);
    EXPECT_EQ(AudioCounts::Played().size(), s.played) << "at " << splash.Elapsed;
  }
  EXPECT_EQ(AudioCounts::Played(), std::vector<std::string>{"HBR Stinger"});
  splash.Deinit(false);
}

TEST_F(LaserGrid, DeinitRestoresTheScreenHandsOverAndFreesEverythingAlsoUnderAQuickStart) {
  const std::map<std::string, int> before = Held();
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick start" : "run out");
    Trace().clear();
    scoped.game.quickStart = quick;
    auto* s = new HBRIntroSplash_LaserGrid();
    NSubroutineMgr* mgr = NSubroutineMgr::GetInstance();
    ASSERT_TRUE(mgr->RunSubroutine(s, gNullStr, -1));
    if (!quick) {
      mgr->Update(0.0f, 2.0f, 4);
      EXPECT_EQ(InAllGroups(), 6);
      mgr->Update(0.0f, 3.0f, 4);
    }
    EXPECT_FALSE(mgr->IsSubroutineRunning(H("Intro Splash Cinematic")));
    EXPECT_EQ(Trace(), std::vector<std::string>{quick ? "new game" : "title made, 6 drawn"});
    EXPECT_EQ(scoped.game.screenFade, 1.0f);
    EXPECT_EQ(InAllGroups(), 0);
    // The title menu (and what the menu manager loads for it) goes first.
    NMenuMgr::DestroyInstance();
    EXPECT_EQ(Held(), before);
    EXPECT_EQ(AudioCounts::Loaded()["HBR Stinger"], 0);
  }
}

}  // namespace laser_grid_test
