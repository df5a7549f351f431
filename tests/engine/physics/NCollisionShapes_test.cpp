/*
 * Checks how the collision shapes answer on their own: overlap tests, placement through a
 * controller, filters, delegates, bounding boxes and the geometry a shape offers to a mover. A
 * shape is usually placed through a controller, which supplies its position, scale and owner, then
 * asked directly and compared with values worked out by hand. Many tests walk a table of cases and
 * build fresh shapes for each one, so no delegate or setting carries over. The trace names the
 * case that failed.
 */
#include "engine/physics/NCollisionShapes.h"

#include <gtest/gtest.h>

#include "engine/entity/NEntity.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsServices.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using physics_test::Near;
using physics_test::PhysicsTest;
using physics_test::Placed;
using physics_test::PlacedBox;
using physics_test::PlacedPoint;
using physics_test::TestController;

class ShapeTest : public PhysicsTest {
 protected:
  // The base set-up has to be called explicitly because this override replaces it, and the
  // services are installed on top of what it prepared.
  void SetUp() override {
    PhysicsTest::SetUp();
    NPhysicsServices::Install();
  }
};

TEST_F(ShapeTest, BoxOverlapsPointsAndBoxesWithTouchingEdgesCounting) {
  PlacedBox box(NVec3(100, 50, 0), NVec3(8, 8, 1));
  // The braces matter: with round brackets around NVec3() this would declare a function instead of
  // an object.
  PlacedPoint point{NVec3()};
  NCollisionBox other(NVec3(2, 2, 1));
  NCollisionSphere sphere(4);
  struct Case {
    const char* name;
    NCollisionInterface* other;
    NVec3 pos;
    bool overlap;
  };
  // The box covers x 92 to 108 and y 42 to 58. The other box reaches 2 to each side, so at x 110
  // its left edge is at 108 and touches, while at 110.01 it is apart. Depth plays no part: z 500
  // overlaps although the box is only 1 deep each way. The sphere sits at the box's centre and
  // still gets false.
  const Case kCases[] = {
      {"point on the corner", &point.shape, NVec3(108, 58, 0), true},
      {"point just outside", &point.shape, NVec3(108.01f, 50, 0), false},
      {"point far in z", &point.shape, NVec3(100, 50, 500), true},
      {"box edges touching", &other, NVec3(110, 50, 0), true},
      {"box just apart", &other, NVec3(110.01f, 50, 0), false},
      {"spheres are not tested", &sphere, NVec3(100, 50, 0), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NUtilVector<NCollisionResult> out;
    EXPECT_EQ(box->Intersects(c.other, c.pos, nullptr, out), c.overlap);
    // A miss must leave the list empty. This is an assertion because the lines below read the
    // first record.
    ASSERT_EQ(out.count, c.overlap ? 1u : 0u);
    if (c.overlap) {
      // The record names the box that was asked, not the shape passed in, and its position stays
      // zero.
      EXPECT_EQ(out[0].Hit, box->GetHandle());
      EXPECT_EQ(out[0].Position, NVec3());
      EXPECT_EQ(out[0].Piece.Kind, 0);
    }
  }
}

// Only x changes sign, and only when the owner faces left or right against the side its source art
// faces. Offset (4, 1, 0) becomes (-4, 1, 0), so a point placed at (10, 20, 0) ends at (6, 21, 0).
TEST_F(ShapeTest, StandardOffsetIsMirroredByTheOwnersFacing) {
  struct Case {
    const char* name;
    bool hasFacing;
    EFacing facing;
    bool sourceFacesLeft;
    NVec3 expected;
  };
  const Case kCases[] = {
      {"no facing component", false, EFacing_None, false, NVec3(4, 1, 0)},
      {"facing away from the source art", true, EFacing_Left, false, NVec3(-4, 1, 0)},
      {"facing as the source art", true, EFacing_Right, false, NVec3(4, 1, 0)},
      {"left art facing right", true, EFacing_Right, true, NVec3(-4, 1, 0)},
      {"facing up never mirrors", true, EFacing_Up, true, NVec3(4, 1, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Declared before the point so that it is destroyed after the controller that names it as
    // owner.
    NEntity entity;
    NFacingComponent* facing = c.hasFacing ? entity.AddComponent<NFacingComponent>() : nullptr;
    if (facing) {
      facing->Facing = c.facing;
      facing->SourceFacesLeft = c.sourceFacesLeft;
    }
    // The owner a controller names: the entity, or any of its components.
    Placed<NCollisionPoint> point(NVec3(10, 20, 0));
    point.controller.Owner = facing ? static_cast<NRTTIBase*>(facing) : &entity;
    point->SetLocalOffset(NVec3(4, 1, 0));
    EXPECT_EQ(point->GetStandardOffset(), c.expected);
    EXPECT_EQ(point->GetStandardPosition(), NVec3(10, 20, 0) + c.expected);
  }
}

TEST_F(ShapeTest, WithoutAControllerTheLocalOffsetStandsAlone) {
  NCollisionPoint point;
  point.SetLocalOffset(NVec3(4, 1, 0));
  EXPECT_TRUE(point.IsTracePrimitive());
  EXPECT_EQ(point.GetStandardOffset(), NVec3(4, 1, 0));
  EXPECT_EQ(point.GetStandardPosition(), NVec3(4, 1, 0));
}

// A shape passes when its filter and the mask share at least one bit and its collision is on.
// Filter 2 against mask 1 shares none; 0x80000000 against 0x80000001 shares the top bit, so that
// bit must count like the others. Filter 0 fails even against a full mask.
TEST_F(ShapeTest, FiltersNeedASharedBitAndCollisionOn) {
  struct Case {
    uint32_t filter;
    bool collision;
    uint32_t mask;
    bool passes;
  };
  const Case kCases[] = {
      {1, true, 0xFFFFFFFFu, true}, {1, false, 0xFFFFFFFFu, false}, {2, true, 1, false},
      {0x80000000u, true, 0x80000001u, true}, {0, true, 0xFFFFFFFFu, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.filter << " " << c.collision << " " << c.mask);
    NCollisionBox box;
    box.SetCollisionFilterType(c.filter);
    box.SetCollision(c.collision);
    EXPECT_EQ(box.PassesFilters(0xFFFFFFFFu, c.mask), c.passes);
  }
}

bool No(NCollisionInterface*, NCollisionInterface*) { return false; }
bool ResultYes(NCollisionInterface*, NCollisionInterface*, NCollisionResult const&) { return true; }
bool ResultNo(NCollisionInterface*, NCollisionInterface*, NCollisionResult const&) { return false; }

// The result delegate can only veto. Without it the block delegate's yes stands, and its own yes
// cannot make up for a missing or negative block answer.
TEST_F(ShapeTest, BlockingAResultNeedsTheBlockAndThenTheResultDelegate) {
  struct Case {
    const char* name;
    bool (*block)(NCollisionInterface*, NCollisionInterface*);
    bool (*result)(NCollisionInterface*, NCollisionInterface*, NCollisionResult const&);
    bool blocks;
  };
  const Case kCases[] = {
      {"blocks, no result delegate", &physics_test::Yes, nullptr, true},
      {"blocks, result says yes", &physics_test::Yes, &ResultYes, true},
      {"blocks, result says no", &physics_test::Yes, &ResultNo, false},
      {"does not block, result says yes", &No, &ResultYes, false},
      {"no delegates at all", nullptr, nullptr, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NCollisionBox box;
    // A null entry leaves the delegate empty, which is a different case from one that answers
    // false.
    if (c.block) box.BlockOtherDelegate().add(c.block);
    if (c.result) box.BlockOtherResultDelegate().add(c.result);
    EXPECT_EQ(box.BlocksOtherResult(nullptr, NCollisionResult()), c.blocks);
  }
}

// Answers are not combined. Yes then No must give false, where "any yes" would give true; adding
// another Yes must give true, where "all yes" would give false.
TEST_F(ShapeTest, DelegatesAnswerFalseWhenEmptyAndTheLastAnswerOtherwise) {
  NCollisionBox box;
  EXPECT_FALSE(box.PingsOther(nullptr, nullptr));
  EXPECT_FALSE(box.IHitOther(&box, nullptr, NCollisionResult()));
  box.RespondToDelegate().add(&physics_test::Yes);
  box.RespondToDelegate().add(&No);
  EXPECT_FALSE(box.PingsOther(nullptr, nullptr));
  box.RespondToDelegate().add(&physics_test::Yes);
  EXPECT_TRUE(box.IRespondTo(&box, nullptr));
}

TEST_F(ShapeTest, SettingTheDefaultResponseSetsTheCurrentOneToo) {
  NCollisionBox box;
  EXPECT_EQ(box.GetCollisionResponseType(), CollisionResponse_Slide);
  EXPECT_EQ(box.GetDefaultCollisionResponseType(), CollisionResponse_Slide);
  box.SetDefaultCollisionResponseType(CollisionResponse_Bounce);
  EXPECT_EQ(box.GetCollisionResponseType(), CollisionResponse_Bounce);
  EXPECT_EQ(box.GetDefaultCollisionResponseType(), CollisionResponse_Bounce);
  // Setting the current response works one way only: the default keeps Bounce.
  box.SetCollisionResponseType(CollisionResponse_Stop);
  EXPECT_EQ(box.GetDefaultCollisionResponseType(), CollisionResponse_Bounce);
}

TEST_F(ShapeTest, StandardBoxesGrowBySkinMoveByOffsetAndStretchOverAMove) {
  // The negative x extent is deliberate: the bounds must use its size, so that Min stays below
  // Max.
  PlacedBox box(NVec3(100, 0, 0), NVec3(-2, 3, 1));
  box->SetLocalOffset(NVec3(1, 0, 0));
  const float s = 0.015f;
  // The plain bounds lie around the origin and include neither the controller's position nor the
  // local offset.
  const NAABB local = box->GetBoundingAABB();
  EXPECT_EQ(local.Min, NVec3(-2, -3, -1));
  EXPECT_EQ(local.Max, NVec3(2, 3, 1));
  // In x the offset moves -2..2 to -1..3, then the skin widens each side. The position of 100 is
  // still left out.
  NAABB both = box->GetStandardBoundingAABB(AABBFlagGrowBySkin | AABBFlagAddOffset);
  EXPECT_TRUE(Near(both.Min, NVec3(-1 - s, -3 - s, -1 - s), 1e-6f));
  EXPECT_TRUE(Near(both.Max, NVec3(3 + s, 3 + s, 1 + s), 1e-6f));
  // The second vector is the end position, not a displacement. In y the start covers 2 to 8 and
  // the end 5 to 11, giving 2 to 11. With no flags, neither skin nor offset is added.
  NAABB travel = box->GetStandardTraversalAABB(NVec3(10, 5, 0), NVec3(0, 8, -1), 0);
  EXPECT_EQ(travel.Min, NVec3(-2, 2, -2));
  EXPECT_EQ(travel.Max, NVec3(12, 11, 1));
}

// A sphere stays round under uneven scale by taking the smallest factor: radius 2 with scale (2,
// 0.5, 4) becomes 1.
TEST_F(ShapeTest, SphereBoxesAndPiecesUseTheSmallestScale) {
  Placed<NCollisionSphere> a(NVec3(5, 0, 0), 2.0f);
  Placed<NCollisionSphere> b(NVec3(0, 0, 0), 3.0f);
  a.controller.Scale = NVec3(2, 0.5f, 4);
  const NAABB box = a->GetBoundingAABB();
  EXPECT_EQ(box.Max, NVec3(1, 1, 1));
  EXPECT_EQ(box.Min, NVec3(-1, -1, -1));

  NUtilVector<NExpandedCollision> pieces;
  EXPECT_TRUE(a->GatherExpandedGeometry(pieces, &b.shape, &b.shape, NAABB()));
  ASSERT_EQ(pieces.count, 1u);
  EXPECT_EQ(pieces[0].Kind, NExpandedCollision::KindSphere);
  EXPECT_EQ(pieces[0].Data.Sphere.Center, NVec3(5, 0, 0));
  // The candidate's scaled radius 1 grows by the mover's 3 to give 4, so the mover can then be
  // treated as a point.
  EXPECT_FLOAT_EQ(pieces[0].Data.Sphere.Radius, 0.5f * 2 + 3);
}

// A box offers its outline as four lines, grown by the extents of a box mover. Other pairings may
// offer no pieces at all.
TEST_F(ShapeTest, GatheringDependsOnWhoMoves) {
  PlacedBox box(NVec3(10, 20, 5), NVec3(4, 2, 1));
  NCollisionBox boxMover(NVec3(1, 3, 2));
  NCollisionPoint pointMover;
  NCollisionSphere sphereMover(1);
  Placed<NCollisionPoint> pointCandidate{NVec3()};
  Placed<NCollisionSphere> sphereCandidate(NVec3(), 1.0f);
  NCollisionQuad quad;

  NUtilVector<NExpandedCollision> pieces;
  ASSERT_TRUE(box->GatherExpandedGeometry(pieces, &pointMover, &pointMover, NAABB()));
  ASSERT_EQ(pieces.count, 4u);
  // Corners c0 .. c3 around (10, 20) at the front face z = 5 + 1.
  const NVec3 c0(6, 18, 6), c1(14, 18, 6), c2(14, 22, 6), c3(6, 22, 6);
  // Each edge starts where the one before it ended, and the last returns to the first corner.
  const NVec3 kEdges[4][2] = {{c0, c1}, {c1, c2}, {c2, c3}, {c3, c0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pieces[i].Kind, NExpandedCollision::KindLine);
    EXPECT_EQ(pieces[i].Data.Line.A, kEdges[i][0]);
    EXPECT_EQ(pieces[i].Data.Line.B, kEdges[i][1]);
    EXPECT_EQ(pieces[i].Surface, gEmptyStr);
    EXPECT_FALSE(pieces[i].bHasGroundFriction);
  }

  pieces.clear();
  ASSERT_TRUE(box->GatherExpandedGeometry(pieces, &boxMover, &boxMover, NAABB()));
  ASSERT_EQ(pieces.count, 4u);
  // Grown by the mover's (1, 3, 2), the half sizes become 5 and 5, so x runs 5 to 15 and y 15 to
  // 25, with the front face at 5 + 1 + 2 = 8.
  EXPECT_EQ(pieces[0].Data.Line.A, NVec3(5, 15, 8));
  EXPECT_EQ(pieces[1].Data.Line.B, NVec3(15, 25, 8));

  struct Case {
    const char* name;
    NCollisionInterface* candidate;
    NCollisionInterface* mover;
    bool answer;
  };
  // The return value does not tell whether pieces were added: four of these pairs answer true with
  // an empty list, and only point against point answers false.
  const Case kNothing[] = {
      {"box against a sphere", &box.shape, &sphereMover, true},
      {"point against a point", &pointCandidate.shape, &pointMover, false},
      {"point against a box", &pointCandidate.shape, &boxMover, true},
      {"sphere against a box", &sphereCandidate.shape, &boxMover, true},
      {"quad against a sphere", &quad, &sphereMover, true},
  };
  for (const Case& c : kNothing) {
    SCOPED_TRACE(c.name);
    pieces.clear();
    EXPECT_EQ(c.candidate->GatherExpandedGeometry(pieces, c.mover, c.mover, NAABB()), c.answer);
    EXPECT_EQ(pieces.count, 0u);
  }
}

}  // namespace
