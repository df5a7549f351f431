/*
 * Runs whole moves through the collision space and checks the records they leave. Primitives join
 * the shared space's list when built and leave it when destroyed, so what is alive in a test body
 * is what a move can meet. A sweep fills results with one record per hit in the order met, then a
 * closing record with a null Hit for where the mover ends, and it returns true when nothing was
 * hit. Responses, overrides, filters and ties are checked with fixed numbers; a random run at the
 * end checks that movers stay out of blocking boxes.
 */
#include "engine/physics/NCollisionSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSurfaceOverrideComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Node;
using physics_test::Blocker;
using physics_test::Near;
using physics_test::PhysicsTest;
using physics_test::Placed;
using physics_test::PlacedBox;
using physics_test::PlacedPoint;
using physics_test::Toucher;

// The closing record of a sweep carries this as its T, since no surface was met there.
const float kInf = std::numeric_limits<float>::infinity();

class SweepTest : public PhysicsTest {
 protected:
  // gtest calls this before each test body. It overrides the base set-up, so that one has to be
  // called by hand.
  void SetUp() override {
    PhysicsTest::SetUp();
    NPhysicsServices::Install();
  }
  NCollisionSpace* Space() { return NCollisionSpace::GetInstance(); }
};

// The constructors register: three primitives are built and the list already holds three before
// the first AddCollision, which therefore finds a known primitive and changes nothing.
TEST_F(SweepTest, PrimitivesAreListedOnceInRegistrationOrderForTheirWholeLife) {
  auto a = std::make_unique<NCollisionPoint>();
  auto b = std::make_unique<NCollisionBox>();
  auto c = std::make_unique<NCollisionSphere>();
  NUtilVector<NCollisionInterface*>& list = Space()->Primitives;
  ASSERT_EQ(list.count, 3u);
  Space()->AddCollision(a.get());
  EXPECT_EQ(list.count, 3u);
  // Building the stranger brings the list to four. The first removal takes it back to three, and
  // the second finds nothing and must leave the others alone.
  NCollisionPoint stranger;
  Space()->RemoveCollision(&stranger);
  Space()->RemoveCollision(&stranger);
  EXPECT_EQ(list.count, 3u);
  // Destruction alone unregisters. The reference to the list stays valid, and c moves down to
  // index 1 so that no gap is left behind a.
  b.reset();
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(list[0], a.get());
  EXPECT_EQ(list[1], c.get());
  EXPECT_EQ(NPhysicsGlobals::WorldUp, NVec3(0, 0, 1));
}

// The distant box gives the sweep a candidate to reject. The end is compared exactly, not with a
// tolerance: a free move must hand back the requested end itself, without recomputing it from the
// start and a fraction.
TEST_F(SweepTest, AMoveThatHitsNothingEndsAtTheEnd) {
  PlacedPoint mover{NVec3()};
  auto far = Blocker(NVec3(100, 100, 0), NVec3(1, 1, 1));
  EXPECT_TRUE(Sweep(&mover.shape, NVec3(0, 0, 0), NVec3(10, -5, 0)));
  ASSERT_EQ(results.count, 1u);
  EXPECT_EQ(results[0].Position, NVec3(10, -5, 0));
  EXPECT_EQ(results[0].T, kInf);
  EXPECT_TRUE(results[0].Hit.IsNull());
}

