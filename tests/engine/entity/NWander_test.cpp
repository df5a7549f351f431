/*
 * Checks the displacement NWander sums from several taps that travel round one closed loop of
 * points: each tap's place on a cubic curve is weighted by a power of TapRatio, and the sum is
 * multiplied by Normalizer. The tests place taps by hand, move them through the tickable manager
 * or a direct Tick_CalcUpdate, and compare GetWander with values worked out here. Init is tested
 * both for drawing a new loop from a seeded generator and for refusing bad parameters. The manager
 * is a singleton, so the fixture destroys it around each test.
 */
#include "engine/entity/NWander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace {

constexpr float kRatio = 0.618034f;

class NWanderTest : public ::testing::Test {
 protected:
  void SetUp() override { NTickableManager::DestroyInstance(); }
  // The NWander objects are locals of the test bodies, so they are already gone when this destroys
  // the manager.
  void TearDown() override { NTickableManager::DestroyInstance(); }

  // Overwrites the leading taps without resizing Taps, so the list must not be longer than
  // NumTaps. Taps beyond the list keep their old place, which is why the tests that compute an
  // expected sum list every tap.
  static void PlaceTaps(NWander& w, std::initializer_list<NWanderTap> taps) {
    unsigned i = 0;
    for (const NWanderTap& tap : taps) w.Taps[i++] = tap;
  }
};

// The cubic Bezier from p1 to p2 in Bernstein form, control points half the
// neighbours' difference away.
NVec2 Curve(NVec2 p0, NVec2 p1, NVec2 p2, NVec2 p3, float t) {
  // These control points give both ends of a segment a slope of 1.5 times their neighbours'
  // difference, so adjoining segments meet smoothly. In one coordinate, points 0, 1, 2, 3 give c1
  // = 2 and c2 = 1, and t = 0.5 gives 0.125 + 0.75 + 0.375 + 0.25 = 1.5.
  const NVec2 c1 = p1 + (p2 - p0) * 0.5f;
  const NVec2 c2 = p2 - (p3 - p1) * 0.5f;
  const float s = 1.0f - t;
  return p1 * (s * s * s) + c1 * (3 * s * s * t) + c2 * (3 * s * t * t) + p2 * (t * t * t);
}

TEST_F(NWanderTest, DefaultSetUpUsesTheBuiltInLoop) {
  NWander w;
  EXPECT_EQ(w.NumPoints, 32);
  EXPECT_EQ(w.NumTaps, 3);
  EXPECT_EQ(w.TapRatio, kRatio);
  EXPECT_EQ(w.Speed, 1.0f);
  EXPECT_EQ(w.TimeScale, 1.0f);
  // The weights 1, 0.618034 and 0.381966 add up to 2, so a factor of 0.5 turns the weighted sum
  // into an average.
  EXPECT_NEAR(w.Normalizer, 0.5f, 1e-6f);
  ASSERT_EQ(w.Points.size(), 32u);
  ASSERT_EQ(w.Taps.size(), 3u);
  EXPECT_EQ(w.Points[0], NVec2(0.032831810f, -0.966995f));
  EXPECT_EQ(w.Points[13], NVec2(0.9250034f, 0.127618120f));
  EXPECT_EQ(w.Points[31], NVec2(0.634866540f, 0.1590258f));
  for (const NWanderTap& tap : w.Taps) {
    EXPECT_GE(tap.Index, 0);
    EXPECT_LT(tap.Index, 32);
    EXPECT_GE(tap.Phase, 0.0f);
    EXPECT_LT(tap.Phase, 1.0f);
  }
  // It is an engine tickable.
  EXPECT_EQ(w.TickFlags, 1);
}

