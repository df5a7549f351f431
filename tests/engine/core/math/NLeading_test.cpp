/*
 * Checks the launch velocity that makes a shot meet a moving target in the plane. Lead is given
 * the shot's total speed and finds a direction; LeadWithGravity is given the vertical launch speed
 * and finds the horizontal one. Each test runs a table of named cases, including those where no
 * meeting is possible and a fallback velocity is expected.
 */
#include "engine/core/math/NLeading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
void ExpectNear(const NVec2& a, const NVec2& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}
}  // namespace

TEST(NLeading, LeadAimsWhereTheTargetWillBe) {
  struct Case {
    const char* name;
    NVec2 shooter, target, velocity;
    float speed;
    NVec2 expected;
  };
  const float s = std::sqrt(200.0f) / 2;  // meets (10, 10) after 2 s
  // A target fleeing at 20 from a shot of 5 is never met, so the shot flies at full speed toward
  // the target's present place. With shooter and target on one point there is no direction, and
  // the result is zero.
  const Case kCases[] = {
      {"resting target", {1, 1}, {4, 5}, {0, 0}, 10, {6, 8}},
      {"crossing target", {0, 0}, {10, 0}, {0, 5}, s, {5, 5}},
      {"fleeing faster", {0, 0}, {10, 0}, {20, 0}, 5, {5, 0}},
      {"as fast as the shot, fleeing", {0, 0}, {0, 10}, {0, 5}, 5, {0, 5}},
      {"target on the shooter", {3, 3}, {3, 3}, {0, 0}, 5, {0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const NVec2 v = NLeading::Lead(c.shooter, NVec2(99, -99), c.target, c.velocity, c.speed);
    ExpectNear(v, c.expected);
    // Exact equality with a different second argument shows that this argument has no influence
    // here.
    EXPECT_EQ(NLeading::Lead(c.shooter, NVec2(0, 0), c.target, c.velocity, c.speed), v);
  }
}

TEST(NLeading, LeadWithGravityChoosesAndClampsTheHorizontalSpeed) {
  struct Case {
    const char* name;
    NVec2 shooter, defaultVelocity, target, velocity;
    float gravity, launchY;
    NVec2 expected;
  };
  // With gravity -10 and launch speed 10 the shot is back at height 0 after 2 s.
  const Case kCases[] = {
      {"meets in time", {0, 0}, {8, 0}, {10, 0}, {0, 0}, -10, 10, {5, 10}},
      {"moving target", {0, 0}, {8, 0}, {10, 0}, {1, 0}, -10, 10, {6, 10}},
      {"clamped", {0, 0}, {3, 0}, {10, 0}, {0, 0}, -10, 10, {3, 10}},
      {"clamped, keeps sign", {0, 0}, {3, 0}, {-10, 0}, {0, 0}, -10, 10, {-3, 10}},
      {"out of reach", {0, 0}, {3, 0}, {10, 100}, {0, 0}, -10, 10, {3, 10}},
      {"only in the past", {0, 0}, {-2, 0}, {10, 0}, {0, 0}, -10, -10, {-2, -10}},
  };
  // The moving target is at 10 + 2 * 1 = 12 on landing, so x must be 12 / 2 = 6. The default x
  // limits the size: -10 / 2 = -5 becomes -3. A height of 100 lies above the peak of 5, so the
  // default x is used.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectNear(NLeading::LeadWithGravity(c.shooter, c.defaultVelocity, c.target, c.velocity,
                                         c.gravity, c.launchY),
               c.expected);
  }
}
