// The physics component at contacts and jumps: landing and sliding, walls,
// jumping and leaving the ground, spawning and grounding, and its answers
// to the collision code.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Node;
using entity_test::RecordingLogic;
using physics_test::Body;
using physics_test::EventfulPhysics;
using physics_test::GameStep;
using physics_test::Near;
using physics_test::Physics;
using physics_test::PhysicsOf;
using physics_test::PhysicsTest;
using physics_test::SpatialOf;
using physics_test::StandardSet;
using physics_test::kGravity;

// Normal and SurfaceNormal start out equal. OverrideCollisionResult may later turn Normal and
// leave SurfaceNormal as it was, so tests can compare the two. A contact made without a handle
// names nothing that was hit.
NCollisionResult Contact(NVec3 surfaceNormal, NVec3 position = NVec3(), NHandle hit = NHandle()) {
  NCollisionResult result;
  result.Hit = hit;
  result.Normal = result.SurfaceNormal = surfaceNormal;
  result.Position = position;
  return result;
}

// Unit normal of a surface rising the given degrees from flat (up is -y).
NVec3 SlopeNormal(float degrees) {
  // Up is negative y, hence the minus before the cosine: 0 degrees gives (0, -1, 0) and 70 degrees
  // about (0.94, -0.34, 0). At the 60 degree limit the part along WorldUp is cos 60 = 0.5, so 45
  // degrees with 0.71 is stood on and 70 degrees with 0.34 is not.
  const float r = degrees * 3.14159265f / 180;
  return NVec3(std::sin(r), -std::cos(r), 0);
}

class PhysicsContactsTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Land judges a slope against this global, so it must hold the value SlopeNormal assumes
    // before a test builds its bodies.
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
};

