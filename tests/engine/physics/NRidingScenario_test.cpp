// Riding at a fixed 60 steps a second: a platformer body stands on a moving
// lift, and a hard-attached child follows its turning base. Up is
// (0, -1, 0).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/entity/NTickable.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Node;
using entity_test::RecordingLogic;
using physics_test::Body;
using physics_test::Controls;
using physics_test::GameStep;
using physics_test::Physics;
using physics_test::PhysicsOf;
using physics_test::PhysicsTest;
using physics_test::PlayerStep;
using physics_test::SpatialOf;
using physics_test::StandardSet;
using physics_test::kDt;
using physics_test::kSkin;

class RidingScenario : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Set after the base set-up, so that this direction is the one in force when the test body
    // runs.
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
  GameStep clock{kDt};
};

TEST_F(RidingScenario, ALiftCarriesItsRiderUpAndAcrossUntilItJumpsOff) {
  RecordingLogic logic;
  // A lift 40 wide with its top at y = 100, and a rider dropped onto it.
  auto lift =
      physics_test::Build({physics_test::Spatial(0, 104),
                           Node("Collision", {{"Blocker", "true"}},
                                {physics_test::BoxPrimitive("Deck", 20, 4, {{"Default", "true"}})}),
                           Node("Basing", {{"Role", "parent"}, {"Impart", "1"}},
                                {Node("Event", {{"Name", "OnBased"}}, {entity_test::Action("based")}),
                                 Node("Event", {{"Name", "OnUnbased"}}, {entity_test::Action("unbased")})})});
  auto rider = Body(5, 80, Physics({StandardSet()}), {Node("Basing", {{"Role", "child"}})});
  NPhysicsComponent* p = PhysicsOf(*rider);
  NSpatialComponent* r = SpatialOf(*rider);
  NSpatialComponent* l = SpatialOf(*lift);
  NBasingComponent* riding = rider->GetComponent<NBasingComponent>();

  // The lift moves first in each step, then the rider.
  auto step = [&](Controls c) {
    // The lift has no physics component: its velocity is set by hand, and this call turns it into
    // movement.
    l->Integrate(kDt);
    PlayerStep(clock, p, c);
  };
  // The rider's underside starts at y = 84, 16 above the deck. The cap of 60 steps lets a missed
  // landing fail at the assertion below instead of looping for ever.
  for (int i = 0; i < 60 && !p->bGrounded; ++i) step(Controls());
  ASSERT_TRUE(p->bGrounded);
  EXPECT_EQ(riding->Parent, lift.get());
  EXPECT_EQ(logic.calls, std::vector<std::string>{"action:based"});

  // Up at 30 units a second for a second, then across at 45.
  const float deckToRider = l->Game_Curr.Position.y - r->Game_Curr.Position.y;
  // Half the deck's height and half the rider's, 4 + 4, with the skin between them.
  EXPECT_NEAR(deckToRider, 8 + kSkin, 1e-3f);
  // The second velocity replaces the first without a stop. Going across, the lift moves 45 while
  // its deck reaches only 20 to each side, so a rider that was not carried along would be left
  // behind its edge.
  for (const NVec3 velocity : {NVec3(0, -30, 0), NVec3(45, 0, 0)}) {
    SCOPED_TRACE(velocity.x);
    l->Game_Curr.Velocity = velocity;
    const NVec3 liftStart = l->Game_Curr.Position;
    const NVec3 riderStart = r->Game_Curr.Position;
    for (int i = 0; i < 60; ++i) {
      step(Controls());
      ASSERT_EQ(riding->Parent, lift.get()) << i;
      ASSERT_TRUE(p->bGrounded) << i;
      // Checked at every step, since a rider that lifted off and settled again would still pass
      // the totals below.
      ASSERT_NEAR(l->Game_Curr.Position.y - r->Game_Curr.Position.y, deckToRider, 2e-3f) << i;
    }
    const NVec3 liftMoved = l->Game_Curr.Position - liftStart;
    const NVec3 riderMoved = r->Game_Curr.Position - riderStart;
    // The factor is 0 for the rise and 1 for the slide, giving 30 and 45 units in 60 steps.
    EXPECT_NEAR(liftMoved.length(), 30 + 15 * (velocity.x > 0), 0.05f);
    EXPECT_NEAR(riderMoved.x, liftMoved.x, 2e-3f);
    EXPECT_NEAR(riderMoved.y, liftMoved.y, 2e-3f);
  }
  EXPECT_EQ(logic.calls.size(), 1u) << "riding on raises no second \"OnBased\"";

  // Jumping off a rising lift takes its whole rise along (Impart 1).
  l->Game_Curr.Velocity = NVec3(0, -30, 0);
  // One step on the rising lift comes first, so the jump starts from a deck that is already moving
  // up.
  step(Controls());
  l->Integrate(kDt);
  PlayerStep(clock, p, Controls{NVec3(), true, true, false});
  EXPECT_EQ(riding->Parent, nullptr);
  EXPECT_EQ(logic.calls.back(), "action:unbased");
  // Take-off speed 2 * 32 / 0.3 = 213.3 and the lift's 30, both upward and so negative, less one
  // step of gravity, 711.1 / 60 = 11.9: about -231.5.
  EXPECT_NEAR(r->Game_Curr.Velocity.y, -2 * 32 / 0.3f - 30 + (2 * 32 / (0.3f * 0.3f)) * kDt, 1e-2f);
}

