// Climbing a two-column ladder (columns 10 and 11, rows 6 to 20 of the room)
// and crouching. The actor's box is 16 wide and 24 high, so at y = 120 it
// covers rows 13 to 16.

#include "game/actors/ClimbComponent.h"

#include <gtest/gtest.h>

#include "engine/physics/NPhysicsComponent.h"
#include "game/actors/CrouchComponent.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace {

class ClimbTest : public actor_test::ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    world.Ladder(10, 11, 6, 20);
    player = Spawn("Player.ndd");
    ASSERT_NE(player, nullptr);
    climb = player->GetComponent<ClimbComponent>();
    ASSERT_NE(climb, nullptr);
  }
  void At(float x, float y, NVec3 velocity = NVec3()) {
    Place(player, x, y);
    SpatialOf(player)->Game_Curr.Velocity = velocity;
  }
  float X() { return SpatialOf(player)->Game_Curr.Position.x; }

  NEntity* player = nullptr;
  ClimbComponent* climb = nullptr;
};

TEST_F(ClimbTest, TheLadderLineIsGuessedFromTheColumnsTheBoxTouches) {
  const struct Case {
    const char* name;
    float x;
    float line;
  } kCases[] = {
      // Columns 9..11, 9..12 and 10..12: each rule gives the ladder's middle.
      {"right column only", 86, 88},
      {"neither edge column", 88, 88},
      {"left column only", 90, 88},
      // Columns 11..13: the ladder under the left edge, line one cell left
      // of the right edge.
      {"left edge on the ladder's right column", 100, 96},
      // Columns 8..10: under the right edge only.
      {"right edge on the ladder's left column", 76, 80},
      // No ladder: rounded to a multiple of 8, halves up.
      {"no ladder", 43, 40},
      {"no ladder, half way", 44, 48},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    At(c.x, 120);
    const NVec3 guess = climb->GuessLadderPos(false);
    EXPECT_EQ(guess.x, c.line);
    EXPECT_EQ(guess.y, 120) << "only x is replaced";
  }
}

TEST_F(ClimbTest, TheTopOfTheLadderIsRecognisedOnlyWhileClimbing) {
  // Feet in row 6 (the top rung), the rows above free of ladder.
  At(88, 40);
  EXPECT_FALSE(climb->IsAtTopOfLadder()) << "not climbing";
  ASSERT_TRUE(climb->TryMount(false));
  EXPECT_TRUE(climb->IsClimbing());
  EXPECT_TRUE(climb->IsAtTopOfLadder());
  // Deeper down the upper body is on the ladder too.
  At(88, 60);
  EXPECT_FALSE(climb->IsAtTopOfLadder());
  climb->Dismount();
  EXPECT_FALSE(climb->IsClimbing());
  EXPECT_TRUE(player->GetComponent<NAnimComponent>()->IsPlayingSequence(NHashedString("Stand"), true))
      << "back to the default sequence";
}

