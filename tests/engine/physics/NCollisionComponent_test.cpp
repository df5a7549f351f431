/*
 * Checks the collision component from definition to contact. Build turns nodes into an entity
 * whose named primitives enter the single NCollisionSpace, so whatever else is alive in a test
 * affects its results. One primitive is active; a switch to another is refused while the new shape
 * would overlap a blocker, and the name then waits in QueuedPrimitiveName until a tick finds room.
 * Switching collision on looks for overlaps at once and raises events and delegates on both sides.
 * The globals gTouches and gNested pass state to callbacks and must be set before the call that
 * triggers them.
 */
#include "engine/physics/NCollisionComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsHookFakes.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Action;
using entity_test::Node;
using entity_test::RecordingLogic;
using physics_test::BoxPrimitive;
using physics_test::Build;
using physics_test::CollisionOf;
using physics_test::Near;
using physics_test::PhysicsTest;
using physics_test::Spatial;
using physics_test::Vec;

class CollisionComponentTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    physics_test::StartPhysics();
  }
};

// An X or Y extent whose doubled value has an odd whole part moves the box by 0.5 on that axis.
// With 7.5 the box then runs from -7 to 8, so its edges fall on whole units.
TEST_F(CollisionComponentTest, BoxesKeepOddWidthsOnWholeUnitsAndGetADepth) {
  struct Case {
    float ex, ey, ez;
    NVec3 offset;
    NVec3 extents;
  };
  // The axes are judged apart: 0.5 and 1.5 double to 1 and 3 and both shift, while 0.25 doubles to
  // 0.5, whole part 0, and stays. A negative extent is kept as given and gets no shift, though -15
  // is odd. A depth of zero or below becomes 1.
  const Case kCases[] = {
      // 2 x 7.5 = 15 is odd, 16 is even; no Z becomes 1.
      {7.5f, 8, 0, NVec3(0.5f, 0, 0), NVec3(7.5f, 8, 1)},
      {0.5f, 1.5f, 2, NVec3(0.5f, 0.5f, 0), NVec3(0.5f, 1.5f, 2)},
      // 2 x 7.75 = 15.5, whole part 15: odd.
      {7.75f, 0.25f, -3, NVec3(0.5f, 0, 0), NVec3(7.75f, 0.25f, 1)},
      {-7.5f, 4, 1, NVec3(0, 0, 0), NVec3(-7.5f, 4, 1)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.ex << " " << c.ey << " " << c.ez);
    NDefFileNode primitive = BoxPrimitive("Body", c.ex, c.ey);
    NDefFileNode& extents = primitive.GetChildForOutput(NHashedString("Extents")).GetChildForOutput(NHashedString("Vector"));
    // Zero stands for a key left out, so those rows test a missing Z and not a written 0.
    if (c.ez != 0) extents.SetKeyValue(NHashedString("Z"), std::to_string(c.ez).c_str());
    primitive.AddChild(Node("Offset", {}, {Node("Vector", {})}));
    auto entity = Build({Spatial(0, 0), Node("Collision", {}, {primitive})});
    auto* box = Cast<NCollisionBox>(CollisionOf(*entity)->GetPrimitiveByName(NHashedString("Body")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLocalOffset(), c.offset);
    EXPECT_EQ(box->Extents, c.extents);
    // Without Default and Filter keys a box is primary and has filter 1, unlike a point, whose
    // filter starts at 0.
    EXPECT_TRUE(box->GetPrimary());
    EXPECT_EQ(box->GetCollisionFilterType(), 1u);
    EXPECT_EQ(box->GetController(), entity->GetComponent<NSpatialComponent>());
  }
}

// Sweep and Filter are read as hexadecimal without a prefix: "f0" is 240 and "1A" is 26. Response
// names ignore case, and an unknown one such as "sticky" falls back to slide.
TEST_F(CollisionComponentTest, DefinitionKeysSetFlagsMasksAndResponses) {
  struct Case {
    const char* response;
    CollisionResponse expected;
  };
  const Case kCases[] = {{"Bounce", CollisionResponse_Bounce}, {"slide", CollisionResponse_Slide},
                         {"STOP", CollisionResponse_Stop},     {"penetrate", CollisionResponse_Penetrate},
                         {"Redirect", CollisionResponse_Redirect}, {"sticky", CollisionResponse_Slide}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.response);
    auto entity = Build({Spatial(0, 0), Node("Coll", {{"Sweep", "f0"}, {"Blocker", "true"}, {"ShallowLedge", "yes"}},
                                             {BoxPrimitive("A", 4, 4, {{"Response", c.response}, {"Filter", "1A"}})})});
    NCollisionComponent* collision = CollisionOf(*entity);
    EXPECT_EQ(collision->SweepMask, 0xF0u);
    EXPECT_TRUE(collision->Blocker);
    EXPECT_FALSE(collision->ShallowLedge);
    NCollisionInterface* box = collision->GetPrimitiveByName(NHashedString("A"));
    EXPECT_EQ(box->GetDefaultCollisionResponseType(), c.expected);
    EXPECT_EQ(box->GetCollisionResponseType(), c.expected);
    EXPECT_EQ(box->GetCollisionFilterType(), 0x1Au);
  }
}

