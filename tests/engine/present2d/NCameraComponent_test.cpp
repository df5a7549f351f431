// The camera component's matrices (camera, shaken, screen-space) and the
// shared camera shake stepped over game time.
#include "engine/present2d/NCameraComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/math/NMathFtns.h"
#include "engine/present2d/NCamera.h"
#include "engine/renderer/NRenderer.h"
#include "tests/engine/present2d/PresentTestSupport.h"
#include "tests/engine/renderer/RendererTestSupport.h"

using present_test::ExpectMatrixNear;

namespace {

class CameraGame : public NBaseGame {
 public:
  NCamera* GetDefaultCameraForComponents() override { return &camera; }
  NCamera camera{1.0f, 1.5f, 1.0f, 101.0f};
};

class CameraComponentTest : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    NCameraComponent::Shake = NCameraComponent::ShakeState();
    std::srand(7);
    entity = new NEntity;
  }
  void TearDown() override {
    delete entity;
    NTickableManager::DestroyInstance();
    NCameraComponent::Shake = NCameraComponent::ShakeState();
    RecordedRenderer::TearDown();
  }
  NCameraComponent* Make(const char* adaptable = nullptr) {
    NCameraComponent* c = entity->AddComponent<NCameraComponent>();
    NDefFileNode node;
    if (adaptable) node.SetKeyValue(NHashedString("Adaptable"), adaptable);
    c->ApplyDefinitionData(node, NUtilVector<NString>(), false);
    return c;
  }

  present_test::ScopedGame<CameraGame> scoped;
  NEntity* entity = nullptr;
};

// One step whose elapsed time is the interval (a hair more, so it is due).
void OneStep() {
  NCameraComponent::ShakeState& s = NCameraComponent::Shake;
  NCameraComponent::StepShake(s.lastStep + s.interval * 1.0001f);
}

}  // namespace

TEST_F(CameraComponentTest, DefinitionTakesTheGamesCameraAndTheAdaptableFlag) {
  NCameraComponent* c = Make();
  EXPECT_EQ(c->camera, &scoped.game.camera);
  EXPECT_FALSE(c->adaptable);
  Make("true");
  EXPECT_TRUE(c->adaptable);
  Make();  // a missing key leaves the flag
  EXPECT_TRUE(c->adaptable);
  EXPECT_EQ(c->GetSerialDataTag(), NHashedString("Camera"));
}

TEST_F(CameraComponentTest, DrawsWithTheCameraWhileNothingShakes) {
  NCameraComponent c;
  EXPECT_EQ(c.GetModifiedViewProj(), NMat4());  // no camera
  EXPECT_EQ(c.GetModifiedPos(), NVec3(0, 0, 0));
  c.camera = &scoped.game.camera;
  scoped.game.camera.setPos(NVec3(3, 4, 5));
  ExpectMatrixNear(c.GetModifiedViewProj(), scoped.game.camera.getViewProjMatrix());
  EXPECT_EQ(c.GetModifiedPos(), NVec3(3, 4, 5));

  // A shake below the threshold does nothing.
  NCameraComponent::Shake.intensity = 0.4f;
  NCameraComponent::Shake.offset = NVec3(1, 1, 0);
  ExpectMatrixNear(c.GetModifiedViewProj(), scoped.game.camera.getViewProjMatrix());

  // A running shake moves the view in view space: x and z negated, y not.
  NCameraComponent::Shake.intensity = 2.0f;
  NCameraComponent::Shake.offset = NVec3(1, 0.5f, 0.25f);
  NCamera& cam = scoped.game.camera;
  ExpectMatrixNear(c.GetModifiedViewProj(),
                   cam.getViewMatrix() * CreateTranslationMatrix(NVec3(-2, 1, -0.5f)) * cam.getProjMatrix());
  EXPECT_EQ(c.GetModifiedPos(), NVec3(5, 5, 5.5f));
}

TEST_F(CameraComponentTest, AdaptableDrawsInPixelsOfTheViewport) {
  NCameraComponent* c = Make("yes");
  scoped.game.camera.setPos(NVec3(1000, 2000, 3000));  // plays no part
  r->targetWidth = 800;
  r->targetHeight = 600;
  r->currentViewport = NRenderViewport();
  struct Case {
    NVec3 pixel;
    NVec3 clip;
  };
  // Depth: z / (far - near) + 0.5 with far - near = 100.
  const Case cases[] = {{{0, 0, 0}, {-1, 1, 0.5f}}, {{800, 600, 0}, {1, -1, 0.5f}},
                        {{400, 300, 50}, {0, 0, 1.0f}}, {{200, 450, -50}, {-0.5f, -0.5f, 0}}};
  const NMat4 m = c->GetModifiedViewProj();
  for (const Case& k : cases) {
    NVec4 v(k.pixel, 1.0f);
    v *= m.getTranspose();  // as a row vector
    EXPECT_NEAR(v.x, k.clip.x, 1e-6f);
    EXPECT_NEAR(v.y, k.clip.y, 1e-6f);
    EXPECT_NEAR(v.z, k.clip.z, 1e-6f);
    EXPECT_NEAR(v.w, 1.0f, 1e-6f);
  }
  // Half the width of the target: pixels are counted in the viewport.
  r->currentViewport.W = 0.5f;
  EXPECT_NEAR(c->GetModifiedViewProj().m[0], 2.0f / 400.0f, 1e-9f);
  // Before there is a target, nothing to divide by: the identity.
  r->targetWidth = 0;
  EXPECT_EQ(c->GetModifiedViewProj(), NMat4());
}

