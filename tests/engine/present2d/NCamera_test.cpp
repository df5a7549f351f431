// The camera's matrices, lazy updates, quantised orthographic eye, moves,
// turns with the pitch limit, projection and orthographic bounds.
#include "engine/present2d/NCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/NMathFtns.h"
#include "tests/engine/present2d/PresentTestSupport.h"

using present_test::ExpectMatrixNear;

namespace {

void ExpectVec3Near(NVec3 a, NVec3 b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

NMat4 Rows(NVec4 a, NVec4 b, NVec4 c, NVec4 d) { return NMat4(a, b, c, d); }

}  // namespace

TEST(NCamera, NewCameraLooksAlongXWithZUpAndIsUpToDate) {
  NCamera c(kPi / 2, 1.0f, 1.0f, 100.0f);
  EXPECT_FALSE(c.dirty);
  EXPECT_EQ(c.targetAspectRatio, -1.0f);
  EXPECT_TRUE(c.useWorldUp);
  EXPECT_FLOAT_EQ(c.pitchLimit, 1.553343f);
  ExpectVec3Near(c.left, NVec3(0, 1, 0));
  ExpectVec3Near(c.up, NVec3(0, 0, 1));
  // View: x = -left, y = up, z = -forward; the eye at the origin.
  ExpectMatrixNear(c.getViewMatrix(),
                   Rows({0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}));
  // 90 degrees: both scales 1; depth 0 to 1 between the clip planes.
  ExpectMatrixNear(c.getProjMatrix(), Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 100.0f / -99.0f, -1},
                                           {0, 0, 100.0f / -99.0f, 0}));
  ExpectMatrixNear(c.getViewProjMatrix(), c.getViewMatrix() * c.getProjMatrix());
}

TEST(NCamera, ProjectsPointsToClipSpaceAndBack) {
  NCamera c(kPi / 2, 1.0f, 1.0f, 100.0f);
  struct Case {
    NVec3 world;
    NVec3 clip;
  };
  // In front at distance 10: x = -y / 10 (left is +y), y = z / 10, depth
  // (10 x 100 - 100) / (99 x 10).
  const Case cases[] = {
      {{10, -2, 3}, {0.2f, 0.3f, 900.0f / 990.0f}},
      {{1, 0, 0}, {0, 0, 0}},      // on the near plane
      {{100, 50, 0}, {-0.5f, 0, 1}},  // on the far plane
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.world.x << "," << k.world.y << "," << k.world.z);
    ExpectVec3Near(c.project(k.world), k.clip);
    ExpectVec3Near(c.unproject(k.clip), k.world, 5e-3f);
  }
}

TEST(NCamera, SettersMarkDirtyAndReadsBringTheCameraUpToDate) {
  NCamera c(1.0f, 1.0f, 0.1f, 10.0f);
  c.setPos(NVec3(1, 2, 3));
  EXPECT_TRUE(c.dirty);
  EXPECT_EQ(c.view.m[12], 0.0f);  // nothing recomputed yet
  c.getViewMatrix();
  EXPECT_FALSE(c.dirty);
  // left . eye, -up . eye, forward . eye
  EXPECT_FLOAT_EQ(c.view.m[12], 2.0f);
  EXPECT_FLOAT_EQ(c.view.m[13], -3.0f);
  EXPECT_FLOAT_EQ(c.view.m[14], 1.0f);

  c.setFOV(90.0f);  // degrees in perspective mode
  EXPECT_NEAR(c.fovOrHeight, 1.5707963f, 1e-6f);
  c.toggleOrthographic(true, 208.0f);
  c.setFOV(208.0f);  // a height in orthographic mode
  EXPECT_EQ(c.fovOrHeight, 208.0f);

  c.lookAt(NVec3(1, 2, 13));
  ExpectVec3Near(c.forward, NVec3(0, 0, 1));
  c.setForward(NVec3(0, 3, 0));
  ExpectVec3Near(c.forward, NVec3(0, 1, 0));
}

TEST(NCamera, QuantisedOrthographicEyeIsRoundedButThePositionIsNot) {
  NCamera c(1.0f, 1.25f, 0.1f, 10.0f);
  c.toggleOrthographic(true, 208.0f);
  c.setPos(NVec3(10.5f, 3.49f, 0));
  c.update();
  c.toggleOrthoQuantized(true);
  EXPECT_TRUE(c.dirty);
  c.update();
  // left . eye, -up . eye, forward . eye with the eye (11, 3, 0).
  EXPECT_FLOAT_EQ(c.view.m[12], 3.0f);
  EXPECT_FLOAT_EQ(c.view.m[14], 11.0f);
  EXPECT_FLOAT_EQ(c.position.x, 10.5f);
  EXPECT_FLOAT_EQ(c.position.y, 3.49f);
  // Orthographic: +-104 x 1.25 across and +-104 up and down map to +-1.
  EXPECT_NEAR(c.projection.m[0], 2.0f / 260.0f, 1e-7f);
  EXPECT_NEAR(c.projection.m[5], 2.0f / 208.0f, 1e-7f);
  EXPECT_NEAR(c.projection.m[10], 1.0f / (0.1f - 10.0f), 1e-7f);
  EXPECT_NEAR(c.projection.m[14], 0.1f / (0.1f - 10.0f), 1e-7f);

  // Quantising a perspective camera changes nothing until it turns orthographic.
  NCamera p(1.0f, 1.0f, 0.1f, 10.0f);
  p.setPos(NVec3(0.4f, 0.6f, 0));
  p.update();
  p.toggleOrthoQuantized(true);
  EXPECT_FALSE(p.dirty);
  p.toggleOrthographic(true, 10.0f);
  p.update();
  EXPECT_FLOAT_EQ(p.view.m[12], 1.0f);  // left . (0, 1, 0)
}