TEST_F(NWanderTest, AtPhaseZeroEveryTapGivesItsControlPoint) {
  NWander w;
  PlaceTaps(w, {{3, 0.0f}, {10, 0.0f}, {31, 0.0f}});
  const NVec2 expected =
      (w.Points[3] + w.Points[10] * kRatio + w.Points[31] * (kRatio * kRatio)) * w.Normalizer;
  // With t = 0 the curve collapses to its start point, so neighbours must not show in the result,
  // not even for point 31, whose next neighbours lie past the end of the array.
  const NVec2 got = w.GetWander();
  EXPECT_FLOAT_EQ(got.x, expected.x);
  EXPECT_FLOAT_EQ(got.y, expected.y);

  // One tap and no scaling: exactly the point.
  NWanderParams single;
  single.NumTaps = 1;
  single.Normalizer = 1.0f;
  // A fixed seed makes Init draw the same loop on each run. Init also cuts Taps down to one, so
  // the single tap placed below is the whole sum.
  w.Random.Seed(7);
  ASSERT_TRUE(w.Init(single));
  for (int k : {0, 5, 31}) {
    SCOPED_TRACE(k);
    PlaceTaps(w, {{k, 0.0f}});
    EXPECT_EQ(w.GetWander(), w.Points[unsigned(k)]);
  }
}

