/*
 * Checks how a spatial component loads, moves, pushes, carries, interpolates and draws an entity.
 * Tests build entities from definition nodes, or use a bare component, then move them through
 * Integrate, which works from velocity and a time step, or DoSweptMove, which takes an explicit
 * start and end. Results are compared with numbers worked out by hand from box edges. Physics and
 * basing behaviour comes from a Fakes object, where an entity takes part only once it has a
 * record. Delegates report through file-level pointers that a test sets before its moves and
 * clears afterwards.
 */
#include "engine/physics/NSpatialComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPusherComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsHookFakes.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Node;
using entity_test::RecordingLogic;
using physics_test::BoxPrimitive;
using physics_test::Build;
using physics_test::CollisionOf;
using physics_test::Fakes;
using physics_test::GameStep;
using physics_test::LinePrimitive;
using physics_test::Near;
using physics_test::PhysicsTest;
using physics_test::Spatial;
using physics_test::SpatialOf;
using physics_test::Vec;

// A body: spatial at (x, y) and one default box of half extents (e, e).
std::unique_ptr<NEntity> Body(float x, float y, float e, entity_test::KeyList collisionKeys = {}) {
  // The box marked Default is swept without any call to ActivatePrimitive. The collisionKeys go on
  // the Collision node: with Blocker true the box stops what runs into it, and with no keys it is
  // touched but passed through.
  return Build({Spatial(x, y), Node("Collision", collisionKeys, {BoxPrimitive("Body", e, e, {{"Default", "true"}})})});
}

class SpatialTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    physics_test::StartPhysics();
    // With up at -y, y grows downward: falling is positive y velocity, and a floor's normal is (0,
    // -1, 0). The landing, bounce and platform numbers below depend on this sign.
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
};

TEST_F(SpatialTest, DefinitionOverwritesWhatItNamesThenDrawsTheEntityWhereItIs) {
  // The node leaves gaps on purpose. Position names no Z, so the 1 set below survives, and Scale
  // names only Y, so X and Z stay at their default of 1. Velocity is given twice, and the EZNode
  // value (7, 0, 0) replaces the child's (1, 2, 3).
  NDefFileNode node = Node("Spatial", {},
                           {Node("Position", {}, {Node("Vector", {{"X", "5"}, {"Y", "6"}})}),
                            Node("Scale", {}, {Node("Vector", {{"Y", "2"}})}),
                            Node("Velocity", {}, {Node("Vector", {{"X", "1"}, {"Y", "2"}, {"Z", "3"}})}),
                            Node("EZNode", {{"Game_Curr.Acceleration", "0 9.5 0"}, {"Game_Curr.Velocity", "7 0 0"}})});
  NSpatialComponent spatial;
  spatial.Game_Curr.Position = NVec3(1, 1, 1);
  spatial.ApplyDefinitionData(node, NUtilVector<NString>(), false);
  EXPECT_EQ(spatial.Game_Curr.Position, NVec3(5, 6, 1));
  EXPECT_EQ(spatial.Game_Curr.Scale, NVec3(1, 2, 1));
  EXPECT_EQ(spatial.Game_Curr.Velocity, NVec3(7, 0, 0));
  EXPECT_EQ(spatial.Game_Curr.Acceleration, NVec3(0, 9.5f, 0));
  // The previous and drawn states must start equal to the current one. Otherwise the first frames
  // would interpolate from the origin to the entity's place.
  for (const SpatialState* state : {&spatial.Game_Prev, &spatial.Render_Prev, &spatial.Render_Curr}) {
    EXPECT_EQ(state->Position, spatial.Game_Curr.Position);
    EXPECT_EQ(state->Velocity, spatial.Game_Curr.Velocity);
  }

  // Round trip: what CollateSerialData writes, together with its string table, must rebuild the
  // same state in a fresh component. Both must be passed back, since the same strings vector is
  // filled by the save and read by the load.
  NDefFileNode saved;
  NUtilVector<NString> strings;
  spatial.CollateSerialData(saved, strings);
  NSpatialComponent restored;
  restored.ApplyDefinitionData(saved, strings, true);
  EXPECT_EQ(restored.Game_Curr.Position, spatial.Game_Curr.Position);
  EXPECT_EQ(restored.Game_Curr.Scale, spatial.Game_Curr.Scale);
  EXPECT_EQ(restored.Game_Curr.Acceleration, spatial.Game_Curr.Acceleration);
  EXPECT_EQ(restored.GetSerialDataTag(), NHashedString("Spatial"));
}