TEST_F(ClimbTest, MountingFromAboveTakesOnlyTheRowUnderTheFeet) {
  const struct Case {
    const char* name;
    float y;
    bool fromAbove, mounts;
  } kCases[] = {
      // Standing on the ladder's top: the box ends in row 5, the row under
      // it is the top rung.
      {"on top, from above", 35, true, true},
      {"on top, not from above", 35, false, false},
      // Inside the ladder both ways mount.
      {"inside, from above", 120, true, true},
      {"inside", 120, false, true},
      // Well above it neither does.
      {"above, from above", 20, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    climb->Dismount();
    At(88, c.y);
    EXPECT_EQ(climb->TryMount(c.fromAbove), c.mounts);
    EXPECT_EQ(climb->IsClimbing(), c.mounts);
  }
}

TEST_F(ClimbTest, ClimbingPastTheTopDismountsWhileTheTopRungHolds) {
  // The box ends just above row 6.
  const struct Case {
    const char* name;
    float velocityY;
    bool stillClimbing;
  } kCases[] = {
      {"moving up", -30, false},
      {"standing", 0, true},
      {"moving down", 30, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    At(88, 120);
    ASSERT_TRUE(climb->TryMount(false));
    At(88, 35.9f, NVec3(0, c.velocityY, 0));
    climb->Upkeep(1.0f / 60);
    EXPECT_EQ(climb->IsClimbing(), c.stillClimbing);
  }
}

TEST_F(ClimbTest, DroppingOffALadderWithoutAirFrictionKillsTheSidewaysInertia) {
  NPhysicsComponent* physics = player->GetComponent<NPhysicsComponent>();
  ASSERT_NE(physics, nullptr);
  const struct Case {
    const char* name;
    bool hasAirFriction;
    float airFriction;
    bool killed;
  } kCases[] = {
      {"air friction 0", true, 0.0f, true},
      {"air friction below the threshold", true, -0.001f, true},
      {"air friction 0.5", true, 0.5f, false},
      {"no air friction set", false, 0.0f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics->MyConstants.bHasAirFriction = c.hasAirFriction;
    physics->MyConstants.AirFriction = c.airFriction;
    physics->RefInertia.clear();
    physics->RefInertia.push(NReferenceInertia{NVec3(40, 0, 0), 1.0f});
    At(88, 120);
    ASSERT_TRUE(climb->TryMount(false));
    // Sideways off the ladder.
    At(140, 120, NVec3(60, 0, 0));
    climb->Upkeep(1.0f / 60);
    EXPECT_FALSE(climb->IsClimbing());
    EXPECT_EQ(physics->RefInertia[0].Move.x, c.killed ? 0 : 40);
  }
}

TEST_F(ClimbTest, AClimberIsPulledOntoTheLineOnlyWhileMovingNearlyVertically) {
  // At x 85 the line is 88; at 60 steps a second a sixth of the way is
  // covered per step.
  const struct Case {
    const char* name;
    NVec3 velocity;
    float x;
  } kCases[] = {
      {"straight up", {0, -60, 0}, 85.5f},     {"straight down", {0, 60, 0}, 85.5f},
      {"27 degrees off", {30, -60, 0}, 85.5f}, {"34 degrees off", {40, -60, 0}, 85},
      {"mostly sideways", {60, -30, 0}, 85},   {"standing still", {0, 0, 0}, 85},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    At(85, 120);
    ASSERT_TRUE(climb->TryMount(false));
    SpatialOf(player)->Game_Curr.Velocity = c.velocity;
    climb->Upkeep(1.0f / 60);
    EXPECT_TRUE(climb->IsClimbing());
    EXPECT_NEAR(X(), c.x, 1e-4f);
  }

  // Climbing on, the remaining distance shrinks by a sixth each step.
  At(85, 120, NVec3(0, -60, 0));
  float left = 3;
  for (int i = 0; i < 5; ++i) {
    climb->Upkeep(1.0f / 60);
    left *= 5.0f / 6.0f;
    EXPECT_NEAR(88 - X(), left, 1e-3f) << i;
  }
}

TEST_F(ClimbTest, WithoutAnAnimationOrACollisionBoxAnActorIsOnNoLadder) {
  NEntity* noAnim =
      Build({anim_test::Spatial(88, 120), anim_test::Collision(8, 12), entity_test::Node("Climb")});
  NEntity* noBox = Build({anim_test::Spatial(88, 120), entity_test::Node("Collision"),
                          entity_test::Node("Anim", {},
                                            {anim_test::Sequence("Stand", {{"StartPlaying", "True"}}, {}),
                                             anim_test::Sequence("Climb", {}, {})}),
                          entity_test::Node("Climb")});
  NEntity* nothing = Build({entity_test::Node("Climb")});
  for (NEntity* entity : {noAnim, noBox, nothing}) {
    ClimbComponent* c = entity->GetComponent<ClimbComponent>();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->IsClimbing());
    EXPECT_FALSE(c->IsAtTopOfLadder());
    c->Dismount();
    c->Upkeep(1.0f / 60);
    c->Update();
  }
  // No box: not on a ladder, the position unchanged, nothing to mount.
  ClimbComponent* boxless = noBox->GetComponent<ClimbComponent>();
  EXPECT_FALSE(boxless->IsOnLadder(true, false));
  EXPECT_FALSE(boxless->TryMount(false));
  EXPECT_FALSE(boxless->IsClimbing());
  EXPECT_EQ(boxless->GuessLadderPos(true), NVec3(88, 120, 0));
  EXPECT_EQ(nothing->GetComponent<ClimbComponent>()->GuessLadderPos(true), NVec3());
  // No animation: the ladder is found, but nothing plays.
  ClimbComponent* still = noAnim->GetComponent<ClimbComponent>();
  EXPECT_TRUE(still->IsOnLadder(false, false));
  EXPECT_TRUE(still->TryMount(false));
  EXPECT_FALSE(still->IsClimbing());
}

TEST_F(ClimbTest, WithoutARegisteredWorldEveryCellIsEmpty) {
  ActorWorldInterface* registered = ActorWorldInterface::Instance;
  ActorWorldInterface::SetInstance(nullptr);
  At(88, 120);
  EXPECT_FALSE(climb->IsOnLadder(true, false));
  EXPECT_FALSE(climb->TryMount(false));
  ActorWorldInterface::SetInstance(registered);
}

TEST_F(ClimbTest, TheStanceStartsStandingAndIsNotSaved) {
  CrouchComponent* crouch = player->GetComponent<CrouchComponent>();
  ASSERT_NE(crouch, nullptr);
  EXPECT_EQ(crouch->CrouchState, CrouchState_Standing);
  crouch->CrouchState = CrouchState_LookingUp;
  NDefFileNode section;
  NUtilVector<NString> strings;
  crouch->CollateSerialData(section, strings);
  EXPECT_EQ(section.Keys.size(), 0u);
  EXPECT_EQ(section.Children.size(), 0u);
  for (const char* name :
       {"CrouchComponent", "NSerialComponent", "NDefinedComponent", "NComponent", "NRTTIBase"})
    EXPECT_TRUE(crouch->IsA(NHashedString(name))) << name;
}

}  // namespace