TEST_F(RidingScenario, AHardAttachedChildFollowsItsBaseWithAMirroredOffset) {
  auto base = physics_test::Build(
      {physics_test::Spatial(0, 0), Node("Basing"), Node("Facing", {{"Facing", "right"}})});
  auto child = physics_test::Build({physics_test::Spatial(8, -4), Node("Basing"),
                                    Node("Facing", {{"Facing", "right"}}), Node("Attachment")});
  NBasingComponent* basing = child->GetComponent<NBasingComponent>();
  basing->TryBaseOn(base->GetHandle());
  basing->HardAttach();
  // With the base at the origin, the offset is simply the child's own position.
  EXPECT_EQ(basing->HardAttachOffset, NVec3(8, -4, 0));

  NSpatialComponent* b = SpatialOf(*base);
  NSpatialComponent* c = SpatialOf(*child);
  // One unit right and half a unit down per step, so a child lagging by a single step would miss
  // the exact comparisons below.
  b->Game_Curr.Velocity = NVec3(60, 30, 0);
  for (int i = 0; i < 90; ++i) {
    SCOPED_TRACE(i);
    // The base turns round every half second.
    if (i % 30 == 0)
      base->GetComponent<NFacingComponent>()->Facing = (i / 30) % 2 ? EFacing_Left : EFacing_Right;
    b->Integrate(kDt);
    // Ticked after the base has turned and moved, so the child has to pick up both within the same
    // step.
    NTickableManager::GetInstance()->Tick(kDt, 2);
    // Steps 0 to 29 expect +8, 30 to 59 expect -8, and 60 to 89 expect +8 again. Only x is
    // mirrored; the height stays at -4.
    const float side = (i / 30) % 2 ? -8.0f : 8.0f;
    ASSERT_EQ(child->GetComponent<NFacingComponent>()->Facing,
              base->GetComponent<NFacingComponent>()->Facing);
    ASSERT_EQ(c->Game_Curr.Position, b->Game_Curr.Position + NVec3(side, -4, 0));
    // The previous position uses the current side too: at step 30 it is already at -8, so the turn
    // leaves no sweep across the base between the two positions.
    ASSERT_EQ(c->Game_Prev.Position, b->Game_Prev.Position + NVec3(side, -4, 0));
  }
  // Forced off, it stays where it was left.
  basing->TryUnbase(true);
  const NVec3 left = c->Game_Curr.Position;
  // The base still has its velocity and moves on, so a child that stays put shows that the
  // attachment has ended.
  b->Integrate(kDt);
  NTickableManager::GetInstance()->Tick(kDt, 2);
  EXPECT_EQ(c->Game_Curr.Position, left);
}

}  // namespace
