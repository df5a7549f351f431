// The game frame's small materials: the fade table chosen by the palette
// fade, the backdrop's colour before and after the intro, the tuner's
// placement on the game frame and the ball's figure-eight, and the wipe.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NTickable.h"
#include "engine/present2d/NDepthBackdrop.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "game/crt/FrameMaterials.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/frame/VorlikGame.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/game/crt/CRTTestSupport.h"
#include "tests/game/crt/MaterialAnswers.h"
#include "tests/game/crt/RecordedGameTest.h"
#include "tests/support/TestCore.h"

using crt_test::ExpectAnswer;
using crt_test::ExpectAnswers;
using crt_test::Value;

namespace {

using crt_test::H;

// Sets up the game and the settings for the frame's small materials and removes the singletons
// they use. The tests change the palette fade, a setting or the engine time, then compare what a
// material answers by name, or where it places its quad, with values worked out by hand.
class FrameMaterials : public crt_test::RecordedGameTest {
 protected:
  // Materials held in a test's locals are gone by now, so they were destroyed while the managers
  // still existed. The game object goes next, before the palette, texture and tick managers.
  void TearDown() override {
    scoped.reset();
    NSubPalMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NTickableManager::DestroyInstance();
    RecordedGameTest::TearDown();
  }
  bool Loaded(const char* shader) { return NShaderMgr::GetInstance()->isLoaded(H(shader)); }