TEST_F(SpatialTest, IntegrationUsesTheAccelerationInForceAtTheStartOfTheStep) {
  auto entity = Body(0, 0, 1);
  NSpatialComponent* s = SpatialOf(*entity);
  s->Game_Curr.Acceleration = NVec3(0, 10, 0);
  s->Init();
  // Position gains v t + a t^2 / 2 using the velocity from before the step: 0 + 10 x 0.25 / 2 =
  // 1.25. Adding acceleration to velocity first and then moving would give 2.5.
  s->Integrate(0.5f);
  EXPECT_TRUE(Near(s->Game_Curr.Position, NVec3(0, 1.25f, 0)));
  EXPECT_TRUE(Near(s->Game_Curr.Velocity, NVec3(0, 5, 0)));
  EXPECT_EQ(s->Game_Prev.Position, NVec3());
  // The second step starts at velocity 5: 1.25 + 5 x 0.5 + 1.25 = 5. Two half steps therefore land
  // exactly where one full second of constant acceleration would.
  s->Integrate(0.5f);
  EXPECT_TRUE(Near(s->Game_Curr.Position, NVec3(0, 5, 0)));
  EXPECT_TRUE(Near(s->Game_Curr.Velocity, NVec3(0, 10, 0)));
}

TEST_F(SpatialTest, AZeroStepDoesNotSweepButFoldsOutsideMoves) {
  Fakes fakes;
  auto entity = Body(0, 0, 1);
  // Indexing creates an empty record. Without it FindPhysics would return null and the empty
  // journal at the end would prove nothing.
  fakes.bodies[entity.get()];
  NSpatialComponent* s = SpatialOf(*entity);
  s->Game_Curr.Position = NVec3(3, 0, 0);
  s->ExternalDeltas.push(NVec3(1, 0, 0));
  s->ExternalDeltas.push(NVec3(0, 2, 0));
  // The queued moves are already part of Game_Curr, so they are taken off the previous position
  // instead of being added again: (3, 0) - (1, 2) = (2, -2). The queue is then emptied, and with
  // no sweep neither PreMove nor PostMove is journalled.
  s->Integrate(0);
  EXPECT_EQ(s->Game_Curr.Position, NVec3(3, 0, 0));
  EXPECT_EQ(s->Game_Prev.Position, NVec3(2, -2, 0));
  EXPECT_EQ(s->ExternalDeltas.count, 0u);
  EXPECT_TRUE(fakes.bodies[entity.get()].calls.empty());
}

TEST_F(SpatialTest, WithoutCollisionOrAnActivePrimitiveAnEntityPassesThroughEverything) {
  auto wall = Body(10, 0, 2, {{"Blocker", "true"}});
  auto noCollision = Build({Spatial(0, 0)});
  auto noPrimitive = Body(0, 0, 1);
  // Activating a name that no primitive has leaves the entity with no active primitive, so there
  // is nothing to sweep.
  CollisionOf(*noPrimitive)->ActivatePrimitive(NHashedString("Missing"));
  for (NEntity* entity : {noCollision.get(), noPrimitive.get()}) {
    NSpatialComponent* s = SpatialOf(*entity);
    s->Game_Curr.Velocity = NVec3(20, 0, 0);
    // The path from 0 to 20 crosses the blocking wall, which spans x 8 to 12, yet both entities
    // must arrive at exactly 20.
    s->Integrate(1);
    EXPECT_EQ(s->Game_Curr.Position, NVec3(20, 0, 0));
  }
}

// The delegate functions below are plain functions with no state of their own, so they reach the
// running test's local journal through this pointer. It must be set before any move that can call
// them.
std::vector<std::string>* gJournal = nullptr;
void JournalHit(NEntity*, NCollisionInterface*, NCollisionInterface*, NCollisionResult const&) {
  gJournal->push_back("hit");
}
// The x coordinate is cut to an int so that journal entries compare as exact text.
void JournalPosition(NEntity*, NVec3 const& p, bool blocked) {
  gJournal->push_back(std::string(blocked ? "blocked:" : "free:") + std::to_string(int(p.x)));
}