// A point falls from (0, 10) to (10, -10) onto a box whose top edge lies on
// y = 0: the skin stops it at T (10 + 0.015 - 20) / -20 = 0.49925, at
// (4.9925, 0.015); the rest of the move is (5.0075, -10.015).
TEST_F(SweepTest, EachResponseTurnsTheRestOfTheMove) {
  // One response with its sweep flags; end is where the closing record must lie, while the first
  // hit is the same in each row.
  struct Case {
    const char* name;
    CollisionResponse response;
    uint32_t flags;
    NVec3 end;
  };
  const Case kCases[] = {
      // The rest along the surface.
      {"slide", CollisionResponse_Slide, 0, NVec3(10, 0.015f, 0)},
      {"redirect", CollisionResponse_Redirect, 0, NVec3(10, 0.015f, 0)},
      // The rest mirrored: y 0.015 + 10.015.
      {"bounce", CollisionResponse_Bounce, 0, NVec3(10, 10.03f, 0)},
      // Restarts 0.03 past the hit, behind the edge, and carries on.
      {"penetrate", CollisionResponse_Penetrate, 0, NVec3(10, -10, 0)},
      {"stop", CollisionResponse_Stop, 0, NVec3(4.9925f, 0.015f, 0)},
      {"slide stopped at the hit", CollisionResponse_Slide, SweepFlagStopAtHit, NVec3(4.9925f, 0.015f, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Floor and mover are rebuilt for each row, so only one floor is registered at a time and the
    // controller's override count starts from zero.
    auto floor = Blocker(NVec3(0, -10, 0), NVec3(100, 10, 1));
    PlacedPoint mover(NVec3(0, 10, 0));
    mover->SetCollisionResponseType(c.response);
    EXPECT_FALSE(Sweep(&mover.shape, NVec3(0, 10, 0), NVec3(10, -10, 0), c.flags));
    ASSERT_EQ(results.count, 2u);
    EXPECT_EQ(results[0].Hit, floor->shape.GetHandle());
    EXPECT_NEAR(results[0].T, 0.49925f, 1e-6f);
    EXPECT_TRUE(Near(results[0].Position, NVec3(4.9925f, 0.015f, 0)));
    EXPECT_TRUE(Near(results[0].Normal, NVec3(0, 1, 0), 1e-6f));
    EXPECT_EQ(results[0].SurfaceNormal, results[0].Normal);
    EXPECT_EQ(results[0].Piece.Kind, NExpandedCollision::KindLine);
    EXPECT_TRUE(results[1].Hit.IsNull());
    EXPECT_EQ(results[1].T, kInf);
    EXPECT_TRUE(Near(results[1].Position, c.end));
    // The controller is consulted for the real hit but not for the closing record, hence one call
    // for two records.
    EXPECT_EQ(mover.controller.resultOverrides, 1);
  }
}

TEST_F(SweepTest, PenetrateRestartsThreeHundredthsPastTheHit) {
  auto floor = Blocker(NVec3(0, -10, 0), NVec3(100, 10, 1));
  PlacedPoint mover{NVec3()};
  mover->SetCollisionResponseType(CollisionResponse_Penetrate);
  // Stopped at the hit, a penetrating mover still steps past it.
  Sweep(&mover.shape, NVec3(0, 10, 0), NVec3(10, -10, 0), SweepFlagStopAtHit);
  ASSERT_EQ(results.count, 2u);
  // The move's unit direction is (0.4472, -0.8944). Times 0.03 that is (0.0134, -0.0268), which
  // takes the hit at y 0.015 to y -0.0118, just behind the edge, whose back does not stop a point.
  const NVec3 direction = NVec3(10, -20, 0).getNormalized();
  EXPECT_TRUE(Near(results[1].Position, NVec3(4.9925f, 0.015f, 0) + direction * 0.03f));
  EXPECT_TRUE(Near(results[1].Position, NVec3(5.0059f, -0.0118f, 0)));
}

// Recorded positions are the owner's, not the offset shape's. With offset 1 and half width 2 the
// owner stops at 15 - 0.015 - 3 = 11.985. The push is head-on, so nothing of it is left to slide
// along the wall and both records agree.
TEST_F(SweepTest, ABoxStopsTheSkinShortOfAnotherBox) {
  auto wall = Blocker(NVec3(20, 0, 0), NVec3(5, 5, 1));
  PlacedBox mover(NVec3(), NVec3(2, 2, 1));
  mover->SetLocalOffset(NVec3(1, 0, 0));
  EXPECT_FALSE(Sweep(&mover.shape, NVec3(0, 0, 0), NVec3(30, 0, 0)));
  ASSERT_EQ(results.count, 2u);
  // The mover's right edge (owner x + 1 + 2) ends 0.015 before x = 15.
  EXPECT_NEAR(results[0].Position.x + 3, 15 - 0.015f, 1e-4f);
  EXPECT_TRUE(Near(results[1].Position, results[0].Position));
  EXPECT_EQ(results[0].Position.y, 0);
}

// The boxes span y -9 to 1 and -1 to 9, so a point on y = 0 meets both at the same distance.
// Swapping which one is built first shows that the order of registration decides, not the
// position.
TEST_F(SweepTest, OnEqualDistanceTheEarlierRegistrationWins) {
  for (bool upperFirst : {true, false}) {
    SCOPED_TRACE(upperFirst);
    // Both front edges lie on x = 10 across y = 0.
    auto first = Blocker(NVec3(15, upperFirst ? -4 : 4, 0), NVec3(5, 5, 1));
    auto second = Blocker(NVec3(15, upperFirst ? 4 : -4, 0), NVec3(5, 5, 1));
    PlacedPoint mover{NVec3()};
    Sweep(&mover.shape, NVec3(0, 0, 0), NVec3(30, 0, 0));
    ASSERT_EQ(results.count, 2u);
    EXPECT_EQ(results[0].Hit, first->shape.GetHandle());
  }
}

// The farther box is registered first, so registration order would give the wrong answer here.
// Both T values are fractions of the whole 50 unit move, 0.1597 and 0.5597: a touch does not
// restart the move. Sweep still returns false although the mover reaches its end, because touches
// count as hits.
TEST_F(SweepTest, TouchesAreRecordedOnceInOrderOfDistanceAndDoNotStop) {
  auto farther = Toucher(NVec3(30, 0, 0), NVec3(2, 2, 1));
  auto nearer = Toucher(NVec3(10, 0, 0), NVec3(2, 2, 1));
  PlacedPoint mover{NVec3()};
  EXPECT_FALSE(Sweep(&mover.shape, NVec3(0, 0, 0), NVec3(50, 0, 0)));
  ASSERT_EQ(results.count, 3u);
  EXPECT_EQ(results[0].Hit, nearer->shape.GetHandle());
  EXPECT_EQ(results[1].Hit, farther->shape.GetHandle());
  EXPECT_NEAR(results[0].T, (8 - 0.015f) / 50, 1e-6f);
  EXPECT_NEAR(results[1].T, (28 - 0.015f) / 50, 1e-6f);
  EXPECT_EQ(results[2].Position, NVec3(50, 0, 0));
}

// One primitive with two pieces, as a room's tiles are: a wall whose hits
// it answers "no block" for but confirms as blocking once resolved (a line
// that spares the mover yet stops it), and a floor under it that blocks.
class HazardWallOverFloor : public NCollisionInstance {
 public:
  HazardWallOverFloor() {
    SetController(&controller_);
    physics_test::Wire(*this, true);
  }
  // Both pieces are handed out whatever the mover or the query box, so wall and floor compete at
  // each step of the sweep.
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface*, NCollisionInterface*,
                              NAABB const&) override {
    // Fronts: the wall faces +x, the floor +y.
    NExpandedCollision wall = NExpandedCollision::MakeLine(NVec3(0, 0, 0), NVec3(0, 10, 0));
    wall.Surface = NHashedString("Hazard");
    NExpandedCollision floor = NExpandedCollision::MakeLine(NVec3(100, 0, 0), NVec3(-100, 0, 0));
    floor.Surface = NHashedString("Floor");
    out.push(wall);
    out.push(floor);
    return true;
  }
  // Without a hit the question is about the primitive as a whole and the answer is yes, which
  // keeps it among the candidates. Only a hit on the hazard piece is answered no.
  bool PingsOther(NCollisionInterface*, NCollisionResult* hit) override { return !hit || !IsHazard(*hit); }
  bool BlocksOther(NCollisionInterface*, NCollisionResult* hit) override { return !hit || !IsHazard(*hit); }
  // Asked about the resolved hit, this overrules BlocksOther: the hazard wall does stop the mover
  // after all.
  bool BlocksOtherResult(NCollisionInterface*, NCollisionResult const&) override { return true; }
  bool Intersects(NCollisionInterface*, NVec3 const&, NCollisionInterface*, NUtilVector<NCollisionResult>&) override {
    return false;
  }
  // Has to enclose both pieces: the floor reaches x -100 to 100 and the wall rises to y 10.
  NAABB GetBoundingAABB() override { return NAABB(NVec3(-100, -1, -1), NVec3(100, 10, 1)); }

 private:
  static bool IsHazard(NCollisionResult const& hit) { return hit.Piece.Surface == NHashedString("Hazard"); }
  physics_test::TestController controller_;
};

// The point meets the wall at about (0.015, 3.015). What is left of the move slides straight down
// and would end near y -3, so the floor has to catch it. If the whole primitive were set aside
// after the hazard's "no block", the floor would be lost with it.
TEST_F(SweepTest, AHitResolvedAsBlockingLeavesTheRestOfItsPrimitiveInTheWay) {
  HazardWallOverFloor tiles;
  PlacedPoint mover{NVec3()};
  // Into the wall first, then sliding down it onto the floor.
  EXPECT_FALSE(Sweep(&mover.shape, NVec3(2, 5, 0), NVec3(-6, -3, 0)));
  ASSERT_EQ(results.count, 3u);
  EXPECT_EQ(results[0].Piece.Surface, NHashedString("Hazard"));
  EXPECT_EQ(results[1].Piece.Surface, NHashedString("Floor"));
  EXPECT_GE(results[2].Position.y, 0.0f) << "passed through the floor";
}

// The faces lie at x = -1 and x = 1, so a bounce covers 1.97 units. Five hits use up under 9 of
// the 100 units; it is the limit on hits that ends the move, not its length. Six records are five
// hits and the closing one.
TEST_F(SweepTest, TheFifthBlockingHitStopsTheMover) {
  // A corridor two units wide: a bouncing point goes back and forth.
  auto left = Blocker(NVec3(-11, 0, 0), NVec3(10, 10, 1));
  auto right = Blocker(NVec3(11, 0, 0), NVec3(10, 10, 1));
  PlacedPoint mover{NVec3()};
  mover->SetCollisionResponseType(CollisionResponse_Bounce);
  EXPECT_FALSE(Sweep(&mover.shape, NVec3(0, 0, 0), NVec3(100, 0, 0)));
  ASSERT_EQ(results.count, 6u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const bool onRight = i % 2 == 0;
    EXPECT_EQ(results[i].Hit, (onRight ? right : left)->shape.GetHandle());
    EXPECT_NEAR(results[i].Position.x, onRight ? 0.985f : -0.985f, 1e-4f);
  }
  EXPECT_TRUE(Near(results[5].Position, results[4].Position));
}

// Three boxes wired to block lie on the path from x -20 to 50, and the first sweep must pass them
// all.
TEST_F(SweepTest, TracePrimitivesAndFilteredPrimitivesAreNeverHit) {
  NCollisionBox trace(NVec3(5, 5, 1));
  physics_test::Wire(trace, true);
  auto filtered = Blocker(NVec3(10, 0, 0), NVec3(2, 2, 1));
  filtered->shape.SetCollisionFilterType(2);
  auto off = Blocker(NVec3(20, 0, 0), NVec3(2, 2, 1));
  off->shape.SetCollision(false);
  PlacedPoint mover{NVec3()};
  // The mask has each bit set except the one of value 2, which is the filter type of the box at x
  // 10. The next sweep passes just that bit and is stopped by the same box, so the mask alone made
  // the difference.
  EXPECT_TRUE(Sweep(&mover.shape, NVec3(-20, 0, 0), NVec3(50, 0, 0), 0, 0xFFFFFFFDu));
  EXPECT_FALSE(Sweep(&mover.shape, NVec3(-20, 0, 0), NVec3(50, 0, 0), 0, 2));
  EXPECT_EQ(results[0].Hit, filtered->shape.GetHandle());
}

// The box spans z -501 to -499 and the mover stays at z 0, yet it is hit: a box is met through its
// edge lines, and depth does not keep a mover off them.
TEST_F(SweepTest, CandidatesFarAwayInZAreStillSweptExactly) {
  auto deep = Blocker(NVec3(10, 0, -500), NVec3(2, 2, 1));
  PlacedPoint mover{NVec3()};
  EXPECT_FALSE(Sweep(&mover.shape, NVec3(0, 0, 0), NVec3(20, 0, 0)));
  EXPECT_EQ(results[0].Hit, deep->shape.GetHandle());
}

// The controller names the hit after something that is not a primitive.
void ForgetTheHit(NCollisionResult& hit) { hit.Hit = NHandle(); }

// With the handle gone the sweep cannot ask a primitive whether it blocks, so it has to stop. The
// toucher is the telling case: its front lies at y 15, and a normal touch would let the point run
// on to y 40.
TEST_F(SweepTest, AHitRenamedToNoPrimitiveEndsTheSweepAtTheHit) {
  auto floor = Blocker(NVec3(0, -10, 0), NVec3(100, 10, 1));
  auto touch = Toucher(NVec3(0, 20, 0), NVec3(100, 5, 1));
  for (physics_test::PlacedBox* candidate : {floor.get(), touch.get()}) {
    SCOPED_TRACE(candidate == floor.get() ? "blocker" : "toucher");
    PlacedPoint mover{NVec3()};
    mover.controller.OverrideHit = &ForgetTheHit;
    // The start at y 10 lies between the two boxes, so the direction of the move picks the one
    // that is met.
    const NVec3 end = candidate == floor.get() ? NVec3(0, -10, 0) : NVec3(0, 40, 0);
    EXPECT_FALSE(Sweep(&mover.shape, NVec3(0, 10, 0), end));
    ASSERT_EQ(results.count, 2u);
    EXPECT_TRUE(Near(results[1].Position, results[0].Position));
  }
}

// Had the offset of (50, 50) been applied, the path would run from y 60 to y 40 and miss the
// floor, and the overlap point would lie at y 45, outside it. The closing position also shows that
// an untouched mover slides by default.
TEST_F(SweepTest, AMoverWithoutAControllerSweepsItsOwnPointWithoutOffset) {
  auto floor = Blocker(NVec3(0, -10, 0), NVec3(100, 10, 1));
  NCollisionPoint mover;
  mover.SetLocalOffset(NVec3(50, 50, 0));
  EXPECT_FALSE(Sweep(&mover, NVec3(0, 10, 0), NVec3(10, -10, 0)));
  ASSERT_EQ(results.count, 2u);
  EXPECT_TRUE(Near(results[0].Position, NVec3(4.9925f, 0.015f, 0)));
  EXPECT_TRUE(Near(results[1].Position, NVec3(10, 0.015f, 0)));

  NUtilVector<NCollisionResult> overlaps;
  EXPECT_TRUE(Space()->Intersects(overlaps, &mover, NVec3(0, -5, 0), 0, 0xFFFFFFFFu));
}

// Touching primitives are reported as well as blocking ones. The mover covers x 3 to 5, within a
// (-5 to 5) and b (3 to 13). At owner 30 it covers 30 to 32, clear of b and of the box that starts
// at 45.
TEST_F(SweepTest, OverlapsAreReportedInRegistrationOrder) {
  auto a = Blocker(NVec3(0, 0, 0), NVec3(5, 5, 1));
  auto apart = Blocker(NVec3(50, 0, 0), NVec3(5, 5, 1));
  auto b = Toucher(NVec3(8, 0, 0), NVec3(5, 5, 1));
  PlacedBox mover(NVec3(), NVec3(1, 1, 1));
  mover->SetLocalOffset(NVec3(1, 0, 0));
  NUtilVector<NCollisionResult> overlaps;
  // Owner at 3, reference point at 4: inside a and b.
  EXPECT_TRUE(Space()->Intersects(overlaps, &mover.shape, NVec3(3, 0, 0), 0, 0xFFFFFFFFu));
  ASSERT_EQ(overlaps.count, 2u);
  EXPECT_EQ(overlaps[0].Hit, a->shape.GetHandle());
  EXPECT_EQ(overlaps[1].Hit, b->shape.GetHandle());
  // An overlap has no point of impact; Position stays at zero.
  EXPECT_EQ(overlaps[0].Position, NVec3());
  overlaps.clear();
  EXPECT_FALSE(Space()->Intersects(overlaps, &mover.shape, NVec3(30, 0, 0), 0, 0xFFFFFFFFu));
}

TEST_F(SweepTest, TheMoversSurfaceOverridesRenameWhatItHits) {
  NEntity seer;
  NSurfaceOverrideComponent* overrides = seer.AddComponent<NSurfaceOverrideComponent>();
  // The first two entries point at each other, so following the result through the list again
  // would turn ice back into ice: a name must be replaced once. The lower case "pm_vtt_solid" has
  // to match too, and an entry without Out leaves the name as it is.
  overrides->ApplyDefinitionData(
      Node("SurfaceOverride", {},
           {Node("Override", {{"In", "PM_VTT_Ice"}, {"Out", "PM_VTT_Solid"}}),
            Node("Override", {{"In", "pm_vtt_solid"}, {"Out", "PM_VTT_Ice"}}),
            Node("Override", {{"In", "PM_VTT_Water"}})}),
      NUtilVector<NString>(), false);
  NEntity plain;
  struct Case {
    const char* surface;
    bool overridden;
    const char* seen;
  };
  const Case kCases[] = {
      {"PM_VTT_Ice", true, "PM_VTT_Solid"},   {"PM_VTT_Solid", true, "PM_VTT_Ice"},
      {"PM_VTT_Water", true, "PM_VTT_Water"}, {"PM_VTT_Ice", false, "PM_VTT_Ice"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.surface << " " << c.overridden);
    // One line facing +y on y = 0, named after a tile surface.
    physics_test::LinePrimitive line(NVec3(100, 0, 0), NVec3(-100, 0, 0), c.surface);
    PlacedPoint mover{NVec3()};
    // The overrides are found through the controller's owner, here the component itself. The cast
    // gives both branches of the conditional a common pointer type.
    mover.controller.Owner = c.overridden ? static_cast<NRTTIBase*>(overrides) : &plain;
    Sweep(&mover.shape, NVec3(0, 10, 0), NVec3(0, -10, 0));
    ASSERT_EQ(results.count, 2u);
    EXPECT_EQ(results[0].Piece.Surface, NHashedString(c.seen));
  }
}

// Random fields of blocking boxes and random moves: no move of a point or a
// box ever ends, or records a hit, inside a blocking box.
TEST_F(SweepTest, NoSweepEndsInsideABlockingBox) {
  // A fixed seed makes a failure repeatable, though only with the same standard library: the
  // standard fixes the engine's numbers but not those of the distribution.
  const unsigned seed = 20240611u;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  const CollisionResponse kResponses[] = {CollisionResponse_Stop, CollisionResponse_Slide, CollisionResponse_Bounce};
  // Allowance for rounding, well below the skin of 0.015 that a stopped mover keeps.
  constexpr float kDepth = 1e-3f;

  for (int field = 0; field < 30; ++field) {
    std::vector<std::unique_ptr<PlacedBox>> boxes;
    for (int i = 0; i < 12; ++i)
      boxes.push_back(Blocker(NVec3(uniform(-50, 50), uniform(-50, 50), 0), NVec3(uniform(1, 10), uniform(1, 10), 1)));
    // Depth by which a mover of half extents e at p sinks into a box, or
    // 0 when it does not.
    auto inside = [&boxes](NVec3 p, NVec3 e, float margin) {
      for (const auto& box : boxes) {
        const NVec3 c = box->controller.Position;
        const NVec3 x = box->shape.Extents;
        // Sum of the half extents less the distance between centres: a half width of 5 against a
        // mover of 2 at distance 6 overlaps by 1. Both axes must overlap. A positive margin
        // forgives shallow contact, a negative one also rejects a narrow gap.
        const float dx = x.x + e.x - std::fabs(p.x - c.x);
        const float dy = x.y + e.y - std::fabs(p.y - c.y);
        if (dx > margin && dy > margin) return true;
      }
      return false;
    };
    for (int move = 0; move < 100; ++move) {
      // Shape alternates by two and response by three, so six moves in a row cover each pairing.
      const bool isBox = move % 2 == 1;
      const NVec3 e = isBox ? NVec3(uniform(0.5f, 3), uniform(0.5f, 3), 1) : NVec3();
      // Declared before the mover so that it is destroyed after it; the mover holds a pointer to
      // it.
      physics_test::TestController controller;
      std::unique_ptr<NCollisionInstance> mover;
      if (isBox)
        mover = std::make_unique<NCollisionBox>(e);
      else
        mover = std::make_unique<NCollisionPoint>();
      mover->SetController(&controller);
      mover->SetCollisionResponseType(kResponses[move % 3]);
      NVec3 start;
      // Draws again until the start is at least 0.05 clear of the boxes, more than the skin. A
      // mover that began inside a box could end there without any fault of the sweep. The end is
      // not filtered and may well lie in a box.
      do start = NVec3(uniform(-60, 60), uniform(-60, 60), 0);
      while (inside(start, e, -0.05f));
      const NVec3 end(uniform(-60, 60), uniform(-60, 60), 0);
      SCOPED_TRACE(testing::Message() << "field " << field << " move " << move);
      Sweep(mover.get(), start, end);
      ASSERT_GE(results.count, 1u);
      for (const NCollisionResult& record : results) EXPECT_FALSE(inside(record.Position, e, kDepth));
    }
  }
}

}  // namespace