  trov_test::ScopedCore core{"FrameMaterialsTest", false};
  crt_test::PictureSettings settings;
};

// A point of the unit quad through a matrix built for row vectors.
NVec3 Place(const NMat4& m, float u, float v) {
  const float p[4] = {u, v, 0.0f, 1.0f};
  float out[4] = {};
  // Row vector times matrix: out[c] sums p[r] * m[r * 4 + c] over the rows. The return then
  // divides by the fourth component to get frame coordinates from -1 to 1.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[c] += p[r] * m.m[r * 4 + c];
  return NVec3(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

}  // namespace

TEST_F(FrameMaterials, TheFadeTableFollowsThePaletteFadeInItsSteps) {
  FadeMaterial fade;
  EXPECT_TRUE(Loaded("Fade Shader"));
  // No palette manager yet: no fade.
  ExpectAnswers(fade, {{"cleanFrameTexture", Value::T("Clean Frame")},
                       {"lutTexture", Value::T("Fade_LUT_Texture_0")},
                       {"GradingRes", Value::F(32.0f)}});
  // Put in place by hand, with no palette data, as just the fade value matters here. TearDown
  // destroys it.
  NSubPalMgr::Instance = new NSubPalMgr(nullptr, 0, "no palette");
  const struct {
    float fade;
    const char* table;
  } kCases[] = {{0.0f, "Fade_LUT_Texture_0"},  {0.19f, "Fade_LUT_Texture_0"}, {0.2f, "Fade_LUT_Texture_1"},
                {0.45f, "Fade_LUT_Texture_2"}, {0.6f, "Fade_LUT_Texture_3"},  {0.99f, "Fade_LUT_Texture_4"},
                {1.0f, "Fade_LUT_Texture_4"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fade);
    // The step is the fade times 5, rounded down: 0.19 gives 0, 0.2 gives 1 and 0.45 gives 2. A
    // full fade of 1.0 would be step 5, but it is held at 4, the last table.
    NSubPalMgr::Instance->SetFadePct(c.fade);
    ExpectAnswers(fade, {{"lutTexture", Value::T(c.table)}, {"GradingRes", Value::F(32.0f)}});
  }
  // The lookup itself does not hold a shift at the nearest end: one outside 0 to 4 falls back to
  // the table without a fade. A full fade therefore has to be limited before it gets here.
  for (int shift : {-1, 0, 5, 1000}) EXPECT_EQ(FadeMaterial::TableForShift(shift), H("Fade_LUT_Texture_0")) << shift;
}

TEST_F(FrameMaterials, TheBackdropIsBlackUntilTheIntroHasEndedThenTheConfiguredColour) {
  settings.Set("Video", "BackgroundColor", NVec4(0.25f, 0.5f, 0.75f, 1.0f));
  // The game's own background colour is the setting squared, 0.25 * 0.25 = 0.0625, while the
  // backdrop material below answers 0.25 as configured.
  EXPECT_FLOAT_EQ(game().GetDefaultBackgroundColor().x, 0.0625f);
  EXPECT_FLOAT_EQ(game().GetDefaultBackgroundColor().w, 1.0f);

  // The engine's backdrop takes the game's material.
  auto* backdrop = new NDepthBackdrop;
  game().SetPersistentEntity(NDepthBackdrop::PersistentName(), backdrop);
  NRenderableInterface* quad = backdrop->GetComponent<NRenderableComponent>()->GetRenderableByName(gEmptyStr);
  ASSERT_NE(quad, nullptr);
  auto* material = dynamic_cast<VorlikBackdropMaterial*>(quad->material);
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(Loaded("Backdrop Shader"));
  ExpectAnswer(*material, {"BackdropColor", Value::V(0, 0, 0, 1)});

  game().PostIntro();
  ExpectAnswer(*material, {"BackdropColor", Value::V(0.25f, 0.5f, 0.75f, 1.0f)});
  // The colour is changed after the intro with no further call, so the material has to read the
  // setting at the request.
  settings.Set("Video", "BackgroundColor", NVec4(0.0625f, 0.0625f, 0.0625f, 1.0f));
  ExpectAnswer(*material, {"BackdropColor", Value::V(0.0625f, 0.0625f, 0.0625f, 1.0f)});
  game().ClearPersistentEntities(false);
}

TEST_F(FrameMaterials, AfterTheIntroTheChosenPictureShowsAndTheGameCamerasRest) {
  r->CreateRenderGroup(H("Screen Group"));
  r->CreateRenderGroup(H("No CRT Group"));
  game().CreateCameraAssets();
  game().DefaultGameCamera->setPos(NVec3(900, 5, 0));
  // The second round has to turn both groups round again, which shows that PostIntro decides
  // afresh on each call.
  for (bool crt : {true, false}) {
    SCOPED_TRACE(crt);
    settings.Set("CRT", "Sim", crt);
    game().PostIntro();
    EXPECT_EQ(r->GetRenderGroup(H("Screen Group"))->visible, crt);
    EXPECT_EQ(r->GetRenderGroup(H("No CRT Group"))->visible, !crt);
  }
  // The camera was moved to x = 900 above. Its rest position is the middle of the 256 pixel wide
  // game frame, 17 units in front of it on z.
  EXPECT_FLOAT_EQ(game().DefaultGameCamera->position.x, 128.0f);
  EXPECT_FLOAT_EQ(game().DefaultGameCamera->position.z, -17.0f);
  game().DeleteCameraAssets();
  // Nothing there: nothing to switch.
  r->DestroyAllRenderGroups();
  // The cameras and both groups are gone by now, and the call has to get through without them.
  game().PostIntro();
}

TEST_F(FrameMaterials, TheTunerPlatesCornersLandOnTheGameFrame) {
  TunerBackMaterial plate;
  plate.textureName = H("Tuner Texture (Back)");
  // The position is the corner at u = v = 0, not the centre. On a frame of 256 x 240, x runs from
  // 160 / 128 - 1 = 0.25 to 224 / 128 - 1 = 0.75, and y from 64 / 120 - 1 = -56 / 120 to 192 / 120
  // - 1 = 0.6.
  plate.position = NVec3(160, 64, 0);
  plate.size = NVec3(64, 128, 1);
  const struct {
    float u, v, x, y;
  } kCorners[] = {{0, 0, 0.25f, -56.0f / 120.0f}, {1, 0, 0.75f, -56.0f / 120.0f},
                  {0, 1, 0.25f, 0.6f},            {1, 1, 0.75f, 0.6f}};
  for (const auto& c : kCorners) {
    SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
    const NVec3 at = Place(plate.PlacementMatrix(), c.u, c.v);
    EXPECT_NEAR(at.x, c.x, 1e-5f);
    EXPECT_NEAR(at.y, c.y, 1e-5f);
  }
  present_test::RecordingMapping wvp("wvpMat");
  ASSERT_TRUE(plate.SetParam(&wvp, gNullStr, nullptr));
  EXPECT_EQ(wvp.kind, "matrix");
  present_test::ExpectMatrixNear(wvp.matrixValue, plate.PlacementMatrix());
  ExpectAnswer(plate, {"DiffuseMap", Value::T("Tuner Texture (Back)")});
  EXPECT_TRUE(Loaded("Tuner Shader"));
}

TEST_F(FrameMaterials, TheBallRunsItsFigureEightOnEngineTicks) {
  struct Case {
    float t, x, y;
  };
  // x = 184 + 14 sin 6t, y = 120 + 46 sin 3t, to the table's accuracy.
  const Case kCases[] = {{0.0f, 184, 120},
                         {float(M_PI / 6), 184, 166},
                         {float(M_PI / 12), 198, 120 + 46 * std::sin(float(M_PI / 4))},
                         {float(M_PI / 2), 184, 74},
                         {1.234f, 184 + 14 * std::sin(6 * 1.234f), 120 + 46 * std::sin(3 * 1.234f)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    // x swings twice while y swings once, which draws the eight. At pi / 6 the angles are pi and
    // pi / 2, so x is back at 184 and y is at its top, 120 + 46 = 166.
    const NVec3 p = TunerBallMaterial::PositionAt(c.t);
    EXPECT_NEAR(p.x, c.x, 0.01f);
    EXPECT_NEAR(p.y, c.y, 0.01f);
    EXPECT_EQ(p.z, 0.0f);
  }
  // The table: exact at its entries, straight between them.
  EXPECT_FLOAT_EQ(tsin(0.0f), 0.0f);
  EXPECT_NEAR(tsin(float(M_PI / 2)), 1.0f, 1e-6f);
  EXPECT_NEAR(tsin(float(M_PI)), 0.0f, 1e-5f);
  EXPECT_NEAR(tsin(-float(M_PI / 2)), -1.0f, 1e-5f);

  TunerBallMaterial ball;
  // The position comes from the engine time and not from the tick's length, so one tick is enough
  // to reach the point for pi / 6.
  game().engineTime = float(M_PI / 6);
  ball.Tick_CalcUpdate(0.016f, 2);  // a game step: it stays
  EXPECT_EQ(ball.position.y, 0.0f);
  // The test never registers the ball, so it has to have joined the tick manager by itself. A tick
  // of kind 1 moves it, where kind 2 above did not.
  NTickableManager::GetInstance()->Tick(0.016f, 1);
  EXPECT_NEAR(ball.position.x, 184.0f, 0.01f);
  EXPECT_NEAR(ball.position.y, 166.0f, 0.01f);
}

TEST_F(FrameMaterials, TheTunerPicturesAreSharedAndTheShaderCounted) {
  {
    TunerBackMaterial plate;
    {
      // The ball goes first, and the shader has to stay loaded for the plate that still uses it.
      TunerBallMaterial ball;
      EXPECT_TRUE(Loaded("Tuner Shader"));
    }
    EXPECT_TRUE(Loaded("Tuner Shader"));
  }
  EXPECT_FALSE(Loaded("Tuner Shader"));
}

TEST_F(FrameMaterials, TheWipeKeepsItsOffsetAtZero) {
  WipeMaterial wipe;
  EXPECT_TRUE(Loaded("Wipe Shader"));
  ExpectAnswer(wipe, {"Offset", Value::V(0, 0, 0, 0)});
  crt_test::Behind behind;
  wipe.SetDeferredSPI(&behind);
  ExpectAnswer(wipe, {"FromBehind", Value::F(42.0f)});
  // The informant is declared after the wipe and so destroyed before it; detaching it keeps the
  // wipe from holding a dead pointer.
  wipe.SetDeferredSPI(nullptr);
}