TEST_F(SpatialTest, TheNewPositionIsAnnouncedOnceAfterTheHitCalls) {
  std::vector<std::string> journal;
  gJournal = &journal;
  auto toucher = Body(10, 0, 2);
  auto mover = Body(0, 0, 1);
  CollisionOf(*mover)->OnHitOtherDelegate.add(&JournalHit);
  SpatialOf(*mover)->SetPositionDelegate.add(&JournalPosition);
  // The mover's leading edge ends at 6, short of the toucher's edge at 8, so no hit is reported
  // and the position is announced as free.
  SpatialOf(*mover)->DoSweptMove(NVec3(0, 0, 0), NVec3(5, 0, 0));
  // This move crosses the toucher. The hit comes first, then one announcement. The flag is true
  // although the full distance to 20 was covered, because the toucher does not block: here the
  // flag tells of a contact, not of a shortened move.
  SpatialOf(*mover)->DoSweptMove(NVec3(5, 0, 0), NVec3(20, 0, 0));
  gJournal = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"free:5", "hit", "blocked:20"}));
}

// A move that something stops raises the mover's "OnBlocked" once, naming
// the first primitive that stopped it; a move that only passes through
// what it touches raises none.
TEST_F(SpatialTest, AMoveSomethingStopsRaisesOnBlockedOnceNamingTheStopper) {
  struct Case {
    const char* name;
    float toX;
    bool toucherBlocks;
    bool blocked;  // the wall at x 20 stops the move
  };
  // The mover's half extent is 1, the box spans x 9 to 11 and the wall 18 to 22. Going to 14 puts
  // the leading edge at 15, past the box but short of the wall; going to 4 puts it at 5, short of
  // both.
  const Case kCases[] = {
      {"into the wall past a box it passes", 40, false, true},
      {"into the wall past a box that blocks first", 40, true, true},
      {"through the box, short of the wall", 14, false, false},
      {"nowhere near either", 4, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingLogic logic;
    auto toucher = Body(10, 0, 1, {{"Blocker", c.toucherBlocks ? "true" : "false"}});
    auto wall = Body(20, 0, 2, {{"Blocker", "true"}});
    auto mover = Build({Node("Spatial", {},
                             {physics_test::Vec("Position", 0, 0),
                              Node("Event", {{"Name", "OnBlocked"}}, {entity_test::Action("blocked")})}),
                        Node("Collision", {}, {BoxPrimitive("Body", 1, 1, {{"Default", "true"}})})});
    SpatialOf(*mover)->DoSweptMove(NVec3(0, 0, 0), NVec3(c.toX, 0, 0));
    if (!c.blocked) {
      EXPECT_TRUE(logic.calls.empty());
      continue;
    }
    ASSERT_EQ(logic.calls, (std::vector<std::string>{"action:blocked"}));
    // A blocking box is reached before the wall and must be the one named. A box that only gets
    // touched is skipped, even though it was met first.
    NEntity* stopper = c.toucherBlocks ? toucher.get() : wall.get();
    // The action receives two handles: the mover's spatial component first, then the primitive
    // that stopped it, not that primitive's entity.
    EXPECT_EQ(logic.handles[0].first, SpatialOf(*mover)->GetHandle());
    EXPECT_EQ(logic.handles[0].second, CollisionOf(*stopper)->GetActivePrimitive()->GetHandle());
  }
}

TEST_F(SpatialTest, ContactsLandOnFloorsAndHitWallsByTheirSurfaceNormal) {
  Fakes fakes;
  struct Case {
    const char* name;
    NVec3 a, b;  // the surface line
    NVec3 velocity;
    std::vector<std::string> calls;
    NVec3 velocityAfter;
  };
  // Up is -y. The slope's normal (-0.9798, -0.2) rises 0.2 toward up.
  const float slopeX = std::sqrt(1.0f - 0.04f);
  // The normal's part along up decides the calls: 1 for the floor gives Land, 0 for the wall gives
  // HitWall, and 0.2 for the slope gives both, with Land first.
  const Case kCases[] = {
      {"floor", NVec3(-50, 10, 0), NVec3(50, 10, 0), NVec3(0, 30, 0), {"Land"}, NVec3(0, 0, 0)},
      {"wall", NVec3(10, 50, 0), NVec3(10, -50, 0), NVec3(30, 0, 0), {"HitWall"}, NVec3(0, 0, 0)},
      {"steep slope", NVec3(10, 10, 0), NVec3(10 + 0.2f * 40, 10 - slopeX * 40, 0), NVec3(30, 0, 0),
       {"Land", "HitWall"}, NVec3()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LinePrimitive surface(c.a, c.b);
    auto mover = Body(0, 0, 1);
    // A default record makes the body visible to the hooks, unsuppressed and not grounded.
    fakes.bodies[mover.get()];
    NSpatialComponent* s = SpatialOf(*mover);
    s->Game_Curr.Velocity = c.velocity;
    s->Integrate(1);
    std::vector<std::string> contacts;
    // The journal also holds the move and override calls, so only the two contact calls are kept
    // for comparison, in their order.
    for (const std::string& call : fakes.bodies[mover.get()].calls)
      if (call == "Land" || call == "HitWall") contacts.push_back(call);
    EXPECT_EQ(contacts, c.calls);
    const auto& calls = fakes.bodies[mover.get()].calls;
    // PreMove and PostMove must bracket everything else the step asks of the body, contacts
    // included.
    EXPECT_EQ(calls.front(), "PreMove");
    EXPECT_EQ(calls.back(), "PostMove");
    // The slope case fixes only which contacts are reported; its velocityAfter is a filler and is
    // not compared.
    if (std::string(c.name) != "steep slope") {
      EXPECT_TRUE(Near(s->Game_Curr.Velocity, c.velocityAfter));
    }
    // Records are keyed by entity address. The mover dies at the end of this pass, and the next
    // one may be allocated at the same address and would inherit this journal.
    fakes.bodies.erase(mover.get());
  }

  // A body whose physics is suppressed neither lands nor hits walls.
  LinePrimitive floor(NVec3(-50, 10, 0), NVec3(50, 10, 0));
  auto mover = Body(0, 0, 1);
  fakes.bodies[mover.get()].suppressed = true;
  SpatialOf(*mover)->Game_Curr.Velocity = NVec3(0, 30, 0);
  SpatialOf(*mover)->Integrate(1);
  EXPECT_EQ(fakes.bodies[mover.get()].lands.size(), 0u);
}

TEST_F(SpatialTest, BouncesAreDampedWhileTheCountLasts) {
  Fakes fakes;
  struct Case {
    int remaining;
    std::vector<float> speeds;  // after each of three bounces
  };
  // Each bounce starts again at 20: the count decides which are halved.
  const Case kCases[] = {{2, {10, 10, 20}}, {-1, {10, 10, 10}}, {0, {20, 20, 20}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.remaining);
    LinePrimitive floor(NVec3(-500, 10, 0), NVec3(500, 10, 0));
    auto ball = Body(0, 0, 1, {});
    CollisionOf(*ball)->SetCollisionResponse(CollisionResponse_Bounce);
    // The reference stays valid through the loop because map elements do not move. The count in it
    // carries over from one bounce to the next, while position and velocity are reset.
    physics_test::FakeBody& body = fakes.bodies[ball.get()];
    body.bouncesRemaining = c.remaining;
    body.bounceDampening = 0.5f;
    NSpatialComponent* s = SpatialOf(*ball);
    for (float expected : c.speeds) {
      s->Game_Curr.Position = NVec3(0, 0, 0);
      s->Game_Curr.Velocity = NVec3(0, 20, 0);
      s->DoSweptMove(NVec3(0, 0, 0), NVec3(0, 20, 0));
      // The ball falls at +20 and must leave upward, hence the minus sign. The floor's normal is
      // straight up, so the whole speed is reversed before the damping.
      EXPECT_NEAR(s->Game_Curr.Velocity.y, -expected, 1e-4f);
    }
    fakes.bodies.erase(ball.get());
  }
}

TEST_F(SpatialTest, APushIsTheCutOffTravelAppliedInTheSameStep) {
  GameStep step(1.0f / 60);
  // The mover covers 100/60 units a step; the crate's expanded edge is hit a
  // quarter of the way.
  const float crateX = 4.0f + 0.015f + 0.25f * 100.0f / 60.0f;
  auto crate = Build({Spatial(crateX, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}),
                      Node("Pusher", {{"CanBePushed", "true"}})});
  auto mover = Build({Spatial(0, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}),
                      Node("Pusher", {{"CanPush", "true"}})});
  NSpatialComponent* m = SpatialOf(*mover);
  NSpatialComponent* c = SpatialOf(*crate);
  m->Game_Curr.Velocity = NVec3(100, 0, 0);
  m->Integrate(1.0f / 60);
  // -s (1 - T) |v| N with N = (-1, 0, 0): 1/60 x 0.75 x 100 = 1.25.
  EXPECT_NEAR(c->Game_Curr.Position.x - crateX, 1.25f, 1e-3f);
  // The push is carried out before the mover's Integrate returns, so no attempt may be left
  // waiting for a later step.
  EXPECT_EQ(mover->GetComponent<NPusherComponent>()->PushAttempts.count, 0u);
  // The crate has moved already. The delta only records by how much, for its own next Integrate to
  // fold in.
  ASSERT_EQ(c->ExternalDeltas.count, 1u);
  // Folding takes the 1.25 off the crate's previous position, which brings it back to crateX.
  // Interpolation then starts where the crate was last drawn, and the push shows as a glide
  // instead of a jump.
  c->Integrate(1.0f / 60);
  EXPECT_NEAR(c->Game_Prev.Position.x, crateX, 1e-3f);
  c->Interpolate(0);
  EXPECT_NEAR(c->Render_Curr.Position.x, crateX, 1e-3f);
}

