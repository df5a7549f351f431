// The physics step operations one at a time: grace periods, inertia,
// terminal velocity, gravity, variable jump height, the collision response
// and velocity of a move request, the wall-jump pull and wall grip.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Node;
using physics_test::Body;
using physics_test::GameStep;
using physics_test::Near;
using physics_test::Physics;
using physics_test::PhysicsOf;
using physics_test::PhysicsTest;
using physics_test::SpatialOf;
using physics_test::StandardSet;
using physics_test::kGravity;
using physics_test::kUp;

// World up is negative y here, so falling speeds and gravity are positive y, and gaining height
// means a smaller y.
class PhysicsStepTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
};

TEST_F(PhysicsStepTest, GracePeriodsCountDownToMinusOneAndOnlyTheFourIndexesAreSet) {
  NPhysicsComponent p;
  p.SetGracePeriod(NPhysicsComponent::GracePeriod_Ledge, 0.1f);
  p.SetGracePeriod(NPhysicsComponent::GracePeriod_WallJump, 0.15f);
  // Valid indexes are 0 to 3, so the ones just outside either end must be ignored rather than
  // written.
  p.SetGracePeriod(-1, 5);
  p.SetGracePeriod(4, 5);
  // Index 0 goes from 0.1 to 0.05 and index 3 from 0.15 to 0.1, while the two that were not set
  // stay at -1.
  p.Function7_TickGracePeriods(0.05f);
  EXPECT_NEAR(p.GracePeriods[0], 0.05f, 1e-6f);
  EXPECT_EQ(p.GracePeriods[1], -1);
  EXPECT_EQ(p.GracePeriods[2], -1);
  EXPECT_NEAR(p.GracePeriods[3], 0.1f, 1e-6f);
  // A step longer than the time left ends at exactly -1, not at 0.05 - 2 = -1.95.
  p.Function7_TickGracePeriods(2);
  for (float period : p.GracePeriods) EXPECT_EQ(period, -1);
}

TEST_F(PhysicsStepTest, InertiaFiltersTheLateralRequestAndIsReadBetweenTaps) {
  NPhysicsComponent p;
  p.InitRefInertia(2, 8, 3);  // taps of friction 0, 2, 4, 8
  // dt 0.25: the tap of friction 2 moves halfway, those of 4 and 8 all the
  // way; tap 0 never filters. The vertical part is not filtered.
  p.TickInertia(0.25f, NVec3(1, 5, 0));
  // Each tap covers friction x dt of the way to the request, at most all of it: 2 x 0.25 = 0.5, 4
  // x 0.25 = 1, and 8 x 0.25 = 2 is cut to 1 so that the tap doesn't overshoot.
  EXPECT_EQ(p.RefInertia[0].Move, NVec3());
  EXPECT_TRUE(Near(p.RefInertia[1].Move, NVec3(0.5f, 0, 0)));
  EXPECT_EQ(p.RefInertia[2].Move, NVec3(1, 0, 0));
  EXPECT_EQ(p.RefInertia[3].Move, NVec3(1, 0, 0));

  struct Case {
    float friction;
    NVec3 expected;
  };
  const Case kCases[] = {
      {3, NVec3(0.75f, 3, 0)},                        // halfway between the taps of 2 and 4
      {2, NVec3(0.5f, 3, 0)},  {10, NVec3(1, 3, 0)},  // at or past the last tap: the last tap
      {0, NVec3(0, 3, 0)},     {-1, NVec3(0, 3, 0)},  // below every tap: only the vertical part
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.friction);
    // The lateral part comes from the taps alone, so the request's 7 has no effect, while its
    // vertical 3 passes through. Friction 3 lies midway between the taps holding 0.5 and 1, which
    // gives 0.75.
    EXPECT_TRUE(Near(p.GetInertialMoveAttempt(c.friction, NVec3(7, 3, 0)), c.expected));
  }

  // Without a request, taps that hardly move come to rest; KillInertia stops
  // them all.
  p.RefInertia[1].Move = NVec3(0.04f, 0, 0);
  // A step of 0 seconds rules out filtering, so the 0.04 going to zero is the snap to rest alone.
  // The tap at 1 is too large for it.
  p.TickInertia(0, NVec3());
  EXPECT_EQ(p.RefInertia[1].Move, NVec3());
  EXPECT_EQ(p.RefInertia[2].Move, NVec3(1, 0, 0));
  p.KillInertia();
  for (const NReferenceInertia& tap : p.RefInertia) EXPECT_EQ(tap.Move, NVec3());
}