// Four nodes leave two primitives: "adjust" has no Type and so changes the existing Feet, and
// "Sphere" is not a type that creates anything.
TEST_F(CollisionComponentTest, PointsAreUnseenAndSilentUnlessFiltered) {
  NDefFileNode point = Node("Primitive", {{"Name", "Feet"}, {"Type", "point"}}, {Vec("Offset", 0, 8)});
  NDefFileNode seen = Node("Primitive", {{"Name", "Eye"}, {"Type", "Point"}, {"Filter", "4"}});
  NDefFileNode adjust = Node("Primitive", {{"Name", "Feet"}, {"Default", "yes"}});
  NDefFileNode nothing = Node("Primitive", {{"Name", "Ghost"}, {"Type", "Sphere"}});
  auto entity = Build({Spatial(0, 0), Node("Collide", {}, {point, seen, adjust, nothing})});
  NCollisionComponent* collision = CollisionOf(*entity);
  EXPECT_EQ(collision->PrimitiveMap.size(), 2u);
  auto* feet = Cast<NCollisionPoint>(collision->GetPrimitiveByName(NHashedString("Feet")));
  ASSERT_NE(feet, nullptr);
  EXPECT_EQ(feet->GetCollisionFilterType(), 0u);
  EXPECT_FALSE(feet->GetPrimary());
  EXPECT_FALSE(feet->PingsOther(nullptr, nullptr));
  EXPECT_EQ(feet->GetLocalOffset(), NVec3(0, 8, 0));
  EXPECT_EQ(collision->GetPrimitiveByName(NHashedString("Eye"))->GetCollisionFilterType(), 4u);
  // The "Default" node named an existing point: it adjusted it.
  EXPECT_EQ(collision->DefaultPrimitiveName, NHashedString("Feet"));
  // Naming a default also makes it active, even though GetPrimary is false for this point.
  EXPECT_EQ(collision->GetActivePrimitive(), feet);
  EXPECT_EQ(collision->GetPrimitiveByName(NHashedString("Ghost")), nullptr);
}

TEST_F(CollisionComponentTest, BlockerAndLedgeFlagsReadOnlyTrueAsTrue) {
  struct Case {
    const char* text;
    bool set;
  };
  for (const Case& c : {Case{"true", true}, Case{"TRUE", true}, Case{"yes", false}, Case{"1", false}}) {
    SCOPED_TRACE(c.text);
    NCollisionComponent collision;
    // Both flags start as the opposite of what is expected, so a key that went unread would fail:
    // "yes" and "1" have to clear a flag that was set.
    collision.Blocker = !c.set;
    collision.ShallowLedge = !c.set;
    collision.ApplyDefinitionData(Node("Collision", {{"Blocker", c.text}, {"ShallowLedge", c.text}}),
                                  NUtilVector<NString>(), false);
    EXPECT_EQ(collision.Blocker, c.set);
    EXPECT_EQ(collision.ShallowLedge, c.set);
  }
}