TEST_F(SpatialTest, OnlyAPusherStillMovingMovesAPushableEntity) {
  GameStep step(1.0f / 60);
  struct Case {
    const char* name;
    const char* moverKey;
    const char* crateKey;
    const char* crateBlocks;
    bool pushed;
  };
  // A push needs CanPush on the mover and CanBePushed on the crate, so each of the two middle rows
  // lacks one half of the pair. The last row has both, but the blocking crate takes away the
  // mover's speed.
  const Case kCases[] = {
      {"pusher against pushable", "CanPush", "CanBePushed", "false", true},
      {"both can push", "CanPush", "CanPush", "false", false},
      {"both can be pushed", "CanBePushed", "CanBePushed", "false", false},
      // Sliding along the crate's face leaves no speed to push with.
      {"stopped by the crate", "CanPush", "CanBePushed", "true", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const float crateX = 4.015f + 0.25f * 100.0f / 60.0f;
    auto crate = Build({Spatial(crateX, 0),
                        Node("Collision", {{"Blocker", c.crateBlocks}}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}),
                        Node("Pusher", {{c.crateKey, "true"}})});
    auto mover = Build({Spatial(0, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}),
                        Node("Pusher", {{c.moverKey, "true"}})});
    const float start = SpatialOf(*crate)->Game_Curr.Position.x;
    SpatialOf(*mover)->Game_Curr.Velocity = NVec3(100, 0, 0);
    SpatialOf(*mover)->Integrate(1.0f / 60);
    // The comparison with start is exact on purpose: a crate that is not pushed must not move by
    // even a rounding error.
    EXPECT_EQ(SpatialOf(*crate)->Game_Curr.Position.x != start, c.pushed);
    // By the part of the step the meeting cut off (T = 0.25 of 100 / 60).
    if (c.pushed) {
      EXPECT_NEAR(SpatialOf(*crate)->Game_Curr.Position.x - start, 1.25f, 1e-3f);
    }
  }
}