TEST_F(PhysicsStepTest, TerminalVelocityLimitsOnlyFalling) {
  struct Case {
    const char* name;
    NVec3 velocity;
    bool hugging, suppressed;
    NVec3 expected;
  };
  // The limit works on the speed along down and leaves the lateral 30 alone. Hugging a wall lowers
  // it to a fifth, and the suppress flag turns it off, so 500 stays 500.
  const Case kCases[] = {
      {"falling fast", NVec3(30, 500, 0), false, false, NVec3(30, kUp, 0)},
      {"falling slowly", NVec3(30, 100, 0), false, false, NVec3(30, 100, 0)},
      {"rising fast", NVec3(0, -500, 0), false, false, NVec3(0, -500, 0)},
      {"sliding down a wall", NVec3(0, 500, 0), true, false, NVec3(0, 0.2f * kUp, 0)},
      {"not limited", NVec3(0, 500, 0), false, true, NVec3(0, 500, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto body = Body(0, -1000, Physics({StandardSet()}, {}, {{"bCanWallJump", "true"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    p->bWallHugging = c.hugging;
    p->bSuppressTerminalVelocity = c.suppressed;
    SpatialOf(*body)->Game_Curr.Velocity = c.velocity;
    p->Function6_ApplyTerminalVelocity();
    EXPECT_TRUE(Near(SpatialOf(*body)->Game_Curr.Velocity, c.expected, 1e-3f));
  }
}

TEST_F(PhysicsStepTest, GravityBlendsShortAndFullAndFallsFasterWhenAsked) {
  struct Case {
    const char* name;
    float alpha;
    float fallingSpeed;
    float expected;
  };
  // Short jumps at half height: short gravity 2g; falling doubles it again.
  const Case kCases[] = {
      {"full", 1, 0, kGravity},         {"short", 0, 0, 2 * kGravity}, {"halfway", 0.5f, 0, 1.5f * kGravity},
      {"falling", 1, 10, 2 * kGravity}, {"rising", 1, -10, kGravity},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto body =
        Body(0, -1000, Physics({StandardSet({{"ShortJumpScalar", "0.5"}, {"FastFallGravMult", "2"}})}));
    NPhysicsComponent* p = PhysicsOf(*body);
    // At the same take-off speed, half the height takes twice the gravity, and the alpha blends
    // linearly between the two: 0.5 gives 1.5g. The falling multiplier applies to downward speed,
    // so 0 and -10 leave gravity as it is.
    p->GravityAlpha = c.alpha;
    SpatialOf(*body)->Game_Curr.Velocity = NVec3(0, c.fallingSpeed, 0);
    EXPECT_TRUE(Near(p->GetEffectiveGravity(), NVec3(0, c.expected, 0), 1e-2f));
  }
  NPhysicsComponent bare;
  EXPECT_EQ(bare.GetEffectiveGravity(), NVec3());
}

TEST_F(PhysicsStepTest, LettingGoOfJumpSettlesTheRestOfTheJumpBetweenShortAndFull) {
  GameStep clock(1.0f / 60);
  struct Case {
    const char* name;
    float gained;  // height above the take-off point when the input lets go
    float expectedAlpha;
  };
  // Heights 32 and 16 (short): alpha = (gained - 16) / (32 - 16).
  const Case kCases[] = {{"at once", 2, 0}, {"halfway", 24, 0.5f}, {"above full", 40, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto body = Body(0, -1000, Physics({StandardSet({{"ShortJumpScalar", "0.5"}})}));
    NPhysicsComponent* p = PhysicsOf(*body);
    p->InitJumpConstants(0);
    // Height counts from the take-off point recorded by InitJumpConstants. A gain of 24 gives (24
    // - 16) / 16 = 0.5. Gains of 2 and 40 would give -0.875 and 1.5, which are clamped to 0 and 1.
    SpatialOf(*body)->Game_Curr.Position.y -= c.gained;
    p->Function1_GravityUpkeep(false);
    EXPECT_TRUE(p->bReleasedJump);
    EXPECT_NEAR(p->GravityAlpha, c.expectedAlpha, 1e-5f);
    // Decided once: a second look changes nothing.
    SpatialOf(*body)->Game_Curr.Position.y -= 100;
    // With 100 more units of height a fresh calculation would give 1, so the rows expecting 0 and
    // 0.5 show that the first result is kept.
    p->Function1_GravityUpkeep(false);
    EXPECT_NEAR(p->GravityAlpha, c.expectedAlpha, 1e-5f);
  }

  // Held past the canonical jump time: full height for good.
  auto body = Body(0, -1000, Physics({StandardSet({{"ShortJumpScalar", "0.5"}})}));
  NPhysicsComponent* p = PhysicsOf(*body);
  p->InitJumpConstants(0);
  // 17 steps of 1/60 come to 0.283 seconds, short of the 0.3 second jump time. The two further
  // steps reach 0.317, as stopping at 18 would land on the limit itself, where rounding decides.
  for (int i = 0; i < 17; ++i) {
    clock.Advance();
    p->Function1_GravityUpkeep(true);
  }
  EXPECT_FALSE(p->bReleasedJump) << "held for less than the jump time";
  clock.Advance();
  clock.Advance();
  p->Function1_GravityUpkeep(true);
  EXPECT_TRUE(p->bReleasedJump);
  // Letting go now counts for nothing, even though the body hasn't moved and a gained height of 0
  // would otherwise give alpha 0.
  p->Function1_GravityUpkeep(false);
  EXPECT_EQ(p->GravityAlpha, 1);
}

TEST_F(PhysicsStepTest, TheMoveRequestChoosesTheResponseAndSteersOnlyAcrossUpInTheAir) {
  struct Case {
    const char* name;
    bool grounded, sliding;
    NVec3 groundNormal;
    NVec3 move;
    bool jumpPressed;
    CollisionResponse expectedResponse;
    NVec3 expectedVelocity;  // from a velocity of (5, 7, 0)
  };
  const NVec3 up(0, -1, 0);
  const NVec3 slope30(0.5f, -0.866f, 0);
  // On walkable ground without a jump the request replaces the whole velocity: 1 x 60 leaves
  // nothing of the 7. In the other rows only the lateral part follows the request and the vertical
  // 7 stays, even when the request has a vertical part of 1. Steepness decides what is walkable: a
  // normal with 0.866 along up passes, one with 0.43 is handled like air.
  const Case kCases[] = {
      {"standing still on a slope", true, false, slope30, NVec3(), false, CollisionResponse_Stop, NVec3()},
      {"walking on a slope", true, false, slope30, NVec3(1, 0, 0), false, CollisionResponse_Bounce,
       NVec3(60, 0, 0)},
      {"jumping", true, false, up, NVec3(), true, CollisionResponse_Redirect, NVec3(0, 7, 0)},
      {"sliding", false, true, up, NVec3(), false, CollisionResponse_Redirect, NVec3(0, 7, 0)},
      {"in the air", false, false, up, NVec3(-0.5f, 1, 0), false, CollisionResponse_Bounce, NVec3(-30, 7, 0)},
      {"on ground too steep", true, false, NVec3(0.9f, -0.43f, 0), NVec3(), false, CollisionResponse_Bounce,
       NVec3(0, 7, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto body = Body(0, -1000, Physics({StandardSet()}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NCollisionInterface* primitive = body->GetComponent<NCollisionComponent>()->GetActivePrimitive();
    // With Bounce as the default, a Stop or Redirect found afterwards must have been chosen by the
    // step.
    primitive->SetDefaultCollisionResponseType(CollisionResponse_Bounce);
    p->bGrounded = c.grounded;
    p->bSliding = c.sliding;
    p->GroundNormal = c.groundNormal;
    SpatialOf(*body)->Game_Curr.Velocity = NVec3(5, 7, 0);
    p->Function2_ApplyMoveAttempt(c.move, c.jumpPressed, false, false, 1.0f / 60, false);
    EXPECT_EQ(primitive->GetCollisionResponseType(), c.expectedResponse);
    EXPECT_TRUE(Near(SpatialOf(*body)->Game_Curr.Velocity, c.expectedVelocity));
    // Taken from the velocity on entry, so it is 5 in each row whatever the request does to the
    // velocity.
    EXPECT_NEAR(p->LATERAL_SPEED, 5, 1e-5f);
    // A jump request skips the ground probe after this step.
    EXPECT_EQ(p->bIgnoreStickyWalkingThisTick, c.jumpPressed);
  }
}

TEST_F(PhysicsStepTest, ControlBonusesDoubleOrHalveTheFrictionReadFromTheTaps) {
  struct Case {
    const char* name;
    bool hasBonus;
    float bonus;
    float expectedSpeed;
  };
  // Ground friction 2 on taps 0, 2, 4, 8 holding moves 0, 0.25, 0.5, 1.
  const Case kCases[] = {{"no bonus", false, 0, 15}, {"bonus 1", true, 1, 30}, {"bonus -1", true, -1, 7.5f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics_test::VariableLogic logic;
    if (c.hasBonus) logic.variables["GroundControlBonus"] = c.bonus;
    auto body =
        Body(0, -1000,
             Physics({StandardSet({{"GroundFriction", "2"}}),
                      Node("Inertia", {{"MinFriction", "2"}, {"MaxFriction", "8"}, {"NumTaps", "3"}})}));
    NPhysicsComponent* p = PhysicsOf(*body);
    const float moves[] = {0, 0.25f, 0.5f, 1};
    // The bonus scales friction by a power of two: 2 becomes 4 for bonus 1 and 1 for bonus -1. The
    // taps then give 0.5 and, midway between 0 and 0.25, 0.125, which at a speed of 60 makes 30
    // and 7.5. The 0 second step below keeps these hand-set values from being filtered.
    for (unsigned i = 0; i < 4; ++i) p->RefInertia[i].Move = NVec3(moves[i], 0, 0);
    p->EffGroundFriction = 2;
    p->bGrounded = true;
    p->Function2_ApplyMoveAttempt(NVec3(1, 0, 0), false, false, false, 0, false);
    EXPECT_TRUE(Near(SpatialOf(*body)->Game_Curr.Velocity, NVec3(c.expectedSpeed, 0, 0)));
  }
}

TEST_F(PhysicsStepTest, ABodyWithoutItsOwnMovesBouncesWhileItHasBounces) {
  struct Case {
    const char* name;
    CollisionResponse byDefault;
    int bounces;
    float threshold;
    float speed;
    CollisionResponse expected;
  };
  // A default of Penetrate wins over bounces left. A count of -1 is unlimited, and then a
  // threshold above 0 demands a speed greater than itself: 20 against 10 bounces, exactly 10
  // stops. With a threshold of 0 even a body at rest bounces.
  const Case kCases[] = {
      {"penetrating", CollisionResponse_Penetrate, 3, 0, 0, CollisionResponse_Penetrate},
      {"bounces left", CollisionResponse_Slide, 2, 0, 0, CollisionResponse_Bounce},
      {"no bounces", CollisionResponse_Bounce, 0, 0, 0, CollisionResponse_Stop},
      {"unlimited", CollisionResponse_Slide, -1, 0, 0, CollisionResponse_Bounce},
      {"unlimited, fast", CollisionResponse_Slide, -1, 10, 20, CollisionResponse_Bounce},
      {"unlimited, slowed down", CollisionResponse_Slide, -1, 10, 10, CollisionResponse_Stop},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto body = Body(0, -1000, Physics({}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NCollisionInterface* primitive = body->GetComponent<NCollisionComponent>()->GetActivePrimitive();
    primitive->SetDefaultCollisionResponseType(c.byDefault);
    p->BouncesRemaining = c.bounces;
    p->BounceThreshold = c.threshold;
    SpatialOf(*body)->Game_Curr.Velocity = NVec3(0, c.speed, 0);
    p->Function2_NonSentient();
    EXPECT_EQ(primitive->GetCollisionResponseType(), c.expected);
  }
}

TEST_F(PhysicsStepTest, AWallJumpPullsTheLateralSpeedAwayFromTheWallForFourTenths) {
  auto body = Body(0, -1000, Physics({StandardSet()}));
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* s = SpatialOf(*body);
  p->WallJumpNormal = NVec3(-1, 0, 0);
  p->WallJumpForceTime = p->WALLJUMP_FORCE_DURATION;
  s->Game_Curr.Velocity = NVec3(20, -100, 0);
  // The pull aims at a speed of 60 along the wall's normal, weighted by the share of time left
  // after this step: 0.2 of 0.4 gives (20 - 60) / 2 = -20.
  p->Function4_CommitUpkeep(0.2f);
  // Halfway between 20 and -60; the vertical speed is left alone.
  EXPECT_TRUE(Near(s->Game_Curr.Velocity, NVec3(-20, -100, 0)));
  // No time is left after this second step, so the weight is 0 and the speed stays at -20 instead
  // of nearing -60.
  p->Function4_CommitUpkeep(0.2f);
  EXPECT_TRUE(Near(s->Game_Curr.Velocity, NVec3(-20, -100, 0), 1e-3f));
  s->Game_Curr.Velocity = NVec3(20, -100, 0);
  p->Function4_CommitUpkeep(0.2f);
  EXPECT_EQ(s->Game_Curr.Velocity, NVec3(20, -100, 0)) << "the pull is over";
}

TEST_F(PhysicsStepTest, AHuggedWallKeepsItsGripForAMomentAfterTheInputTurnsAway) {
  NPhysicsComponent p;
  p.bCanWallJump = true;
  p.bWallHugging = true;
  p.WallHugNormal = NVec3(-1, 0, 0);  // the wall is to the right
  struct Step {
    float input;
    float expected;
  };
  // Three steps of 0.06 seconds with input away from the wall are still turned into 1, toward the
  // wall, and the fourth gets through as -1. Once the grip has run out a 0 stays 0. Pushing toward
  // the wall renews it, so the last 0 becomes 1.
  const Step kSteps[] = {{1, 1}, {-1, 1}, {-1, 1}, {-1, 1}, {-1, -1}, {0, 0}, {1, 1}, {0, 1}};
  for (size_t i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i) {
    SCOPED_TRACE(i);
    float move = kSteps[i].input;
    p.UpdateMoveAttemptForWallSliding(move, 0.06f);
    EXPECT_EQ(move, kSteps[i].expected);
  }
  // The grip was just renewed, so it is the cleared flag that lets -1 through.
  p.bCanWallJump = false;
  float move = -1;
  p.UpdateMoveAttemptForWallSliding(move, 0.05f);
  EXPECT_EQ(move, -1);
}

TEST_F(PhysicsStepTest, IntegrationStandsStillWhileHeldAndLeavesAHardAttachedRiderToItsBase) {
  GameStep clock(1.0f / 60);
  struct Case {
    const char* name;
    bool suppressPhysics, healthHolds, hardAttached;
    bool moves;
  };
  const Case kCases[] = {{"free", false, false, false, true},
                         {"physics suppressed", true, false, false, false},
                         {"held by health", false, true, false, false},
                         {"hard-attached", false, false, true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics_test::FakeHealth health;
    health.suppress = c.healthHolds;
    auto base = physics_test::Build({physics_test::Spatial(0, 0), Node("Basing")});
    auto body = Body(0, -1000, Physics({StandardSet()}), {Node("Basing")});
    NPhysicsComponent* p = PhysicsOf(*body);
    p->bSuppressPhysics = c.suppressPhysics;
    if (c.hardAttached) {
      // HardAttach takes no base of its own and works on the one already set, so TryBaseOn comes
      // first.
      body->GetComponent<NBasingComponent>()->TryBaseOn(base->GetHandle());
      body->GetComponent<NBasingComponent>()->HardAttach();
    }
    NSpatialComponent* s = SpatialOf(*body);
    s->Game_Curr.Velocity = NVec3(60, 0, 0);
    // At 60 units a second, 1/60 second moves a free body by 1. Each of the other rows sets a
    // single reason, which shows that it is enough by itself to stop the move.
    p->Function5_Integrate(clock.Seconds());
    EXPECT_NEAR(s->Game_Curr.Position.x, c.moves ? 1.0f : 0.0f, 1e-5f);
  }
}

}  // namespace
