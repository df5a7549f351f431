/*
 * Tests single collision pieces on their own, without a space or primitives around them.
 * ThickSurfaceTest comes first because the expected T values of the pieces contain the skin that
 * it keeps in front of a surface. A piece's Sweep returns true for a miss and false for a hit, and
 * on a hit it fills in T, Position and Normal. The later tests cover rounding on slopes and kinds
 * that cannot be hit.
 */
#include "engine/physics/NExpandedCollision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/NCollisionResult.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using physics_test::Near;
using physics_test::kSkin;

// The time at which the mover is one skin in front of the plane is worked out along the normal,
// and t takes it only if it is earlier. A negative time becomes 0 and one past the end means no
// hit. In the last row the skin would give (0.015 - 20) / -20 = 0.99925, so the 0.25 passed in
// stays.
TEST(ThickSurfaceTest, StopsTheSkinInFrontOfThePlaneNeverLaterNorBeforeTheStart) {
  struct Case {
    const char* name;
    NVec3 start, end, point;
    float t;
    bool answer;
    float tAfter;
  };
  // A start point 20 above the origin, not a direction.
  const NVec3 down(0, 20, 0);
  const Case kCases[] = {
      // Plane y = 10 with normal +y, reached half way from y 20 to y 0.
      {"pulled back", down, NVec3(0, 0, 0), NVec3(0, 10, 0), 0.5f, true, (10 + kSkin - 20) / -20.0f},
      {"starts inside the skin", NVec3(0, 10.01f, 0), NVec3(0, 0, 0), NVec3(0, 10, 0), 0.001f, true, 0.0f},
      // (10.015 - 20) / (15 - 20) = 1.997: past the end.
      {"plane past the end", down, NVec3(0, 15, 0), NVec3(0, 10, 0), 2.0f, false, 0.0f},
      {"no motion along the normal keeps t", NVec3(0, 20, 0), NVec3(5, 20, 0), NVec3(0, 10, 0), 0.3f, true, 0.3f},
      {"never later than the raw hit", down, NVec3(0, 0, 0), NVec3(0, 0, 0), 0.25f, true, 0.25f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Goes in as the raw hit time and comes back pulled forward. After a false answer its value is
    // not checked.
    float t = c.t;
    EXPECT_EQ(ThickSurfaceTest(c.start, c.end, c.point, NVec3(0, 1, 0), kSkin, t), c.answer);
    if (c.answer) {
      EXPECT_NEAR(t, c.tAfter, 1e-6f);
    }
  }
}

// A line from (10, 10) to (-10, 10) faces +y.
NExpandedCollision Line() { return NExpandedCollision::MakeLine(NVec3(10, 10, 0), NVec3(-10, 10, 0)); }

// A line's front is to the right of the way from A to B. A mover starting within the skin is
// stopped at T 0 where it stands, not pushed back out. The end B itself still counts, while half a
// unit beyond it does not.
TEST(LineSweep, HitsOnlyFromTheFrontWithinItsEnds) {
  struct Case {
    const char* name;
    NVec3 start, end;
    bool hit;
    float t;
    NVec3 position;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case kCases[] = {
      {"down onto the front", NVec3(0, 20, 0), NVec3(0, 0, 0), true, 0.49925f, NVec3(0, 10.015f, 0)},
      {"up through the back", NVec3(0, 0, 0), NVec3(0, 20, 0), false, inf, NVec3()},
      {"starting 0.01 in front", NVec3(0, 10.01f, 0), NVec3(0, 0, 0), true, 0.0f, NVec3(0, 10.01f, 0)},
      {"parallel", NVec3(-20, 12, 0), NVec3(20, 12, 0), false, inf, NVec3()},
      {"meets the plane beyond B", NVec3(-10.5f, 20, 0), NVec3(-10.5f, 0, 0), false, inf, NVec3()},
      {"meets the plane exactly at B", NVec3(-10, 20, 0), NVec3(-10, 0, 0), true, 0.49925f, NVec3(-10, 10.015f, 0)},
      {"stops short of the line", NVec3(0, 20, 0), NVec3(0, 11, 0), false, inf, NVec3()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NCollisionResult out;
    const bool miss = Line().Sweep(out, c.start, c.end, 0);
    EXPECT_EQ(!miss, c.hit);
    // After a miss there is no hit to compare; a wrong answer has already been reported by the
    // line above.
    if (!c.hit || miss) continue;
    EXPECT_NEAR(out.T, c.t, 1e-6f);
    EXPECT_TRUE(Near(out.Position, c.position));
    EXPECT_TRUE(Near(out.Normal, NVec3(0, 1, 0), 1e-6f));
    // A piece does not know which primitive it came from, so naming the hit is left to the caller.
    EXPECT_TRUE(out.Hit.IsNull());
  }
}

// Only the way in from outside counts. A mover that starts inside gets out freely, and without any
// motion there is no hit. With the skin T is 4.985 / 20 = 0.24925 instead of 0.25.
TEST(SphereSweep, HitsFromOutsideAndLetsAStartInsideLeave) {
  const NExpandedCollision sphere = NExpandedCollision::MakeSphere(NVec3(0, 0, 0), 5);
  NCollisionResult out;
  ASSERT_FALSE(sphere.Sweep(out, NVec3(-10, 0, 0), NVec3(10, 0, 0), 0));
  // Surface at x = -5, a quarter of the way; the skin pulls it back.
  EXPECT_NEAR(out.T, (5.0f - kSkin) / 20.0f, 1e-6f);
  EXPECT_TRUE(Near(out.Normal, NVec3(-1, 0, 0), 1e-6f));
  EXPECT_TRUE(Near(out.Position, NVec3(-5.015f, 0, 0)));

  EXPECT_TRUE(sphere.Sweep(out, NVec3(1, 0, 0), NVec3(10, 0, 0), 0)) << "start inside";
  EXPECT_TRUE(sphere.Sweep(out, NVec3(-10, 6, 0), NVec3(10, 6, 0), 0)) << "passes beside";
  EXPECT_TRUE(sphere.Sweep(out, NVec3(-10, 0, 0), NVec3(-10, 0, 0), 0)) << "no motion";
  EXPECT_TRUE(sphere.Sweep(out, NVec3(10, 0, 0), NVec3(20, 0, 0), 0)) << "moving away";
}

// The cylinder has no caps: a move along the axis passes through both ends. Falling from y 10, the
// point meets the side at y 2 after 8 of 20 units, less the skin: 0.39925.
TEST(CylinderSweep, HitsItsSideBetweenTheEndsOnly) {
  // Axis along x from 0 to 10, radius 2.
  const NExpandedCollision cylinder = NExpandedCollision::MakeCylinder(NVec3(0, 0, 0), NVec3(10, 0, 0), 2);
  NCollisionResult out;
  ASSERT_FALSE(cylinder.Sweep(out, NVec3(5, 10, 0), NVec3(5, -10, 0), 0));
  EXPECT_NEAR(out.T, (8.0f - kSkin) / 20.0f, 1e-6f);
  EXPECT_TRUE(Near(out.Normal, NVec3(0, 1, 0), 1e-6f));

  EXPECT_TRUE(cylinder.Sweep(out, NVec3(-5, 0, 0), NVec3(20, 0, 0), 0)) << "along the axis";
  EXPECT_TRUE(cylinder.Sweep(out, NVec3(-5, 1, 0), NVec3(20, 1, 0), 0)) << "parallel to the axis, inside";
  EXPECT_TRUE(cylinder.Sweep(out, NVec3(11, 10, 0), NVec3(11, -10, 0), 0)) << "beyond B";
  EXPECT_TRUE(cylinder.Sweep(out, NVec3(-1, 10, 0), NVec3(-1, -10, 0), 0)) << "before A";
}

// The corners run counter-clockwise seen from +z. Points on an edge count as hits, so a mover
// cannot slip between two triangles that share one: (5, 5) lies exactly on x + y = 10 and is hit,
// (8, 8) lies outside.
TEST(TriangleSweep, HitsItsFrontInsideOrOnTheEdges) {
  // In the plane z = 0, front side +z.
  const NExpandedCollision triangle =
      NExpandedCollision::MakeTriangle(NVec3(0, 0, 0), NVec3(10, 0, 0), NVec3(0, 10, 0));
  struct Case {
    const char* name;
    NVec3 start, end;
    bool hit;
  };
  const Case kCases[] = {
      {"inside", NVec3(2, 2, 10), NVec3(2, 2, -10), true},
      {"exactly on an edge", NVec3(5, 0, 10), NVec3(5, 0, -10), true},
      {"on the hypotenuse", NVec3(5, 5, 10), NVec3(5, 5, -10), true},
      {"outside", NVec3(8, 8, 10), NVec3(8, 8, -10), false},
      {"from behind", NVec3(2, 2, -10), NVec3(2, 2, 10), false},
      {"in the plane", NVec3(-5, 2, 0), NVec3(15, 2, 0), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NCollisionResult out;
    EXPECT_EQ(!triangle.Sweep(out, c.start, c.end, 0), c.hit);
    if (c.hit) {
      EXPECT_NEAR(out.T, (10.0f - kSkin) / 20.0f, 1e-6f);
    }
  }
}

TEST(ExpandedCollision, ASlideAlongASlopeWithinItsSkinRunsOnInsteadOfStopping) {
  // A 45-degree line and a triangle on the same slope, and a mover resting
  // the skin in front of them. What a slide leaves of a move (the move less
  // its part along the normal) is parallel in exact arithmetic but leans a
  // rounding error into the surface; a move that really leans in still hits.
  const NVec3 n = Normalize(NVec3(-1, -1, 0));
  const NExpandedCollision line = NExpandedCollision::MakeLine(NVec3(-100, 100, 0), NVec3(100, -100, 0));
  const NExpandedCollision triangle =
      NExpandedCollision::MakeTriangle(NVec3(-100, 100, -50), NVec3(100, -100, -50), NVec3(-100, 100, 200));
  for (const NExpandedCollision* piece : {&line, &triangle}) {
    SCOPED_TRACE(piece->Kind);
    // One skin out along the normal from the origin, which lies on the line and within the
    // triangle.
    const NVec3 start = n * kSkin;
    int rounded = 0;
    for (int i = 1; i <= 200; ++i) {
      // The slope of the move changes with i, so that the projection below rounds differently from
      // one move to the next.
      const NVec3 d(1.0f, 0.0987654f * float(i) / 37.0f, 0.0f);
      const NVec3 along = d - Projection(d, n);
      // Counts the moves that rounding tilted into the surface. Without at least one of them the
      // loop would pass even if the sweep had no tolerance.
      rounded += along.dot(n) < 0.0f;
      NCollisionResult out;
      EXPECT_TRUE(piece->Sweep(out, start, start + along, 0)) << i;
    }
    EXPECT_GT(rounded, 0) << "no move leaned in by rounding: the cases test nothing";
    NCollisionResult out;
    // Against the normal this move goes 0.01 / 1.414 = 0.0071 over a length of 1.41, far more than
    // rounding produces, so the tolerance must not swallow it.
    EXPECT_FALSE(piece->Sweep(out, start, start + NVec3(1, -0.99f, 0), 0)) << "leaning in by 0.3 degrees";
    EXPECT_NEAR(out.T, 0.0f, 1e-4f) << "stopped where it stands";
  }
}

// The unknown piece has the geometry of a line that this same move would hit, so it is the Kind
// alone that makes it a miss. A piece built by default has Kind 0 and is passed in the same way.
TEST(ExpandedCollision, CirclesAndEmptyPiecesAreNeverHit) {
  NExpandedCollision circle;
  circle.Kind = NExpandedCollision::KindCircle;
  NExpandedCollision empty;
  NExpandedCollision unknown = NExpandedCollision::MakeLine(NVec3(10, 10, 0), NVec3(-10, 10, 0));
  unknown.Kind = 9;
  for (const NExpandedCollision* piece : {&circle, &empty, &unknown}) {
    NCollisionResult out;
    EXPECT_TRUE(piece->Sweep(out, NVec3(0, 20, 0), NVec3(0, 0, 0), 0));
  }
  EXPECT_EQ(empty.Kind, 0);
}

}  // namespace