TEST_F(SpatialTest, APushedCrateStopsAtAWallAndRecordsOnlyWhatItMoved) {
  GameStep step(1.0f / 60);
  const float crateX = 4.015f + 0.25f * 100.0f / 60.0f;
  // Reading from the crate's centre: its half extent 2, a gap of 0.5, the skin of 0.015, then the
  // wall's half extent 2. The crate can therefore travel exactly 0.5 before it rests a skin's
  // width from the wall.
  auto wall = Body(crateX + 2 + 0.5f + 0.015f + 2, 0, 2, {{"Blocker", "true"}});
  auto crate = Build({Spatial(crateX, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}),
                      Node("Pusher", {{"CanBePushed", "true"}})});
  auto mover = Build({Spatial(0, 0), Node("Collision", {}, {BoxPrimitive("Body", 2, 2, {{"Default", "true"}})}),
                      Node("Pusher", {{"CanPush", "true"}})});
  SpatialOf(*mover)->Game_Curr.Velocity = NVec3(100, 0, 0);
  SpatialOf(*mover)->Integrate(1.0f / 60);
  NSpatialComponent* c = SpatialOf(*crate);
  // Half a unit of room (less the skin) out of 1.25 pushed.
  EXPECT_NEAR(c->Game_Curr.Position.x - crateX, 0.5f, 1e-3f);
  ASSERT_EQ(c->ExternalDeltas.count, 1u);
  // The record must be the 0.5 travelled, not the 1.25 asked for. Folding in 1.25 would put the
  // crate's previous position 0.75 behind where it really stood.
  EXPECT_NEAR(c->ExternalDeltas[0].x, 0.5f, 1e-3f);
}