// Activation turns the old primitive's collision off and the new one's on. SetCollision off and on
// again is not neutral: C was on before the pair of calls and is off after it.
TEST_F(CollisionComponentTest, SwitchingTheActivePrimitiveHandsOverItsCollisionSwitch) {
  auto entity = Build({Spatial(0, 0), Node("Collision", {},
                                           {BoxPrimitive("A", 4, 4, {{"Default", "true"}}),
                                            BoxPrimitive("B", 2, 6, {{"Default", "false"}}), BoxPrimitive("C", 1, 1)})});
  NCollisionComponent* collision = CollisionOf(*entity);
  NCollisionInterface* a = collision->GetPrimitiveByName(NHashedString("A"));
  NCollisionInterface* b = collision->GetPrimitiveByName(NHashedString("B"));
  NCollisionInterface* c = collision->GetPrimitiveByName(NHashedString("C"));
  EXPECT_EQ(collision->GetActivePrimitiveName(), NHashedString("A"));
  EXPECT_EQ(collision->GetPrimitiveByName(gEmptyStr), a);
  // Without "Default" a box stays on next to the default one.
  EXPECT_TRUE(c->GetCollision());

  collision->ActivatePrimitive(NHashedString("B"));
  EXPECT_EQ(collision->GetActivePrimitive(), b);
  EXPECT_FALSE(a->GetCollision());
  EXPECT_TRUE(b->GetCollision());

  // gEmptyStr asks for the default primitive, not the active one: B is active here and the call
  // goes back to A.
  collision->ActivatePrimitive(gEmptyStr);
  EXPECT_EQ(collision->GetActivePrimitive(), a);
  EXPECT_TRUE(a->GetCollision());
  EXPECT_FALSE(b->GetCollision());

  collision->SetCollision(false);
  for (NCollisionInterface* p : {a, b, c}) EXPECT_FALSE(p->GetCollision());
  // Only the active one of the boxes comes back on.
  collision->SetCollision(true);
  EXPECT_TRUE(a->GetCollision());
  EXPECT_FALSE(b->GetCollision());
  EXPECT_FALSE(c->GetCollision());

  // A name without a primitive: no active primitive, slide by default.
  collision->ActivatePrimitive(NHashedString("Missing"));
  EXPECT_EQ(collision->GetActivePrimitive(), nullptr);
  EXPECT_EQ(collision->GetDefaultCollisionResponse(), CollisionResponse_Slide);
}

// A primitive of one surface that overlaps every mover near the origin, as
// the tile world's hint tiles do.
class HintTile : public NCollisionInstance {
 public:
  // The tile counts in the space for as long as the object exists, so the tests place and remove
  // it by scope.
  explicit HintTile(const char* surface) : surface_(surface) { SetController(&controller_); }
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>&, NCollisionInterface*, NCollisionInterface*,
                              NAABB const&) override {
    return true;
  }
  // Ignores the position asked about and reports one hit each time. Piece.Surface is what tells a
  // hint from a solid tile in the test that uses this class.
  bool Intersects(NCollisionInterface*, NVec3 const&, NCollisionInterface*, NUtilVector<NCollisionResult>& out) override {
    NCollisionResult record;
    record.Hit = GetHandle();
    record.Piece.Surface = surface_;
    out.push(record);
    return true;
  }
  NAABB GetBoundingAABB() override { return NAABB(NVec3(-50, -50, -1), NVec3(50, 50, 1)); }

 private:
  physics_test::TestController controller_;
  NHashedString surface_;
};

// The wall spans x 8 to 12. Wide reaches from -9 to 9 around the origin and overlaps it by 1, so
// that switch must wait; Small, -2 to 2, is clear.
TEST_F(CollisionComponentTest, ASwitchIntoABlockerWaitsAndIsRetriedEveryTick) {
  auto wall = Build({Spatial(10, 0), Node("Collision", {{"Blocker", "true"}}, {BoxPrimitive("Wall", 2, 10)})});
  auto entity = Build({Spatial(0, 0), Node("Collision", {},
                                           {BoxPrimitive("Small", 2, 2, {{"Default", "true"}}), BoxPrimitive("Wide", 9, 2)})});
  NCollisionComponent* collision = CollisionOf(*entity);
  const NHashedString wide("Wide");
  EXPECT_FALSE(collision->CanActivatePrimitive(wide));
  collision->ActivatePrimitive(wide);
  EXPECT_EQ(collision->GetActivePrimitiveName(), NHashedString("Small"));
  EXPECT_EQ(collision->QueuedPrimitiveName, wide);
  // The entity has not moved, so this tick finds the wall still in the way and must leave the name
  // queued.
  collision->Tick_CalcUpdate(1.0f / 60, 2);
  EXPECT_EQ(collision->QueuedPrimitiveName, wide);

  // Asking for the active one again drops the wait.
  collision->ActivatePrimitive(NHashedString("Small"));
  EXPECT_EQ(collision->QueuedPrimitiveName, gNullStr);
  collision->ActivatePrimitive(wide);
  // Moved clear of the wall, the next tick makes the switch.
  entity->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(-20, 0, 0);
  collision->Tick_CalcUpdate(1.0f / 60, 4);
  EXPECT_EQ(collision->GetActivePrimitiveName(), wide);
  EXPECT_EQ(collision->QueuedPrimitiveName, gNullStr);

  // An entity hanging on another by an attachment switches at once.
  physics_test::Fakes fakes;
  fakes.attached[entity.get()] = true;
  // Wide would span -5 to 13 here and overlap the wall, so only the attachment can explain the
  // immediate switch below.
  entity->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(4, 0, 0);
  EXPECT_TRUE(collision->CanActivatePrimitive(NHashedString("Small")));
  collision->ActivatePrimitive(NHashedString("Small"));
  collision->ActivatePrimitive(wide);
  EXPECT_EQ(collision->GetActivePrimitiveName(), wide);
}

