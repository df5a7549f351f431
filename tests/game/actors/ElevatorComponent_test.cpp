// A lift 40 wide (x 80..120 at rest) steered by its riders, riders 16 wide.

#include "game/actors/ElevatorComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/entity/NTickable.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "game/actors/CrouchComponent.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace {

class ElevatorTest : public actor_test::ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    lift = Spawn("Lift.ndd");
    ASSERT_NE(lift, nullptr);
    elevator = lift->GetComponent<ElevatorComponent>();
    ASSERT_NE(elevator, nullptr);
  }
  // A rider at x on the lift's deck, with the stance given.
  NEntity* Rider(float x, int stance = CrouchState_Standing) {
    NEntity* rider = Spawn("Rider.ndd");
    Place(rider, x, 150 - 4 - 12);
    rider->GetComponent<CrouchComponent>()->CrouchState = stance;
    rider->GetComponent<NBasingComponent>()->TryBaseOn(lift->GetHandle());
    return rider;
  }
  NVec3 Velocity() { return SpatialOf(lift)->Game_Curr.Velocity; }
  static void GameStep() { NTickableManager::GetInstance()->Tick(1.0f / 60, 2); }

  NEntity* lift = nullptr;
  ElevatorComponent* elevator = nullptr;
};

TEST_F(ElevatorTest, TheLiftMovesAt96PerRiderWhoLooksUpOrCrouchesWithinIt) {
  enum Kind { Standing, Crouching, LookingUp, NoCrouch, HalfOverLeft };
  const struct Case {
    const char* name;
    std::vector<Kind> riders;
    float velocityY;
  } kCases[] = {
      {"empty", {}, 0},
      {"one standing", {Standing}, 0},
      {"one looking up", {LookingUp}, -96},
      {"one crouching", {Crouching}, 96},
      {"crouching and looking up cancel", {Crouching, LookingUp}, 0},
      {"two looking up", {LookingUp, LookingUp}, -192},
      {"a rider without a crouch component", {NoCrouch}, 0},
      {"a rider half over the left end", {HalfOverLeft}, 0},
      {"three up, one down", {LookingUp, Crouching, LookingUp, LookingUp}, -192},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<NEntity*> riders;
    std::vector<NEntity*> crouchless;
    for (Kind kind : c.riders) {
      if (kind == NoCrouch) {
        NEntity* rider = Build({anim_test::Spatial(100, 134), anim_test::Collision(8, 12),
                                entity_test::Node("Basing", {{"Role", "child"}})});
        rider->GetComponent<NBasingComponent>()->TryBaseOn(lift->GetHandle());
        crouchless.push_back(rider);
        continue;
      }
      riders.push_back(Rider(kind == HalfOverLeft ? 80 : 100, kind == Crouching  ? CrouchState_Crouching
                                                              : kind == Standing ? CrouchState_Standing
                                                                                 : CrouchState_LookingUp));
    }
    // Whatever the velocity was, each game step sets it afresh.
    SpatialOf(lift)->Game_Curr.Velocity = NVec3(5, 7, 0);
    GameStep();
    EXPECT_EQ(Velocity(), NVec3(0, c.velocityY, 0));
    // Render frames change nothing.
    SpatialOf(lift)->Game_Curr.Velocity = NVec3(5, 7, 0);
    NTickableManager::GetInstance()->Tick(1.0f / 60, 4);
    EXPECT_EQ(Velocity(), NVec3(5, 7, 0));
    for (NEntity* rider : riders) NEntityFactory::DestroyEntity(rider);
    for (NEntity* rider : crouchless) Drop(rider);
  }
}

TEST_F(ElevatorTest, ARiderStickingOutIsToldWhichWayToWalk) {
  const struct Case {
    const char* name;
    float x;
    float halfWidth;
    bool within;
    float suggestion;
  } kCases[] = {
      {"in the middle", 100, 8, true, 0},
      // The 1-unit allowance takes a rider flush with either end.
      {"flush with the left end", 88, 8, true, 0},
      {"flush with the right end", 112, 8, true, 0},
      {"half over the left end", 80, 8, false, 1},
      {"a unit over the left end", 87, 8, false, 1},
      {"half over the right end", 120, 8, false, -1},
      // Wider than the lift and its allowance: over both ends.
      {"wider than the lift", 100, 22, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* rider = Rider(c.x);
    Cast<NCollisionBox>(rider->GetComponent<NCollisionComponent>()->GetActivePrimitive())->Extents.x =
        c.halfWidth;
    float suggestion = 5;
    EXPECT_EQ(elevator->IsEntityWithinBounds(rider, suggestion), c.within);
    EXPECT_EQ(suggestion, c.suggestion);
    suggestion = 5;
    EXPECT_EQ(elevator->NeedsWalkSuggestion(rider, suggestion), !c.within);
    EXPECT_EQ(suggestion, c.suggestion);
    NEntityFactory::DestroyEntity(rider);
  }

  // Someone who does not ride the lift needs no suggestion, wherever it is.
  NEntity* bystander = Spawn("Rider.ndd");
  Place(bystander, 80, 134);
  float suggestion = 5;
  EXPECT_FALSE(elevator->NeedsWalkSuggestion(bystander, suggestion));
  EXPECT_EQ(suggestion, 0);
  EXPECT_FALSE(elevator->NeedsWalkSuggestion(nullptr, suggestion));
  EXPECT_FALSE(elevator->IsEntityWithinBounds(nullptr, suggestion));
}

// A lift rising under a slab stops at it and is left on whole units, its
// rider moved by the same correction. The slab covers only the lift's right
// part, so the rider on its left part never meets it.
TEST_F(ElevatorTest, ALiftBlockedByACeilingStopsOnWholeUnitsWithItsRider) {
  Place(lift, 100.4f, 150.3f);
  NEntity* rider = Rider(88.4f, CrouchState_LookingUp);
  Place(rider, 88.4f, 150.3f - 16 - 0.015f);
  ASSERT_NE(Spawn("Ceiling.ndd"), nullptr);
  NSpatialComponent* l = SpatialOf(lift);
  NSpatialComponent* r = SpatialOf(rider);
  const NVec3 offset = r->Game_Curr.Position - l->Game_Curr.Position;

  for (int i = 0; i < 40; ++i) {
    GameStep();
    l->Integrate(1.0f / 60);
    ASSERT_EQ(rider->GetComponent<NBasingComponent>()->Parent, lift) << i;
  }
  // The deck's top rests against the slab's underside at 104.
  EXPECT_EQ(l->Game_Curr.Position.x, 100);
  EXPECT_EQ(l->Game_Curr.Position.y, 108);
  const NVec3 riderOffset = r->Game_Curr.Position - l->Game_Curr.Position;
  EXPECT_NEAR(riderOffset.x, offset.x, 1e-3f);
  EXPECT_NEAR(riderOffset.y, offset.y, 1e-3f);

  // An unblocked move leaves fractions alone.
  Place(lift, 100.4f, 180.3f);
  elevator->OnSetPosition(lift, l->Game_Curr.Position, false);
  EXPECT_EQ(l->Game_Curr.Position, NVec3(100.4f, 180.3f, 0));
}

}  // namespace