TEST_F(SpatialTest, ABaseCarriesLooseChildrenAndTurnsEveryChild) {
  Fakes fakes;
  auto base = Body(0, 0, 2);
  auto loose = Body(0, -10, 1);
  auto hard = Body(20, -10, 1);
  // Both children sit clear of the base's path, so any move they make comes from basing and not
  // from contact.
  fakes.Base(loose.get(), base.get());
  fakes.Base(hard.get(), base.get(), true);
  NSpatialComponent* b = SpatialOf(*base);
  const NQuat quarterTurn(NVec3(0, 0, 1), 1.5707964f);
  b->Game_Curr.Rotation = quarterTurn;
  b->Game_Curr.Velocity = NVec3(240, 0, 0);
  // 240 / 60 = 4 units along x, and the quarter turn is passed on in the same step.
  b->Integrate(1.0f / 60);
  EXPECT_TRUE(Near(b->Game_Curr.Position, NVec3(4, 0, 0)));
  NSpatialComponent* l = SpatialOf(*loose);
  // The loose child is shifted by the base's travel only. It turns in place and is not swung round
  // the base's centre, which would have changed its offset of (0, -10).
  EXPECT_TRUE(Near(l->Game_Curr.Position, NVec3(4, -10, 0)));
  ASSERT_EQ(l->ExternalDeltas.count, 1u);
  EXPECT_TRUE(Near(l->ExternalDeltas[0], NVec3(4, 0, 0)));
  EXPECT_EQ(fakes.basings[loose.get()].postBaseMoved, 1);
  // The hard-attached child keeps its position and gets no PostBaseMoved call, yet the loop below
  // expects it to turn like the loose one.
  EXPECT_EQ(SpatialOf(*hard)->Game_Curr.Position, NVec3(20, -10, 0));
  EXPECT_EQ(fakes.basings[hard.get()].postBaseMoved, 0);
  for (NEntity* child : {loose.get(), hard.get()}) {
    const NQuat r = SpatialOf(*child)->Game_Curr.Rotation;
    EXPECT_NEAR(r.w, quarterTurn.w, 1e-5f);
    EXPECT_NEAR(r.z, quarterTurn.z, 1e-5f);
  }
}

TEST_F(SpatialTest, ContactsBetweenBasingEntitiesGoToBasingUnlessTheHitBodyRefuses) {
  Fakes fakes;
  for (bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    auto platform = Body(0, 10, 5, {{"Blocker", "true"}});
    auto rider = Body(0, 0, 1);
    // Both entities need a basing record, since FindBasing returns null for an entity without one.
    // Only the platform, the body being hit, gets a physics record, so its allowBasing alone
    // decides.
    fakes.basings[platform.get()];
    fakes.basings[rider.get()];
    fakes.bodies[platform.get()].allowBasing = allow;
    // The rider's lower edge starts at 1 and the platform's top is at 5, so the move meets it in
    // both passes; only the routing of the contact differs.
    SpatialOf(*rider)->DoSweptMove(NVec3(0, 0, 0), NVec3(0, 10, 0));
    EXPECT_EQ(fakes.basings[rider.get()].basingContacts, allow ? 1 : 0);
    // Both entities die at the end of this pass, so their address-keyed records must go before new
    // entities are built.
    fakes.basings.clear();
    fakes.bodies.clear();
  }
}