// A single hit is excused if its surface is one of the two hint names. A second hit, be it another
// hint or a blocking entity, cancels the excuse.
TEST_F(CollisionComponentTest, ALoneHintSurfaceNeverHoldsASwitchBack) {
  auto entity = Build({Spatial(0, 0), Node("Collision", {}, {BoxPrimitive("A", 2, 2, {{"Default", "true"}}),
                                                             BoxPrimitive("B", 3, 3)})});
  NCollisionComponent* collision = CollisionOf(*entity);
  for (const char* surface : {"PM_VTT_HintWall", "PM_VTT_HintEdge"}) {
    SCOPED_TRACE(surface);
    HintTile hint(surface);
    // The tile reports a hit wherever B is, so false comes from the excuse and not from a lack of
    // contact.
    EXPECT_FALSE(collision->IsIntersectingBlockers(NHashedString("B")));
    EXPECT_TRUE(collision->CanActivatePrimitive(NHashedString("B")));
    // Only a lone hint is let through.
    HintTile other("PM_VTT_HintEdge");
    EXPECT_TRUE(collision->IsIntersectingBlockers(NHashedString("B")));
  }
  {
    HintTile solid("PM_VTT_Solid");
    EXPECT_TRUE(collision->IsIntersectingBlockers(NHashedString("B")));
  }
  {
    HintTile hint("PM_VTT_HintWall");
    // This box spans 0 to 2, inside B's -3 to 3, and so adds a second hit beside the hint.
    auto blocker = Build({Spatial(1, 0), Node("Collision", {{"Blocker", "true"}}, {BoxPrimitive("X", 1, 1)})});
    EXPECT_TRUE(collision->IsIntersectingBlockers(NHashedString("B")));
    // A non-blocking entity does not count at all.
    CollisionOf(*blocker)->Blocker = false;
    EXPECT_FALSE(collision->IsIntersectingBlockers(NHashedString("B")));
  }
}

// The ledge blocks when the hit normal is close enough to WorldUp and the mover is not ignoring
// ledges; the side and the underside let movers through.
TEST_F(CollisionComponentTest, AShallowLedgeBlocksOnlyMoversComingDownOnIt) {
  physics_test::Fakes fakes;
  NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  auto ledge = Build({Spatial(0, 0), Node("Collision", {{"Blocker", "true"}, {"ShallowLedge", "true"}},
                                          {BoxPrimitive("Top", 20, 2, {{"Default", "true"}})})});
  auto mover = Build({Spatial(0, -20), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})})});
  NCollisionInterface* top = CollisionOf(*ledge)->GetActivePrimitive();
  NCollisionInterface* body = CollisionOf(*mover)->GetActivePrimitive();
  struct Case {
    const char* name;
    NVec3 normal;
    bool ignoring;
    bool blocks;
  };
  // The two slanted rows bracket a limit near 45 degrees, whose cosine is about 0.707: an upward
  // part of 0.72 blocks and 0.69 does not.
  const Case kCases[] = {
      {"from above", NVec3(0, -1, 0), false, true},
      {"from below", NVec3(0, 1, 0), false, false},
      {"from the side", NVec3(-1, 0, 0), false, false},
      {"44 degrees off", NVec3(0.69f, -0.72f, 0), false, true},
      {"46 degrees off", NVec3(0.72f, -0.69f, 0), false, false},
      {"from above, ignoring ledges", NVec3(0, -1, 0), true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fakes.bodies[mover.get()].ignoreLedges = c.ignoring;
    NCollisionResult hit;
    hit.Normal = c.normal;
    EXPECT_EQ(top->BlocksOtherResult(body, hit), c.blocks);
  }
  // The last row left ignoreLedges set for the mover; without this the fall below would not be
  // stopped.
  fakes.bodies.clear();

  // Falling onto it stops on top; rising into it from below passes, the
  // refused hit forgotten.
  NUtilVector<NCollisionResult> results;
  NCollisionSpace::GetInstance()->Sweep(results, body, NVec3(0, -20, 0), NVec3(0, 10, 0), 0, 0xFFFFFFFFu);
  // The ledge's top is at y = -2 and the body reaches 2 below its centre, so they meet at -4; the
  // sweep stops a further 0.015 short.
  EXPECT_TRUE(Near(results[results.count - 1].Position, NVec3(0, -4.015f, 0)));
  results.clear();
  EXPECT_TRUE(NCollisionSpace::GetInstance()->Sweep(results, body, NVec3(0, 20, 0), NVec3(0, -20, 0), 0, 0xFFFFFFFFu));
  // The last result holds where the sweep ended, here the full target, so the refused hit did not
  // shorten the path.
  EXPECT_TRUE(Near(results[results.count - 1].Position, NVec3(0, -20, 0)));
}