TEST_F(PhysicsContactsTest, ASurfaceIsStoodOnUpTo60DegreesAndSlidOffBeyond) {
  struct Case {
    const char* name;
    float degrees;
    bool grounded, sliding, landEvent;
  };
  const Case kCases[] = {{"flat", 0, true, false, true},
                         {"45 degrees", 45, true, false, true},
                         {"70 degrees", 70, false, true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingLogic logic;
    auto body = Body(0, -1000, EventfulPhysics({}, {{"MaxJumps", "2"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    // Starting with no jumps makes the refill visible: a surface that is stood on brings the count
    // to MaxJumps, here 2, while a slide leaves it at 0. A slide also leaves the ground normal at
    // world up and raises no land event.
    p->JumpsRemaining = 0;
    p->PreMove();
    p->Land(Contact(SlopeNormal(c.degrees)));
    EXPECT_EQ(p->bGrounded, c.grounded);
    EXPECT_EQ(p->bSliding, c.sliding);
    EXPECT_EQ(p->JumpsRemaining, c.grounded ? 2 : 0);
    EXPECT_EQ(p->GroundNormal, c.grounded ? SlopeNormal(c.degrees) : NVec3(0, -1, 0));
    EXPECT_EQ(logic.calls,
              c.landEvent ? std::vector<std::string>{"action:land"} : std::vector<std::string>{});
  }
}

TEST_F(PhysicsContactsTest, LandingEffectsPlayOnlyWhenArmedAndTheFallWasBig) {
  // The age of a jump is measured against game time, so the test drives the clock itself.
  GameStep clock(1.0f / 60);
  struct Case {
    const char* name;
    bool armed;
    float fallSpeed;  // at the start of the step
    float jumpAge;    // seconds since the jump began; 0 outside a jump
    bool expectedPlay;
  };
  // EffectsThreshold 0.5: falling faster than half the take-off speed; or a
  // jump that lasted its jump time (0.3 s).
  const Case kCases[] = {
      {"fast fall", true, 150, 0, true},   {"slow fall", true, 50, 0, false},
      {"long jump", true, 50, 0.5f, true}, {"short jump", true, 50, 0.1f, false},
      {"not armed", false, 150, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto body = Body(0, -1000, Physics({StandardSet({{"EffectsThreshold", "0.5"}})}));
    NPhysicsComponent* p = PhysicsOf(*body);
    // The lambda captures nothing, so it reports through statics. These outlive a turn of the loop
    // and must be reset for each case.
    static bool played;
    static int calls;
    played = false;
    calls = 0;
    p->OnLandDelegate.add([](NEntity*, NCollisionResult const&, bool play) {
      played = play;
      ++calls;
    });
    // Game time must be well past zero before a jump age is subtracted from it. At time 0 a jump
    // 0.5 s old would start at a negative time, and -1 is the value for no jump.
    for (int i = 0; i < 60; ++i) clock.Advance();  // game time 1 s and on
    p->bEffectsReady_Land = c.armed;
    p->THIS_JUMP_START_TIME = c.jumpAge > 0 ? clock.Time() - c.jumpAge : -1.0f;
    // The fall speed is read from the previous state, as it was before the contact. Half the
    // take-off speed is about 106.7, so 150 counts as a big fall and 50 does not.
    SpatialOf(*body)->Game_Prev.Velocity = NVec3(0, c.fallSpeed, 0);
    p->PreMove();
    p->Land(Contact(NVec3(0, -1, 0)));
    // The delegate is called for each landing, with or without effects; the verdict travels in its
    // last argument. That is why calls and played are checked apart.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(played, c.expectedPlay);
    EXPECT_FALSE(p->bEffectsReady_Land);
    // A landing spends its own effect and arms the one for sliding, and it ends the jump by
    // putting the start time back to -1.
    EXPECT_TRUE(p->bEffectsReady_Slide);
    EXPECT_EQ(p->THIS_JUMP_START_TIME, -1);
    // Already on the ground: no second landing.
    p->PreMove();
    p->Land(Contact(NVec3(0, -1, 0)));
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(PhysicsContactsTest, ComingStraightDownSnapsToTheContactAndSidewaysDoesNot) {
  for (float lateral : {0.0f, 40.0f}) {
    SCOPED_TRACE(lateral);
    auto body = Body(0, -1000, Physics({StandardSet()}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    // The lateral part of the previous velocity decides. At 0 the body is placed on the contact
    // point (2, -995); at 40 it keeps the position its move reached, so the sideways travel is not
    // undone.
    s->Game_Prev.Velocity = NVec3(lateral, 100, 0);
    s->Game_Curr.Position = NVec3(3, -990, 0);
    p->PreMove();
    p->Land(Contact(NVec3(0, -1, 0), NVec3(2, -995, 0)));
    EXPECT_EQ(s->Game_Curr.Position, lateral == 0 ? NVec3(2, -995, 0) : NVec3(3, -990, 0));
  }
}

TEST_F(PhysicsContactsTest, SlidingEffectsFollowALandingAndPlayForAFastSlide) {
  auto body = Body(0, -1000, Physics({StandardSet({{"EffectsThreshold", "0.5"}})}));
  NPhysicsComponent* p = PhysicsOf(*body);
  static std::vector<bool> plays;
  plays.clear();
  p->OnSlideDelegate.add([](NEntity*, NCollisionResult const&, bool play) { plays.push_back(play); });
  // 150 is above the threshold of about 106.7, so speed alone would give true each time. The two
  // false answers come from the arming.
  SpatialOf(*body)->Game_Curr.Velocity = NVec3(0, 150, 0);
  p->Land(Contact(SlopeNormal(70)));  // not armed yet
  p->PreMove();
  p->Land(Contact(NVec3(0, -1, 0)));  // a landing arms it
  p->Land(Contact(SlopeNormal(70)));
  p->Land(Contact(SlopeNormal(70)));  // spent
  EXPECT_EQ(plays, (std::vector<bool>{false, true, false}));
}

TEST_F(PhysicsContactsTest, ASurfacesOwnFrictionReplacesTheSets) {
  struct Case {
    const char* name;
    const char* setFriction;  // null: the set has none
    bool surfaceHasFriction;
    bool expectedHas;
    float expectedFriction;
  };
  const Case kCases[] = {{"ice under a set without friction", nullptr, true, true, 0.5f},
                         {"ice under a set with friction", "6", true, true, 0.5f},
                         {"plain floor, set with friction", "6", false, true, 6},
                         {"plain floor, set without", nullptr, false, false, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto body =
        Body(0, -1000,
             Physics({c.setFriction ? StandardSet({{"GroundFriction", c.setFriction}}) : StandardSet()}));
    NPhysicsComponent* p = PhysicsOf(*body);
    // The 3 belongs to neither the set nor the surface. It survives in the last row, which shows
    // that without any friction Land clears the flag and leaves the old number in place, so the
    // number means nothing while the flag is off.
    p->EffGroundFriction = 3;
    NCollisionResult ice = Contact(NVec3(0, -1, 0));
    ice.Piece.bHasGroundFriction = c.surfaceHasFriction;
    ice.Piece.GroundFriction = 0.5f;
    p->Land(ice);
    EXPECT_EQ(p->bEffHasGroundFriction, c.expectedHas);
    EXPECT_EQ(p->EffGroundFriction, c.expectedFriction);
  }
}

TEST_F(PhysicsContactsTest, LandingOnAnythingButTheBaseEndsTheRide) {
  auto base = physics_test::Build({physics_test::Spatial(0, 0), Node("Basing", {{"Role", "parent"}})});
  auto other = physics_test::Build({physics_test::Spatial(0, 0), Node("Basing", {{"Role", "parent"}})});
  auto body = Body(0, -1000, Physics({StandardSet()}), {Node("Basing", {{"Role", "child"}})});
  NPhysicsComponent* p = PhysicsOf(*body);
  NBasingComponent* basing = body->GetComponent<NBasingComponent>();
  basing->TryBaseOn(base->GetHandle());
  // The hit is given as the handle of a component, not of the entity. Land still has to recognise
  // the entity being ridden, or standing on the base would end the ride at each contact.
  p->Land(Contact(NVec3(0, -1, 0), NVec3(), base->GetComponent<NBasingComponent>()->GetHandle()));
  EXPECT_EQ(basing->Parent, base.get());
  p->Land(Contact(NVec3(0, -1, 0), NVec3(), other->GetHandle()));
  EXPECT_EQ(basing->Parent, nullptr);
  // The landing before this cleared the parent. Without basing again, the last check would pass
  // even if Land did nothing.
  basing->TryBaseOn(base->GetHandle());
  p->Land(Contact(NVec3(0, -1, 0)));
  EXPECT_EQ(basing->Parent, nullptr) << "landing on something without a basing component";
}

TEST_F(PhysicsContactsTest, WallsStopInertiaOnTheGroundAndAreHuggedInTheAir) {
  struct Case {
    const char* name;
    bool grounded, canWallJump, mayHug;
    int jumpsBefore;
    bool expectHug;
    int expectedJumps;
    int expectedHugCalls;
  };
  // Hugging needs the body in the air and no refusal from the hook. A body that cannot wall jump
  // hugs too, but gets no callback and no grace period. For a wall jumper the jump count is raised
  // to at least 1: 0 becomes 1, while 2 stays 2.
  const Case kCases[] = {
      {"walking into it", true, true, true, 0, false, 0, 0},
      {"jumping into it", false, false, true, 0, true, 0, 0},
      {"wall jumper jumping into it", false, true, true, 0, true, 1, 1},
      {"wall jumper with jumps to spare", false, true, true, 2, true, 2, 1},
      {"hugging not allowed", false, true, false, 0, false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingLogic logic;
    physics_test::FakeHealth health;
    auto body = Body(0, -1000, EventfulPhysics({}, {{"MaxJumps", "2"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    p->bCanWallJump = c.canWallJump;
    p->bGrounded = c.grounded;
    p->JumpsRemaining = c.jumpsBefore;
    // Leftover motion on tap zero shows what the wall does to it: on the ground it is cleared and
    // the health side is asked about knockback, in the air it is kept and nobody is asked.
    p->RefInertia[0].Move = NVec3(1, 0, 0);
    static int hugs;
    hugs = 0;
    p->OnWallHugDelegate.add([](NEntity*, NCollisionResult const&) { ++hugs; });
    // The hook is added only to refuse. The other rows have none, so they show that hugging is
    // allowed by default.
    if (!c.mayHug) p->CanHugWallDelegate.add([](NEntity*, NCollisionResult const&) { return false; });
    p->HitWall(Contact(NVec3(-1, 0, 0)));
    EXPECT_EQ(logic.calls, std::vector<std::string>{"action:wall"});
    EXPECT_EQ(p->RefInertia[0].Move, c.grounded ? NVec3() : NVec3(1, 0, 0));
    EXPECT_EQ(health.knockbackChecks, c.grounded ? 1 : 0);
    EXPECT_EQ(p->bWallHugging, c.expectHug);
    EXPECT_EQ(p->WallHugNormal, c.expectHug ? NVec3(-1, 0, 0) : NVec3());
    EXPECT_EQ(p->JumpsRemaining, c.expectedJumps);
    EXPECT_EQ(hugs, c.expectedHugCalls);
    // The 0.15 s grace period starts together with the callback; -1 means it is not running.
    EXPECT_EQ(p->GracePeriods[NPhysicsComponent::GracePeriod_WallJump], c.expectedHugCalls ? 0.15f : -1.0f);
    // A hug that goes on is not new.
    p->bOldWallHugging = p->bWallHugging;
    p->HitWall(Contact(NVec3(-1, 0, 0)));
    EXPECT_EQ(hugs, c.expectedHugCalls);
  }
}

TEST_F(PhysicsContactsTest, AWallJumpLeavesAwayFromTheWallAtFootSpeed) {
  auto body = Body(0, -1000, Physics({StandardSet()}, {}, {{"bCanWallJump", "true"}, {"MaxJumps", "2"}}));
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* s = SpatialOf(*body);
  // The body moves into the wall at 60 and falls at 50. Neither part survives the jump: x becomes
  // the wall normal times the foot speed, -60, and y the full take-off speed, about -213.3.
  s->Game_Curr.Velocity = NVec3(60, 50, 0);
  p->HitWall(Contact(NVec3(-1, 0, 0)));
  static std::vector<int> jumps;
  jumps.clear();
  p->OnJumpDelegate.add([](NEntity*, int index) { jumps.push_back(index); });
  // The input still points at the wall, yet the body leaves in the other direction, so the jump
  // and not the input sets the lateral speed.
  p->Function3_PrepareIntegration(NVec3(1, 0, 0), true, false);
  EXPECT_TRUE(Near(s->Game_Curr.Velocity, NVec3(-60, -2 * 32 / 0.3f, 0), 1e-3f));
  EXPECT_EQ(p->WallJumpForceTime, 0.4f);
  EXPECT_EQ(p->GracePeriods[NPhysicsComponent::GracePeriod_WallJump], -1);
  // Refilled before it jumps, a wall jump is a first jump.
  EXPECT_EQ(jumps, std::vector<int>{0});
  // The count is refilled to MaxJumps, 2, and the wall jump spends one, which leaves one for the
  // air.
  EXPECT_EQ(p->JumpsRemaining, 1);
}

TEST_F(PhysicsContactsTest, JumpingOffARisingBaseTakesItsShareOfTheRise) {
  struct Case {
    const char* name;
    float baseVelocity;  // y; up is -y
    float impart;
    float expectedExtra;
  };
  // Only a rise is shared: -50 * 0.5 = -25 on top of about -213.3 gives -238.3. A base sinking at
  // 50 adds nothing, so it cannot make the jump weaker.
  const Case kCases[] = {{"rising", -50, 0.5f, -25}, {"sinking", 50, 0.5f, 0}, {"no share", -50, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Kept in a named string so that the pointer from c_str stays valid while the node is built.
    const std::string impart = std::to_string(c.impart);
    auto base =
        physics_test::Build({physics_test::Spatial(0, 0), Node("Basing", {{"Impart", impart.c_str()}})});
    auto body = Body(0, -1000, Physics({StandardSet()}), {Node("Basing")});
    NPhysicsComponent* p = PhysicsOf(*body);
    NBasingComponent* basing = body->GetComponent<NBasingComponent>();
    basing->TryBaseOn(base->GetHandle());
    SpatialOf(*base)->Game_Curr.Velocity = NVec3(10, c.baseVelocity, 0);
    p->bGrounded = true;
    p->DoJump_Outer();
    EXPECT_NEAR(SpatialOf(*body)->Game_Curr.Velocity.y, -2 * 32 / 0.3f + c.expectedExtra, 1e-3f);
    EXPECT_EQ(basing->Parent, nullptr) << "the jump leaves the base";
    EXPECT_EQ(p->JumpsRemaining, 1) << "spent once the move takes the body off the ground";
  }
}

TEST_F(PhysicsContactsTest, TakeOffSpeedGrowsWithLateralSpeedAndTheHeightBonus) {
  struct Case {
    const char* name;
    float lateral;
    bool hasBonus;
    float expectedHeight;
  };
  // Height 32, moving delta 16; at full foot speed (60) the jump is 48 high.
  const Case kCases[] = {{"at rest", 0, false, 32},           {"full speed", 60, false, 48},
                         {"half speed", 30, false, -1},       {"faster than foot speed", 90, false, 48},
                         {"at rest with bonus", 0, true, 40}, {"full speed with bonus", 60, true, 56}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics_test::VariableLogic logic;
    // The bonus comes from a logic variable. In the rows without one the variable is absent, not
    // zero, so these also cover a lookup that finds nothing.
    if (c.hasBonus) logic.variables["JumpHeightBonus"] = 8;
    auto body = Body(0, -1000, Physics({StandardSet({{"MovingJumpDelta", "16"}})}));
    NPhysicsComponent* p = PhysicsOf(*body);
    p->LATERAL_SPEED = c.lateral;
    p->InitJumpConstants(0);
    // The -1 marks the row where speeds are blended, not heights. Take-off speeds of about 213.3
    // and 261.3 give 237.3 at half foot speed, while a height of 40 would need 238.5. Above foot
    // speed the share is held at 1, so 90 jumps as high as 60.
    if (c.expectedHeight > 0) {
      EXPECT_NEAR(p->THIS_JUMP_UP, std::sqrt(2 * c.expectedHeight * kGravity), 1e-2f);
    } else {
      // Halfway between the take-off speeds of 32 and 48.
      const float expected = 0.5f * (std::sqrt(2 * 32 * kGravity) + std::sqrt(2 * 48 * kGravity));
      EXPECT_NEAR(p->THIS_JUMP_UP, expected, 1e-2f);
    }
    // The stored height includes the bonus but not the moving delta: it is 40 even at full speed,
    // where the take-off is made for 56.
    EXPECT_EQ(p->THIS_JUMP_HEIGHT, c.hasBonus ? 40 : 32);
    EXPECT_EQ(p->THIS_JUMP_HEIGHT_SHORT, p->THIS_JUMP_HEIGHT);
    EXPECT_EQ(p->THIS_JUMP_START_HEIGHT, -1000);
  }
}

TEST_F(PhysicsContactsTest, TheJumpFrameFollowsTheVerticalSpeed) {
  auto body = Body(0, -1000, Physics({StandardSet()}));
  NPhysicsComponent* p = PhysicsOf(*body);
  const float u = 2 * 32 / 0.3f;
  struct Case {
    float velocityY;
    int expected;
  };
  // The range from -u to u is cut into 8 equal parts. Zero speed is halfway, frame 4, and u / 2 is
  // three quarters of the way, frame 6. At u the result would be 8, one past the last frame, so it
  // is held to 7; faster speeds are held to the ends as well.
  const Case kCases[] = {{-u, 0}, {-2 * u, 0}, {0, 4}, {u / 2, 6}, {u, 7}, {3 * u, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.velocityY);
    SpatialOf(*body)->Game_Curr.Velocity = NVec3(0, c.velocityY, 0);
    EXPECT_EQ(p->GetJumpFrameNum(8), c.expected);
  }
  // Without take-off speed every speed still gives a frame.
  auto still = Body(0, -1000, Physics({}));
  // With a take-off speed of 0 the range has no width to divide by. Just the bounds are checked,
  // since which frame comes out is left open.
  for (float vy : {-1.0f, 0.0f, 1.0f}) {
    SpatialOf(*still)->Game_Curr.Velocity = NVec3(0, vy, 0);
    const int frame = PhysicsOf(*still)->GetJumpFrameNum(8);
    EXPECT_GE(frame, 0);
    EXPECT_LE(frame, 7);
  }
  // A component without an entity has no velocity to read and answers with frame 0.
  NPhysicsComponent bare;
  EXPECT_EQ(bare.GetJumpFrameNum(8), 0);
}

TEST_F(PhysicsContactsTest, SpawningResetsJumpsGroundAndMotion) {
  for (bool airborne : {false, true}) {
    SCOPED_TRACE(airborne);
    auto body = Body(0, -1000, Physics({StandardSet()}, {}, {{"MaxJumps", "3"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    // Each value is set to something a fresh spawn must not have, so a field that OnSpawn forgets
    // will show.
    p->JumpsRemaining = 0;
    p->bSliding = true;
    p->GravityAlpha = 0;
    p->GroundNormal = NVec3(1, 0, 0);
    s->Game_Curr.Velocity = NVec3(5, 5, 0);
    s->Game_Curr.Acceleration = NVec3(1, 1, 0);
    s->Game_Curr.Position = NVec3(7, 8, 0);
    p->OnSpawn(airborne);
    // Spawning in the air counts as one jump already spent: 3 becomes 2. The old grounded flag is
    // set along with the current one, so the first step does not take the spawn for a landing or
    // for leaving the ground.
    EXPECT_EQ(p->JumpsRemaining, airborne ? 2 : 3);
    EXPECT_EQ(p->bGrounded, !airborne);
    EXPECT_EQ(p->bOldGrounded, !airborne);
    EXPECT_FALSE(p->bSliding);
    EXPECT_EQ(p->GravityAlpha, 1);
    EXPECT_EQ(p->GroundNormal, NVec3(0, -1, 0));
    EXPECT_EQ(s->Game_Curr.Velocity, NVec3());
    EXPECT_EQ(s->Game_Prev.Position, NVec3(7, 8, 0)) << "drawn where it is";
  }
}

TEST_F(PhysicsContactsTest, ABuiltBodyIsGroundedOnceOnAFloorWithinReach) {
  struct Case {
    const char* name;
    float height;  // of the body's bottom above the floor
    bool bounces;
    bool grounded;
  };
  const Case kCases[] = {
      {"2 above", 2, false, true}, {"10 above", 10, false, false}, {"2 above, bouncing", 2, true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingLogic logic;
    auto floor = physics_test::Slab(0, 40, 100, 8);  // top at y = 32
    // 32 is the top of the floor and 4 the distance from the body's position down to its bottom,
    // so 2 above means y = 26.
    const float y = 32 - 4 - c.height;
    auto body = Body(0, y, EventfulPhysics(), {}, {{"Response", c.bounces ? "Bounce" : "Slide"}});
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    // The flag is set even when no floor was within reach, so the attempt is made once and a body
    // left in the air is not pulled down later.
    EXPECT_TRUE(p->bSkipInitialGrounding);
    if (!c.grounded) {
      EXPECT_EQ(s->Game_Curr.Position, NVec3(0, y, 0));
      EXPECT_FALSE(p->bGrounded);
      EXPECT_TRUE(logic.calls.empty());
      continue;
    }
    // Standing the skin above the floor, pressed into it, no landing event.
    EXPECT_NEAR(s->Game_Curr.Position.y, 28 - 0.015f, 1e-4f);
    EXPECT_EQ(s->Game_Prev.Position, s->Game_Curr.Position);
    EXPECT_TRUE(p->bGrounded);
    EXPECT_EQ(s->Game_Curr.Acceleration, NVec3(0, kGravity, 0));
    // Pressed into the ground at terminal velocity, unless it bounces.
    EXPECT_NEAR(s->Game_Curr.Velocity.y, c.bounces ? 0 : 2 * 32 / 0.3f, 1e-3f);
    EXPECT_EQ(logic.calls, std::vector<std::string>{"action:spawn-grounded"});
    // The event names the body first and then the primitive that was hit, not the floor's entity.
    EXPECT_EQ(logic.handles[0].first, body->GetHandle());
    EXPECT_EQ(logic.handles[0].second,
              floor->GetComponent<NCollisionComponent>()->GetActivePrimitive()->GetHandle());
  }
}

TEST_F(PhysicsContactsTest, GroundingAfterALoadedGameOrWithPhysicsSuppressedDoesNotHappen) {
  auto floor = physics_test::Slab(0, 40, 100, 8);
  for (const char* key : {"bSkipInitialGrounding", "bSuppressPhysics"}) {
    SCOPED_TRACE(key);
    // y = 26 puts the body 2 above the floor, a height the test before this one shows to be within
    // reach. Either key must be enough to keep the body where it was placed.
    auto body = Body(0, 26, Physics({StandardSet()}, {}, {{key, "true"}}));
    EXPECT_EQ(SpatialOf(*body)->Game_Curr.Position, NVec3(0, 26, 0));
    EXPECT_FALSE(PhysicsOf(*body)->bGrounded);
  }
}

TEST_F(PhysicsContactsTest, ABodyRisingFasterThanTheMoverIsNotBasedWithIt) {
  struct Case {
    const char* name;
    float ownRise, moverRise;
    bool allowed;
  };
  // The hit body refuses when it rises strictly faster than a rising mover: 30 against 20 is
  // refused, 20 against 20 is not. A falling mover is allowed even though 30 is more than -5.
  const Case kCases[] = {{"hit body faster", 30, 20, false},
                         {"mover faster", 20, 30, true},
                         {"equal", 20, 20, true},
                         {"hit body not rising", 0, 30, true},
                         {"mover falling", 30, -5, true}};
  auto mover = Body(0, -1000, Physics({}), {Node("Basing")});
  auto hit = Body(100, -1000, Physics({}), {Node("Basing")});
  NBasingComponent* moverBasing = mover->GetComponent<NBasingComponent>();
  NBasingComponent* hitBasing = hit->GetComponent<NBasingComponent>();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SpatialOf(*hit)->Game_Curr.Velocity = NVec3(0, -c.ownRise, 0);
    SpatialOf(*mover)->Game_Curr.Velocity = NVec3(0, -c.moverRise, 0);
    EXPECT_EQ(PhysicsOf(*hit)->AllowBasingCollision(moverBasing, hitBasing, NCollisionResult()), c.allowed);
  }
  // Asked about another entity's basing, or without partners: allowed.
  SpatialOf(*hit)->Game_Curr.Velocity = NVec3(0, -30, 0);
  // 30 against 20 is the pair refused in the first row, so the three answers below can only come
  // from the check of the partners.
  SpatialOf(*mover)->Game_Curr.Velocity = NVec3(0, -20, 0);
  EXPECT_TRUE(PhysicsOf(*hit)->AllowBasingCollision(moverBasing, moverBasing, NCollisionResult()));
  EXPECT_TRUE(PhysicsOf(*hit)->AllowBasingCollision(moverBasing, nullptr, NCollisionResult()));
  EXPECT_TRUE(PhysicsOf(*hit)->AllowBasingCollision(nullptr, hitBasing, NCollisionResult()));
}

TEST_F(PhysicsContactsTest, ADownJumpPassesThroughLedgesForATenth) {
  auto body = Body(0, -1000, Physics({StandardSet()}));
  NPhysicsComponent* p = PhysicsOf(*body);
  const float dt = 0.03f;
  // Not allowed by the floor: nothing.
  p->Function2_ApplyMoveAttempt(NVec3(), false, false, true, dt, false);
  EXPECT_FALSE(p->IgnoreShallowLedges());
  // Normally the floor decides this when the body lands, as the end of the test shows; here it is
  // set by hand to skip the landing.
  p->bCanDownJump = true;
  p->Function2_ApplyMoveAttempt(NVec3(), false, false, true, dt, false);
  int steps = 0;
  // The limit of 100 steps keeps the test from hanging if the time never runs out.
  while (p->IgnoreShallowLedges() && steps < 100) {
    ++steps;
    p->Function2_ApplyMoveAttempt(NVec3(), false, false, false, dt, false);
  }
  EXPECT_EQ(steps, 4);  // at 0.1, 0.07, 0.04 and 0.01 s left
  // The hook answers while no drop lasts.
  p->IgnoreShallowLedgesDelegate.add([](NEntity*) { return true; });
  EXPECT_TRUE(p->IgnoreShallowLedges());
  // A floor that refuses a drop through it.
  p->CanDownJumpDelegate.add([](NEntity*, NCollisionResult const&) { return false; });
  p->PreMove();
  p->Land(Contact(NVec3(0, -1, 0)));
  EXPECT_FALSE(p->bCanDownJump);
}

TEST_F(PhysicsContactsTest, AWalkingBodyMeetsSteepSlopesLikeWalls) {
  struct Case {
    const char* name;
    bool oldGrounded, sliding;
    NVec3 normal;
    NVec3 expected;
    bool clearsVertical;
  };
  const NVec3 steep = SlopeNormal(70);
  // Only a body that was on the ground and is not sliding gets the override. The 70 degree normal,
  // about (0.94, -0.34, 0), loses its vertical part and is scaled back to (1, 0, 0), so the slope
  // stops the body like a wall. The normal (0, 1, 0) has no horizontal part to keep; flattened it
  // would be a zero vector, so it stays as it is.
  const Case kCases[] = {
      {"walking into a steep slope", true, false, steep, NVec3(1, 0, 0), true},
      {"walking onto a gentle slope", true, false, SlopeNormal(30), SlopeNormal(30), true},
      {"in the air", false, false, steep, steep, false},
      {"sliding", true, true, steep, steep, false},
      {"straight down into a ceiling", true, false, NVec3(0, 1, 0), NVec3(0, 1, 0), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NPhysicsComponent p;
    p.bOldGrounded = c.oldGrounded;
    p.bSliding = c.sliding;
    NCollisionResult hit = Contact(c.normal);
    p.OverrideCollisionResult(hit);
    EXPECT_TRUE(Near(hit.Normal, c.expected));
    // The true slope is kept here for code that must still tell a steep floor from a wall.
    EXPECT_EQ(hit.SurfaceNormal, c.normal);
    float h = 0.5f, v = 0.5f;
    // The horizontal share is left alone. The vertical one drops to 0 for a walking body, even on
    // the gentle slope whose normal was not changed, and passing true as the last argument
    // switches that off.
    p.OverrideSlideAlphas(h, v, false);
    EXPECT_EQ(h, 0.5f);
    EXPECT_EQ(v, c.clearsVertical ? 0 : 0.5f);
    v = 0.5f;
    p.OverrideSlideAlphas(h, v, true);
    EXPECT_EQ(v, 0.5f);
  }
}

TEST_F(PhysicsContactsTest, LeavingTheGroundStartsTheLedgeGraceUnlessMovingAway) {
  for (bool jumping : {false, true}) {
    SCOPED_TRACE(jumping ? "jumping" : "walking off");
    RecordingLogic logic;
    // Both jumps are available, so the first call has one to spend on leaving the ground and the
    // second has one to spend in the air.
    auto body = Body(0, -1000, EventfulPhysics({}, {{"MaxJumps", "2"}, {"JumpsRemaining", "2"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    SpatialOf(*body)->Game_Curr.Velocity = NVec3(60, jumping ? -200.0f : 0.0f, 0);
    p->DoJump_Inner();
    EXPECT_EQ(p->JumpsRemaining, 1);
    EXPECT_TRUE(p->bEffectsReady_Land);
    // Walking off has no upward speed, so the 0.1 s ledge period starts. At 200 upward the body is
    // already moving away from the ground and the period stays at -1.
    EXPECT_EQ(p->GracePeriods[NPhysicsComponent::GracePeriod_Ledge], jumping ? -1.0f : 0.1f);
    EXPECT_EQ(logic.calls, std::vector<std::string>{"action:unground"});
    // Spending an air jump raises nothing.
    p->DoJump_Inner();
    EXPECT_EQ(p->JumpsRemaining, 0);
    EXPECT_EQ(logic.calls.size(), 1u);
  }
}

}  // namespace