TEST_F(SpatialTest, NothingCollidesWithItsOwnEntityOrWhatRidesOnIt) {
  Fakes fakes;
  // A second box of the same entity stands in the way.
  auto self = Build({Spatial(0, 0), Node("Collision", {{"Blocker", "true"}},
                                         {BoxPrimitive("Body", 1, 1, {{"Default", "true"}}),
                                          BoxPrimitive("Shield", 1, 5)})});
  // The shield now spans x 4 to 6, across the path from 0 to 10. It belongs to a blocking entity,
  // so only the shared owner lets the move through.
  CollisionOf(*self)->GetPrimitiveByName(NHashedString("Shield"))->SetLocalOffset(NVec3(5, 0, 0));
  SpatialOf(*self)->DoSweptMove(NVec3(0, 0, 0), NVec3(10, 0, 0));
  EXPECT_EQ(SpatialOf(*self)->Game_Curr.Position, NVec3(10, 0, 0));

  // A rider above a rising platform is carried, not hit; once it rides no
  // more, the platform stops under it.
  auto platform = Body(0, 10, 4);
  auto rider = Body(0, 0, 1, {{"Blocker", "true"}});
  fakes.Base(rider.get(), platform.get());
  // The platform's top edge goes from 6 to -2, straight through the rider, whose lower edge is at
  // 1.
  SpatialOf(*platform)->DoSweptMove(NVec3(0, 10, 0), NVec3(0, 2, 0));
  EXPECT_EQ(SpatialOf(*platform)->Game_Curr.Position, NVec3(0, 2, 0));
  // Only the rider's link to its base is cleared; the platform's children list still names it. The
  // expected stop thus shows that the exemption follows the parent link.
  fakes.basings[rider.get()].parent = nullptr;
  // The sweep takes its own start, so the platform need not be put back at y 10 first. It stops at
  // rider edge 1 + skin 0.015 + half extent 4 = 5.015, which relies on the rider still standing at
  // y 0.
  SpatialOf(*platform)->DoSweptMove(NVec3(0, 10, 0), NVec3(0, 2, 0));
  EXPECT_TRUE(Near(SpatialOf(*platform)->Game_Curr.Position, NVec3(0, 5.015f, 0)));
}

TEST_F(SpatialTest, InterpolationDrawsBetweenThePreviousAndCurrentState) {
  NSpatialComponent s;
  s.Game_Prev.Position = NVec3(0, 0, 0);
  s.Game_Prev.Scale = NVec3(1, 1, 1);
  s.Game_Curr.Position = NVec3(10, -4, 2);
  s.Game_Curr.Scale = NVec3(3, 1, 1);
  s.Interpolate(0);
  EXPECT_EQ(s.Render_Curr.Position, s.Game_Prev.Position);
  // Each call first moves the last drawn state into Render_Prev, then blends anew from the game
  // states: x is 0 + 0.25 x 10 = 2.5 and scale x is 1 + 0.25 x 2 = 1.5.
  s.Interpolate(0.25f);
  EXPECT_EQ(s.Render_Prev.Position, NVec3());
  EXPECT_TRUE(Near(s.Render_Curr.Position, NVec3(2.5f, -1, 0.5f)));
  EXPECT_TRUE(Near(s.Render_Curr.Scale, NVec3(1.5f, 1, 1)));
  s.Interpolate(1);
  EXPECT_TRUE(Near(s.Render_Prev.Position, NVec3(2.5f, -1, 0.5f)));
  EXPECT_EQ(s.Render_Curr.Position, s.Game_Curr.Position);

  // The render tick interpolates by the frame's fraction: 1 without a game.
  s.Tick_CommitUpdate(0.016f, 2);
  EXPECT_EQ(s.Render_Prev.Position, NVec3(2.5f, -1, 0.5f));
  s.Tick_CommitUpdate(0.016f, 4);
  EXPECT_EQ(s.Render_Prev.Position, s.Game_Curr.Position);
}

TEST_F(SpatialTest, WorldMatricesScaleTurnAndPlaceTheDrawnState) {
  NSpatialComponent s;
  s.Render_Curr.Position = NVec3(7, 8, 9);
  s.Render_Curr.Scale = NVec3(2, 3, 1);
  const NMat4 world = s.GetWorldMatrix();
  // Scale sits on the diagonal and translation in elements 12 to 14.
  EXPECT_FLOAT_EQ(world.m[0], 2);
  EXPECT_FLOAT_EQ(world.m[5], 3);
  EXPECT_EQ(NVec3(world.m[12], world.m[13], world.m[14]), NVec3(7, 8, 9));
  // The injected matrix acts after the scale and before the placement: x is 7 + 1 = 8. Applied
  // before the scale, its offset would be doubled and give 9.
  const NMat4 injected = s.GetWorldMatrixRotInj(CreateTranslationMatrix(NVec3(1, 0, 0)));
  EXPECT_EQ(NVec3(injected.m[12], injected.m[13], injected.m[14]), NVec3(8, 8, 9));

  struct Case {
    float x;
    bool follow;
    float expected;
  };
  // Halves go up; following a camera at x 10.5, x snaps to a whole number
  // of units from it first.
  const Case kCases[] = {{2.5f, false, 3}, {-2.5f, false, -2}, {3.4f, true, 4}, {3.0f, true, 4}, {2.9f, true, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.follow);
    s.Render_Curr.Position = NVec3(c.x, -2.5f, 0);
    const NMat4 snapped = s.GetWorldMatrixQuantized(c.follow, NVec3(10.5f, -0.5f, 0));
    EXPECT_EQ(snapped.m[12], c.expected);
    if (!c.follow) {
      EXPECT_EQ(snapped.m[13], -2);
    }
  }
}

