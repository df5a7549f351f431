// The picture side of the title and of a new game, on the recorded
// renderer: the title clears the first world layer to transparent black and
// stands the engine camera and both game cameras at rest; a new game hides
// the wipe and the two tuner meshes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NTexMgr.h"
#include "engine/entity/NTickable.h"
#include "game/crt/VorResolutionSensitive.h"
#include "tests/game/crt/RecordedGameTest.h"
#include "tests/support/TestCore.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

class TitlePicture : public crt_test::RecordedGameTest {
 protected:
  void TearDown() override {
    game().camera = nullptr;
    game().DeleteCameraAssets();
    scoped.reset();
    NTexMgr::DestroyInstance();
    NTickableManager::DestroyInstance();
    RecordedGameTest::TearDown();
  }

  trov_test::ScopedCore core{"TitlePictureTest", false};
  crt_test::PictureSettings settings;
};

TEST_F(TitlePicture, TheTitleClearsTheWorldLayerAndPutsEveryCameraAtRest) {
  auto* clear = r->CreateRenderPass<NRenderPass_Clear>(H("World Layer 0 Clear"));
  ASSERT_NE(clear, nullptr);
  clear->color = NColor8(10, 20, 30, 255);
  NCamera engineCamera(1.0f, 1.0f, 0.1f, 100.0f);
  engineCamera.setPos(NVec3(5, 6, 7));
  engineCamera.setForward(NVec3(0, 1, 0));
  game().camera = &engineCamera;
  game().CreateCameraAssets();
  game().DefaultGameCamera->setPos(NVec3(900, 5, 0));
  game().SecondGameCamera->setPos(NVec3(-3, 5, 0));

  game().OnTitleScreenOpened(nullptr);

  EXPECT_EQ(clear->color.r, 0);
  EXPECT_EQ(clear->color.g, 0);
  EXPECT_EQ(clear->color.b, 0);
  EXPECT_EQ(clear->color.a, 0);
  // On the axis in front of the screen model, looking at it; how far back
  // is the field of view's business.
  EXPECT_LT(engineCamera.position.x, 0.0f);
  EXPECT_FLOAT_EQ(engineCamera.position.y, 0.0f);
  EXPECT_FLOAT_EQ(engineCamera.position.z, 0.0f);
  EXPECT_FLOAT_EQ(engineCamera.forward.x, 1.0f);
  EXPECT_FLOAT_EQ(engineCamera.forward.y, 0.0f);
  for (NCamera* camera : {static_cast<NCamera*>(game().DefaultGameCamera.get()),
                          static_cast<NCamera*>(game().SecondGameCamera.get())}) {
    EXPECT_FLOAT_EQ(camera->position.x, 128.0f);
    EXPECT_FLOAT_EQ(camera->position.y, 104.0f);
    EXPECT_FLOAT_EQ(camera->position.z, -17.0f);
  }
}

TEST_F(TitlePicture, ANewGameHidesTheWipeAndTunerMeshes) {
  VorResSensQuad wipe(false);
  NMesh back, ball;
  game().WipeQuad = &wipe;
  game().TunerBackMesh = &back;
  game().TunerBallMesh = &ball;
  EXPECT_FALSE(game().OnNewGameStart());
  EXPECT_FALSE(wipe.visible);
  EXPECT_FALSE(back.visible);
  EXPECT_FALSE(ball.visible);
  game().WipeQuad = nullptr;
  game().TunerBackMesh = nullptr;
  game().TunerBallMesh = nullptr;
}

}  // namespace