TEST(NCamera, TargetAspectKeepsTheHorizontalExtentOnNarrowScreens) {
  NCamera wide(1.0f, 1.333f, 0.1f, 10.0f);
  NCamera narrow(1.0f, 1.0f, 0.1f, 10.0f);
  narrow.setTargetAspectRatio(1.333f);
  const NMat4 w = wide.getProjMatrix(), n = narrow.getProjMatrix();
  EXPECT_NEAR(n.m[0], w.m[0], 1e-5f);
  EXPECT_NEAR(n.m[5], n.m[0], 1e-5f);  // y scale = aspect x x scale
  EXPECT_LT(n.m[5], w.m[5]);           // the vertical view grew
  // At or above the target the vertical field of view is kept.
  NCamera wider(1.0f, 2.0f, 0.1f, 10.0f);
  wider.setTargetAspectRatio(1.333f);
  EXPECT_NEAR(wider.getProjMatrix().m[5], 1.0f / std::tan(0.5f), 1e-5f);
}

TEST(NCamera, PitchStopsAtTheLimitAboveAndBelowTheHorizon) {
  NCamera c(1.0f, 1.0f, 0.1f, 10.0f);
  c.adjustPitch(2.0f);
  EXPECT_NEAR(c.forward.z, std::sin(1.553343f), 1e-5f);
  EXPECT_NEAR(c.forward.x, std::cos(1.553343f), 1e-5f);
  c.update();
  c.adjustPitch(-0.1f);  // back down works normally
  EXPECT_NEAR(c.forward.z, std::sin(1.553343f - 0.1f), 1e-5f);
  c.update();
  c.adjustPitch(-4.0f);
  EXPECT_NEAR(c.forward.z, -std::sin(1.553343f), 1e-5f);
  c.update();
  c.adjustPitch(0.5f);
  EXPECT_NEAR(c.forward.z, -std::sin(1.553343f - 0.5f), 1e-5f);
}

TEST(NCamera, MovesAndTurns) {
  NCamera c(1.0f, 1.0f, 0.1f, 10.0f);
  c.adjustPitch(0.5f);
  c.update();
  // Level moves ignore the pitch; free moves follow it.
  c.moveForwardFPS(2.0f);
  ExpectVec3Near(c.position, NVec3(2, 0, 0));
  c.moveLeftFPS(1.0f);
  ExpectVec3Near(c.position, NVec3(2, 1, 0));
  c.moveUpFPS(1.0f);
  ExpectVec3Near(c.position, NVec3(2, 1, 1));
  c.setPos(NVec3(0, 0, 0));
  c.moveForward(1.0f);
  ExpectVec3Near(c.position, NVec3(std::cos(0.5f), 0, std::sin(0.5f)));
  c.move(NVec3(1, 1, 1), 2.0f);
  ExpectVec3Near(c.position, NVec3(std::cos(0.5f) + 2, 2, std::sin(0.5f) + 2));

  NCamera y(1.0f, 1.0f, 0.1f, 10.0f);
  y.adjustYaw(kPi / 2);  // a quarter turn about up, towards the left
  ExpectVec3Near(y.forward, NVec3(0, 1, 0));
  y.update();
  ExpectVec3Near(y.left, NVec3(-1, 0, 0));

  // Roll lasts only on a camera with its own up.
  NCamera r(1.0f, 1.0f, 0.1f, 10.0f);
  r.adjustRoll(kPi / 2);
  r.update();
  ExpectVec3Near(r.up, NVec3(0, 0, 1));
  r.useWorldUp = false;
  r.adjustRoll(kPi / 2);
  r.update();
  ExpectVec3Near(r.up, NVec3(0, -1, 0));
}

TEST(NCamera, WorldUpComesFromThePhysics) {
  present_test::FakeSpatial spatial;
  spatial.worldUp = NVec3(0, -1, 0);  // the game's: y grows downwards
  NCamera c(1.0f, 1.0f, 0.1f, 10.0f);
  c.setForward(NVec3(0, 0, -1));
  c.update();
  ExpectVec3Near(c.left, NVec3(1, 0, 0));
  ExpectVec3Near(c.up, NVec3(0, -1, 0));
}

TEST(NCamera, OrthographicBounds) {
  NCamera c(1.0f, 1.25f, 0.1f, 10.0f);
  NOrthoBounds none = c.GetOrthoBounds();
  EXPECT_EQ(none.minY, 0.0f);
  EXPECT_EQ(none.maxX, 0.0f);
  c.toggleOrthographic(true, 208.0f);
  c.setPos(NVec3(100, 50, 7));
  c.toggleOrthoQuantized(true);
  const NOrthoBounds b = c.GetOrthoBounds();
  EXPECT_FLOAT_EQ(b.minY, -54.0f);
  EXPECT_FLOAT_EQ(b.maxY, 154.0f);
  EXPECT_FLOAT_EQ(b.minX, -30.0f);
  EXPECT_FLOAT_EQ(b.maxX, 230.0f);
}