TEST_F(NWanderTest, BetweenPointsEachTapFollowsTheCubicCurve) {
  NWander w;
  struct Case {
    int index;
    float phase;
  };
  // The indices are chosen for their neighbours: 0 needs point 31 before it, 31 needs points 0 and
  // 1 after it, and 30 needs point 0. Index 12 stays inside the array and tests a phase just short
  // of the next point.
  const Case cases[] = {{0, 0.5f}, {31, 0.25f}, {30, 0.75f}, {12, 0.999f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The other two taps are parked on point 0, so they add a known constant and only the first
    // tap's curve is under test.
    PlaceTaps(w, {{c.index, c.phase}, {0, 0.0f}, {0, 0.0f}});
    const NVec2 rest = (w.Points[0] * kRatio + w.Points[0] * (kRatio * kRatio));
    // Adding 32 before the remainder keeps the index from going negative: -1 becomes 31, and 33
    // becomes 1.
    const auto point = [&](int i) { return w.Points[unsigned((i + 32) % 32)]; };
    const NVec2 tap0 =
        Curve(point(c.index - 1), point(c.index), point(c.index + 1), point(c.index + 2), c.phase);
    const NVec2 expected = (tap0 + rest) * w.Normalizer;
    const NVec2 got = w.GetWander();
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
  }
}

TEST_F(NWanderTest, AnEngineTickMovesEachTapAtItsOwnSpeedAndWraps) {
  NWander w;
  // Two taps start at zero to show their bare step; the third starts at 30.9 so that its step
  // crosses the end of the loop.
  PlaceTaps(w, {{0, 0.0f}, {0, 0.0f}, {30, 0.9f}});
  NTickableManager::GetInstance()->Tick(2.5f, 2);  // not its phase
  EXPECT_EQ(w.Taps[0].Index, 0);
  NTickableManager::GetInstance()->Tick(2.5f, 1);
  // Speeds 1, 1/0.618034 and its square: 2.5, about 4.045 and about 6.545 points.
  EXPECT_EQ(w.Taps[0].Index, 2);
  EXPECT_NEAR(w.Taps[0].Phase, 0.5f, 1e-6f);
  EXPECT_EQ(w.Taps[1].Index, 4);
  EXPECT_NEAR(w.Taps[1].Phase, 0.045085f, 1e-5f);
  // 30.9 + 6.545 = 37.445, which wraps past 32 to point 5.
  EXPECT_EQ(w.Taps[2].Index, 5);
  EXPECT_NEAR(w.Taps[2].Phase, 0.445085f, 1e-5f);
}

TEST_F(NWanderTest, AnyDeltaLeavesTheTapsInRange) {
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float delta;
    float timeScale;
  };
  // The huge and infinite rows leave no usable fraction of a point, and the negative rows must
  // wrap upwards without the phase rounding to exactly 1.
  const Case cases[] = {{"huge", 1e30f, 1.0f},
                        {"huge scale", 1.0f, 3e38f},
                        {"backwards", -3.25f, 1.0f},
                        {"negative scale", 0.5f, -2.0f},
                        {"tiny", 1e-7f, 1.0f},
                        {"infinite", kInf, 1.0f},
                        {"not a number", std::nanf(""), 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh object, so taps damaged by one delta cannot fail the next case.
    NWander w;
    w.TimeScale = c.timeScale;
    w.Tick_CalcUpdate(c.delta, 1);
    for (const NWanderTap& tap : w.Taps) {
      EXPECT_GE(tap.Index, 0);
      EXPECT_LT(tap.Index, 32);
      EXPECT_GE(tap.Phase, 0.0f);
      EXPECT_LT(tap.Phase, 1.0f);
    }
    const NVec2 v = w.GetWander();
    // A NaN phase already fails the range checks above, since comparisons with NaN are false; this
    // also catches a result that overflows.
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  }
}

TEST_F(NWanderTest, BackwardsTimeRunsTheTapsBack) {
  NWander w;
  PlaceTaps(w, {{1, 0.25f}, {0, 0.0f}, {0, 0.0f}});
  // The first tap has speed 1, so the delta is its movement in points.
  w.Tick_CalcUpdate(-0.5f, 1);
  // 1.25 - 0.5 = 0.75; then 0.75 - 1 wraps to 31.75.
  EXPECT_EQ(w.Taps[0].Index, 0);
  EXPECT_NEAR(w.Taps[0].Phase, 0.75f, 1e-6f);
  w.Tick_CalcUpdate(-1.0f, 1);
  EXPECT_EQ(w.Taps[0].Index, 31);
  EXPECT_NEAR(w.Taps[0].Phase, 0.75f, 1e-6f);
}

TEST_F(NWanderTest, TimeScaleZeroFreezesTheDisplacement) {
  NWander w;
  w.TimeScale = 0.0f;
  const NVec2 before = w.GetWander();
  for (float delta : {0.016f, 1.0f, 250.0f}) NTickableManager::GetInstance()->Tick(delta, 1);
  // Exact equality is meant: with a scale of zero even 250 seconds may not shift a phase by
  // rounding.
  EXPECT_EQ(w.GetWander(), before);
  w.TimeScale = 1.0f;
  NTickableManager::GetInstance()->Tick(0.25f, 1);
  // Proves that the taps were frozen by the scale and not merely left out of the tick.
  EXPECT_NE(w.GetWander(), before);
}

// The spread test, restated: along each direction some point lies beyond 0.9
// on both sides and the mean is within 0.05.
void ExpectSpread(const NUtilVector<NVec2>& points) {
  // All four directions have unit length, so the dot product is a plain distance along each and
  // one limit of 0.9 fits them all.
  const NVec2 directions[4] = {{1, 0}, {0, 1}, {0.707106770f, 0.707106770f}, {-0.707106770f, 0.707106770f}};
  for (const NVec2& d : directions) {
    // Points inside the unit circle project to between -1 and 1, so these starting values give way
    // to the first point. An empty list would keep them and fail the limits.
    float lowest = 1, highest = -1, sum = 0;
    for (const NVec2& p : points) {
      lowest = std::min(lowest, p.dot(d));
      highest = std::max(highest, p.dot(d));
      sum += p.dot(d);
    }
    EXPECT_LT(lowest, -0.9f);
    EXPECT_GT(highest, 0.9f);
    EXPECT_LT(std::fabs(sum / float(points.size())), 0.05f);
  }
}

TEST_F(NWanderTest, InitDrawsASpreadCentredLoopFromItsOwnGenerator) {
  for (int count : {24, 32, 100}) {
    SCOPED_TRACE(count);
    NWander w;
    // TimeScale is not among the parameters, so Init must leave this value alone.
    w.TimeScale = 2.0f;
    w.Random.Seed(2024);
    NWanderParams params;
    params.NumPoints = count;
    params.NumTaps = 2;
    params.TapRatio = 0.5f;
    params.Speed = 3.0f;
    params.Normalizer = 0.75f;
    ASSERT_TRUE(w.Init(params));
    EXPECT_EQ(w.NumPoints, count);
    EXPECT_EQ(w.NumTaps, 2);
    EXPECT_EQ(w.TapRatio, 0.5f);
    EXPECT_EQ(w.Speed, 3.0f);
    EXPECT_EQ(w.Normalizer, 0.75f);
    EXPECT_EQ(w.TimeScale, 2.0f);
    ASSERT_EQ(w.Points.size(), unsigned(count));
    ASSERT_EQ(w.Taps.size(), 2u);
    for (const NVec2& p : w.Points) EXPECT_LE(p.lengthSquared(), 1.0f + 1e-6f);
    for (const NWanderTap& tap : w.Taps) EXPECT_LT(tap.Index, count);
    ExpectSpread(w.Points);

    // The same seed draws the same loop.
    NWander again;
    again.Random.Seed(2024);
    ASSERT_TRUE(again.Init(params));
    // The parameters must match as well as the seed for the two loops to be equal point by point.
    for (unsigned i = 0; i < w.Points.size(); ++i) EXPECT_EQ(again.Points[i], w.Points[i]);
  }
}

TEST_F(NWanderTest, InitRefusesParametersThatCannotWorkAndKeepsTheOldLoop) {
  trov_test::TempUserFolder folder;
  // Declared after the folder, so it is destroyed while the folder still exists.
  trov_test::ScopedCore core("TROV Test", true);
  const float kNaN = std::nanf("");
  struct Case {
    const char* name;
    NWanderParams params;
  };
  // Each row spoils one value of an otherwise good set, so a refusal can only come from that
  // value.
  const Case cases[] = {
      {"no points", {0, 3, kRatio, 1, 0.5f}},
      {"negative points", {-5, 3, kRatio, 1, 0.5f}},
      {"too few points to spread", {3, 3, kRatio, 1, 0.5f}},
      {"too many points", {NWander::kMaxPoints + 1, 3, kRatio, 1, 0.5f}},
      {"no taps", {32, 0, kRatio, 1, 0.5f}},
      {"too many taps", {32, NWander::kMaxTaps + 1, kRatio, 1, 0.5f}},
      {"zero ratio", {32, 3, 0.0f, 1, 0.5f}},
      {"negative ratio", {32, 3, -0.5f, 1, 0.5f}},
      {"ratio not a number", {32, 3, kNaN, 1, 0.5f}},
      {"infinite speed", {32, 3, kRatio, std::numeric_limits<float>::infinity(), 0.5f}},
      {"normalizer not a number", {32, 3, kRatio, 1, kNaN}},
      // Allowed, but four random points practically never pass: the draw budget ends it.
      {"spread never found", {4, 3, kRatio, 1, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NWander w;
    // Matters for the last case, whose outcome depends on the points drawn; the seed makes it
    // repeatable.
    w.Random.Seed(99);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(w.Init(c.params));
    // The capture ends before the remaining checks, so their own failure output is not swallowed.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("NWander::Init"), std::string::npos) << log;
    // The loop and settings from construction must still be in place, which shows that a refused
    // Init changes nothing, even when it fails only after drawing points.
    EXPECT_EQ(w.NumPoints, 32);
    EXPECT_EQ(w.NumTaps, 3);
    EXPECT_EQ(w.TapRatio, kRatio);
    ASSERT_EQ(w.Points.size(), 32u);
    EXPECT_EQ(w.Points[0], NVec2(0.032831810f, -0.966995f));
    EXPECT_EQ(w.Taps.size(), 3u);
  }
}

}  // namespace