TEST_F(CameraComponentTest, ShakeDecaysByItsRateOverGameTime) {
  NCameraComponent::ShakeState& s = NCameraComponent::Shake;
  s.lastStep = 0;
  s.intensity = 8.0f;
  OneStep();
  EXPECT_NEAR(s.intensity, 7.0f, 1e-3f);  // 12.5 % gone
  int steps = 1;
  while (s.intensity > 0.0f && steps < 100) {
    OneStep();
    ++steps;
  }
  EXPECT_EQ(steps, 21);
  EXPECT_EQ(s.intensity, 0.0f);  // exactly 0 once below 0.5

  struct Case {
    const char* what;
    float intensity;
    float decay;
    float after;
  };
  const Case cases[] = {{"a rate of 24 ends any shake at once", 1000, 24, 0},
                        {"0.4 shakes nothing and is cleared", 0.4f, 3, 0},
                        {"no decay keeps it", 5, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.intensity = c.intensity;
    s.decayRate = c.decay;
    OneStep();
    EXPECT_NEAR(s.intensity, c.after, 1e-4f);
  }
}

TEST_F(CameraComponentTest, StepsAreDueEveryTwentyFourthAndCatchUpAfterAPause) {
  NCameraComponent::ShakeState& s = NCameraComponent::Shake;
  s.intensity = 100.0f;
  // The first step falls due once game time passes -1 + 1/24.
  NCameraComponent::StepShake(-1.0f + 1.0f / 24.0f - 0.001f);
  EXPECT_EQ(s.lastStep, -1.0f);
  NCameraComponent::StepShake(0.0f);
  // Caught up: 23 steps to just below 0, the first decaying by all the
  // time since the last step.
  EXPECT_NEAR(s.lastStep, -1.0f + 23.0f / 24.0f, 1e-5f);
  EXPECT_EQ(s.intensity, 0.0f);
}

TEST_F(CameraComponentTest, EachStepDrawsADirectionScaledByTheAmplitudes) {
  NCameraComponent::ShakeState& s = NCameraComponent::Shake;
  s.lastStep = 0;
  s.intensity = 50.0f;
  s.decayRate = 0.0f;
  s.xAmplitude = 2.0f;
  s.yAmplitude = 0.5f;
  s.offset.z = 3.0f;
  s.zFactor = 0.5f;
  for (int i = 0; i < 20; ++i) {
    OneStep();
    // A point of the unit circle stretched per axis (the table is good to
    // about 1e-4).
    const float x = s.offset.x / 2.0f, y = s.offset.y / 0.5f;
    EXPECT_NEAR(x * x + y * y, 1.0f, 1e-3f);
  }
  EXPECT_NEAR(s.offset.z, 3.0f * std::pow(0.5f, 20.0f), 1e-9f);

  // The sine table and its interpolation.
  const float* t = sintable;
  EXPECT_FLOAT_EQ(t[0], 0.0f);
  EXPECT_FLOAT_EQ(t[32], 0.707107f);
  EXPECT_FLOAT_EQ(t[64], 1.0f);
  EXPECT_FLOAT_EQ(t[192], -1.0f);
  EXPECT_NEAR(tsin(0.3f), std::sin(0.3f), 1e-4f);
  EXPECT_NEAR(tsin(6.2f + 1.5707964f), std::cos(6.2f), 1e-4f);
}

TEST_F(CameraComponentTest, TheGameStepAdvancesTheShakeToTheGameTime) {
  NCameraComponent* c = Make();
  NCameraComponent::ShakeState& s = NCameraComponent::Shake;
  s.intensity = 10.0f;
  scoped.game.gameTime = 0.5f;
  c->Tick_CommitUpdate(0.0f, 4);  // render phase: nothing
  EXPECT_EQ(s.lastStep, -1.0f);
  c->Tick_CommitUpdate(0.0f, 2);
  EXPECT_NEAR(s.lastStep, -1.0f + 35.0f / 24.0f, 1e-5f);
  // A second component in the same step finds nothing to do.
  NCameraComponent d;
  const float last = s.lastStep;
  d.Tick_CommitUpdate(0.0f, 2);
  EXPECT_EQ(s.lastStep, last);
}