TEST_F(SpatialTest, RoundingMovesTheWholeTreeOfBasedEntities) {
  Fakes fakes;
  auto root = Build({Spatial(3.5f, -2.5f)});
  auto child = Build({Spatial(1, 1)});
  auto grandchild = Build({Spatial(2, 2)});
  fakes.Base(child.get(), root.get());
  fakes.Base(grandchild.get(), child.get());
  SpatialOf(*root)->Game_Curr.Position.z = 7.25f;
  // Rounding the root shifts it by (0.5, 0.5), and that same shift is added all the way down the
  // tree. The children end on halves because they are not rounded themselves, which keeps their
  // offsets from the root.
  SpatialOf(*root)->HACK_RoundToInteger();
  // Only x and y are rounded, and only in Game_Curr: z keeps its 7.25, and Game_Prev below keeps
  // the old position.
  EXPECT_EQ(SpatialOf(*root)->Game_Curr.Position, NVec3(4, -2, 7.25f));
  EXPECT_EQ(SpatialOf(*child)->Game_Curr.Position, NVec3(1.5f, 1.5f, 0));
  EXPECT_EQ(SpatialOf(*grandchild)->Game_Curr.Position, NVec3(2.5f, 2.5f, 0));
  EXPECT_EQ(SpatialOf(*root)->Game_Prev.Position, NVec3(3.5f, -2.5f, 0));

  // A loop of bases ends.
  fakes.Base(root.get(), grandchild.get());
  // Nothing is compared here. The check is that the call returns, although following children from
  // the root now leads back to the root.
  SpatialOf(*root)->HACK_ApplyRoundingDelta(NVec3(1, 0, 0));
}

// The hits the outer mover's delegate sees, and the swept move it starts.
std::vector<std::string>* gSeen = nullptr;
NSpatialComponent* gInner = nullptr;
void SeeHit(NEntity* entity, NCollisionResult const& hit) {
  // The result's Hit is resolved to the entity that owns it, whose definition name identifies it
  // in the log.
  NEntity* other = Resolve<NEntity>(static_cast<NRTTIBase*>(hit.Hit));
  gSeen->push_back(std::string(entity->DefinitionName.getString()) + ">" + other->DefinitionName.getString());
  if (NSpatialComponent* inner = gInner) {
    // Cleared before the nested move starts, because the inner mover reports to this same function
    // and would otherwise start another move from its own hit.
    gInner = nullptr;
    inner->DoSweptMove(inner->Game_Curr.Position, inner->Game_Curr.Position + NVec3(20, 0, 0));
  }
}

TEST_F(SpatialTest, ASweptMoveStartedFromACallbackLeavesTheOuterRecordsAlone) {
  std::vector<std::string> seen;
  gSeen = &seen;
  auto named = [](const char* name, float x, float y) {
    auto entity = Body(x, y, 1);
    entity->DefinitionName = NHashedString(name);
    SpatialOf(*entity)->CollisionDelegate.add(&SeeHit);
    return entity;
  };
  auto a = named("near", 5, 0);
  auto b = named("far", 10, 0);
  auto c = named("aside", 5, 100);
  auto outer = named("outer", 0, 0);
  auto inner = named("inner", 0, 100);
  // The inner entity runs along y 100, far from the outer one's path, so the two moves share no
  // contacts. Any mix-up must come from records shared between nested sweeps.
  gInner = SpatialOf(*inner);
  SpatialOf(*outer)->DoSweptMove(NVec3(0, 0, 0), NVec3(20, 0, 0));
  gSeen = nullptr;
  // The inner move runs to its end inside the outer's first hit, and the outer must still report
  // its second. Entities that are only touched log nothing, although they have the same delegate.
  EXPECT_EQ(seen, (std::vector<std::string>{"outer>near", "inner>aside", "outer>far"}));
}

}  // namespace