// Touch events and delegate calls, in order, as "<event>:<entity>".
std::vector<std::string>* gTouches = nullptr;
// Writes through gTouches without a check, so a test must point it at a list before a touch can
// reach this delegate.
void RecordHit(NEntity* entity, NCollisionInterface*, NCollisionInterface*, NCollisionResult const&) {
  gTouches->push_back(std::string("delegate:") + entity->DefinitionName.getString());
}

// The boxes span -4 to 4 and -1 to 7. The touch runs both ways, so each side gets OnTouchedOther
// and OnTouchedByOther, each followed by OnTouch: four actions per entity, all of a's before b's.
TEST_F(CollisionComponentTest, SwitchingCollisionOnInsideAnotherTouchesItAtOnceOnBothSides) {
  RecordingLogic logic;
  auto touchEvents = [](const char* who) {
    NDefFileNode collision = Node("Collision", {}, {BoxPrimitive("Box", 4, 4, {{"Default", "true"}})});
    for (const char* name : {"OnTouchedOther", "OnTouchedByOther", "OnTouch"}) {
      const std::string text = std::string(name) + ":" + who;
      collision.AddChild(Node("Event", {{"Name", name}}, {Action(text.c_str())}));
    }
    return collision;
  };
  auto a = Build({Spatial(0, 0), touchEvents("a")});
  auto b = Build({Spatial(3, 0), touchEvents("b")});
  CollisionOf(*a)->SetCollision(false);
  logic.calls.clear();
  CollisionOf(*a)->SetCollision(true);
  const std::vector<std::string> expected = {
      "action:OnTouchedOther:a", "action:OnTouch:a", "action:OnTouchedByOther:a", "action:OnTouch:a",
      "action:OnTouchedOther:b", "action:OnTouch:b", "action:OnTouchedByOther:b", "action:OnTouch:b"};
  EXPECT_EQ(logic.calls, expected);
  // self is the collision component raising the event, other the primitive.
  EXPECT_EQ(logic.handles[0].first, CollisionOf(*a)->GetHandle());
  EXPECT_EQ(logic.handles[0].second, CollisionOf(*b)->GetActivePrimitive()->GetHandle());
}

// At its owner's position the box would span -2 to 2 and miss the other one at 8 to 12. Only a
// search that includes the offset finds the overlap.
TEST_F(CollisionComponentTest, SwitchingOnFindsOverlapsWhereAnOffsetPrimitiveReallyIs) {
  RecordingLogic logic;
  // The box sits 10 to the right of its owner, on top of the other entity.
  NDefFileNode shifted = Node("Collision", {}, {BoxPrimitive("Box", 2, 2, {{"Default", "true"}})});
  shifted.Children[0].AddChild(Vec("Offset", 10, 0));
  shifted.AddChild(Node("Event", {{"Name", "OnTouchedOther"}}, {Action("touched")}));
  auto mover = Build({Spatial(0, 0), shifted});
  auto other = Build({Spatial(10, 0), Node("Collision", {}, {BoxPrimitive("Box", 2, 2, {{"Default", "true"}})})});
  EXPECT_EQ(CollisionOf(*mover)->GetActivePrimitive()->GetStandardPosition(), NVec3(10, 0, 0));
  // The single action expected shows that building the two entities on top of each other raised
  // nothing; the touch comes from this call.
  CollisionOf(*mover)->SetCollision(true);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:touched"}));
}

// A logic whose "nest" action switches another pair's collision on inside
// the outer switch's walk.
NCollisionComponent* gNested = nullptr;
class NestingLogic : public RecordingLogic {
 public:
  void Action(NString const& text, NHandle self, NHandle other) override {
    RecordingLogic::Action(text, self, other);
    if (std::string(text.text) == "nest" && gNested) {
      NCollisionComponent* nested = gNested;
      // Cleared before the call, so the nested switch starts once: the toucher's second "nest"
      // action, for left, finds null and goes on.
      gNested = nullptr;
      nested->SetCollision(true);
    }
  }
};

// If the two walks shared one working list, the inner one could overwrite hits the outer one still
// has to visit, and left might go untouched.
TEST_F(CollisionComponentTest, ASwitchStartedFromAnEventKeepsTheOuterWalkIntact) {
  NestingLogic logic;
  std::vector<std::string> touches;
  gTouches = &touches;
  auto make = [](const char* name, float x, bool nest) {
    NDefFileNode collision = Node("Collision", {}, {BoxPrimitive("Box", 4, 4, {{"Default", "true"}})});
    if (nest) collision.AddChild(Node("Event", {{"Name", "OnTouchedOther"}}, {Action("nest")}));
    auto entity = Build({Spatial(x, 0), collision});
    entity->DefinitionName = NHashedString(name);
    CollisionOf(*entity)->OnHitOtherDelegate.add(&RecordHit);
    return entity;
  };
  // The toucher overlaps right and left; far1 overlaps far2, far away.
  auto a = make("toucher", 0, true);
  auto b = make("right", 3, false);
  auto c = make("left", -3, false);
  auto far1 = make("far1", 500, false);
  auto far2 = make("far2", 503, false);
  gNested = CollisionOf(*far1);
  // Right spans -1 to 7 and left -7 to 1, so they overlap each other too. That pair is missing
  // from the expected list because neither of them is switched on here.
  CollisionOf(*a)->SetCollision(true);
  gTouches = nullptr;
  // The toucher's touch of right runs its event first: inside it far1
  // touches far2 (both ways); then the toucher's delegate, right touching
  // back, and the same with left.
  const std::vector<std::string> expected = {"delegate:far1",  "delegate:far2",    "delegate:toucher",
                                             "delegate:right", "delegate:toucher", "delegate:left"};
  EXPECT_EQ(touches, expected);
}

// A node with a Type and a name already in use replaces the earlier primitive, so the last of the
// three wins and a point remains. The space is counted as well as the map, since a replaced box
// must leave both.
TEST_F(CollisionComponentTest, ARepeatedNameReplacesAndDeletesTheEarlierPrimitive) {
  NCollisionSpace* space = NCollisionSpace::GetInstance();
  {
    auto entity = Build({Spatial(0, 0), Node("Collision", {},
                                             {BoxPrimitive("Body", 4, 4), BoxPrimitive("Body", 8, 8),
                                              Node("Primitive", {{"Name", "Body"}, {"Type", "Point"}})})});
    NCollisionComponent* collision = CollisionOf(*entity);
    EXPECT_EQ(collision->PrimitiveMap.size(), 1u);
    EXPECT_EQ(space->Primitives.count, 1u);
    EXPECT_TRUE(Cast<NCollisionPoint>(collision->GetPrimitiveByName(NHashedString("Body"))));

    // The component owns this once it is added; the test never deletes it itself.
    NCollisionBox* added = new NCollisionBox(NVec3(1, 1, 1));
    collision->AddPrimitive(added, NHashedString("Body"));
    // Adding the primitive already held under that name must not delete it as the earlier one.
    collision->AddPrimitive(added, NHashedString("Body"));
    EXPECT_EQ(space->Primitives.count, 1u);
    EXPECT_EQ(space->Primitives[0], added);
  }
  // The entity is gone with the inner scope, and its primitive must have left the space, or a
  // later query would meet a dead pointer.
  EXPECT_EQ(space->Primitives.count, 0u);
}

}  // namespace
