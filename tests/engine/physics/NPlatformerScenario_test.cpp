// Platformer bodies moved step by step at a fixed 60 steps a second, the way
// the game's player drives them, over floors, walls, ledges and slopes. Up
// is (0, -1, 0): heights grow toward smaller y.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Node;
using entity_test::RecordingLogic;
using physics_test::Body;
using physics_test::Controls;
using physics_test::EventfulPhysics;
using physics_test::GameStep;
using physics_test::LinePrimitive;
using physics_test::Physics;
using physics_test::PhysicsOf;
using physics_test::PhysicsTest;
using physics_test::PlayerStep;
using physics_test::Slab;
using physics_test::SpatialOf;
using physics_test::StandardSet;
using physics_test::kDt;
using physics_test::kGravity;
using physics_test::kUp;

// A body of half height 4 standing on a floor whose top is at y = 32.
const float kStandingY = 28 - 0.015f;

const Controls kIdle;
const Controls kJump{NVec3(), true, true, false};
const Controls kHold{NVec3(), false, true, false};
Controls Walk(float x, bool jump = false, bool hold = false) {
  return Controls{NVec3(x, 0, 0), jump, hold, false};
}

class PlatformerScenario : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }

  // Runs steps until done answers true or the limit is reached; the number
  // of steps run.
  int RunUntil(NPhysicsComponent* p, std::function<bool()> done, Controls c = Controls(), int limit = 600) {
    int steps = 0;
    while (steps < limit && !done()) {
      PlayerStep(clock, p, c);
      ++steps;
    }
    return steps;
  }

  GameStep clock{kDt};
};

TEST_F(PlatformerScenario, AHeldJumpPeaksAtTheSetsHeightAndLandsAfterTwiceItsTime) {
  RecordingLogic logic;
  auto floor = Slab(0, 40, 400, 8);
  // Built 2 above the floor, grounded at once.
  auto body = Body(0, kStandingY - 2, EventfulPhysics());
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* s = SpatialOf(*body);
  EXPECT_EQ(logic.calls, std::vector<std::string>{"action:spawn-grounded"});
  for (int i = 0; i < 10; ++i) PlayerStep(clock, p, kIdle);
  EXPECT_NEAR(s->Game_Curr.Position.y, kStandingY, 1e-4f);
  EXPECT_TRUE(p->bGrounded);
  EXPECT_EQ(logic.calls.size(), 1u) << "standing raises nothing";

  PlayerStep(clock, p, kJump);
  EXPECT_FALSE(p->bGrounded);
  EXPECT_EQ(p->JumpsRemaining, 0);
  float top = s->Game_Curr.Position.y;
  int steps = 1 + RunUntil(
                      p,
                      [&] {
                        top = std::min(top, s->Game_Curr.Position.y);
                        return p->bGrounded;
                      },
                      kHold);
  // Sampled at steps, the top of the parabola is missed by at most
  // g dt^2 / 8.
  EXPECT_NEAR(kStandingY - top, 32, kGravity * kDt * kDt / 8 + 0.01f);
  // Up and down again in twice the jump time.
  EXPECT_NEAR(steps * kDt, 0.6f, 1.5f * kDt);
  EXPECT_NEAR(s->Game_Curr.Position.y, kStandingY, 1e-3f);
  EXPECT_EQ(p->JumpsRemaining, 1);
  EXPECT_EQ(logic.calls,
            (std::vector<std::string>{"action:spawn-grounded", "action:unground", "action:land"}));
}

TEST_F(PlatformerScenario, LettingGoAtOnceMakesAShortHop) {
  auto floor = Slab(0, 40, 400, 8);
  auto body = Body(0, kStandingY, Physics({StandardSet({{"ShortJumpScalar", "0.5"}})}));
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* s = SpatialOf(*body);
  PlayerStep(clock, p, kIdle);
  const float start = s->Game_Curr.Position.y;
  PlayerStep(clock, p, kJump);
  float top = s->Game_Curr.Position.y;
  RunUntil(p, [&] {
    top = std::min(top, s->Game_Curr.Position.y);
    return p->bGrounded;
  });
  // Standing without the jump held settles on the short-jump gravity 2g.
  // The take-off step blends from it into the jump's full gravity g, the
  // next step, with the input let go, back into 2g, which carries the body
  // to the top.
  const float y1 = kUp * kDt - 0.5f * 2 * kGravity * kDt * kDt;
  const float v1 = kUp - 1.5f * kGravity * kDt;
  const float y2 = y1 + v1 * kDt - 0.5f * kGravity * kDt * kDt;
  const float v2 = v1 - 1.5f * kGravity * kDt;
  const float peak = y2 + v2 * v2 / (4 * kGravity);
  EXPECT_NEAR(start - top, peak, 2 * kGravity * kDt * kDt / 8 + 0.01f);
  EXPECT_LT(start - top, 20) << "well short of the full 32";
}

TEST_F(PlatformerScenario, WalkingOffALedgeLeavesATenthOfASecondToJump) {
  struct Case {
    const char* name;
    int stepsAfterLeaving;
    bool jumps;
  };
  const Case kCases[] = {{"within the grace", 3, true}, {"too late", 9, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto floor = Slab(0, 40, 50, 8);
    auto body = Body(40, kStandingY, Physics({StandardSet()}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    ASSERT_TRUE(p->bGrounded);
    RunUntil(
        p, [&] { return !p->bGrounded; }, Walk(1));
    ASSERT_FALSE(p->bGrounded);
    EXPECT_EQ(p->JumpsRemaining, 0) << "walking off spends the one jump";
    EXPECT_NEAR(p->GracePeriods[NPhysicsComponent::GracePeriod_Ledge], 0.1f - kDt, 1e-5f);
    for (int i = 1; i < c.stepsAfterLeaving; ++i) PlayerStep(clock, p, Walk(1));
    const float before = s->Game_Curr.Position.y;
    PlayerStep(clock, p, Walk(1, true, true));
    if (c.jumps) {
      EXPECT_LT(s->Game_Curr.Position.y, before);
      EXPECT_NEAR(p->THIS_JUMP_UP, kUp, 1e-3f) << "a full first jump";
      float top = s->Game_Curr.Position.y;
      for (int i = 0; i < 30; ++i) {
        PlayerStep(clock, p, Walk(1, false, true));
        top = std::min(top, s->Game_Curr.Position.y);
      }
      EXPECT_NEAR(before - top, 32, 0.5f);
    } else {
      EXPECT_GT(s->Game_Curr.Position.y, before);
      EXPECT_GT(p->GracePeriods[NPhysicsComponent::GracePeriod_JumpBuffer], 0);
    }
  }
}

TEST_F(PlatformerScenario, AJumpPressedJustBeforeLandingJumpsRightAfter) {
  struct Case {
    const char* name;
    int stepsBeforeLanding;
    bool jumpsAgain;
  };
  const Case kCases[] = {{"0.05 s early", 3, true}, {"0.15 s early", 9, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto floor = Slab(0, 40, 400, 8);
    // A dry run finds the step of landing; the body is the same each time.
    int landing = 0;
    {
      auto body = Body(0, kStandingY, Physics({StandardSet()}));
      NPhysicsComponent* p = PhysicsOf(*body);
      PlayerStep(clock, p, kJump);
      landing = 1 + RunUntil(
                        p, [&] { return p->bGrounded; }, kHold);
    }
    auto body = Body(0, kStandingY, Physics({StandardSet()}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    PlayerStep(clock, p, kJump);
    for (int step = 2; step <= landing; ++step)
      PlayerStep(clock, p, step == landing - c.stepsBeforeLanding ? kJump : kHold);
    ASSERT_TRUE(p->bGrounded);
    EXPECT_EQ(p->bDoGraceJumpNextTick, c.jumpsAgain);
    const float landedY = s->Game_Curr.Position.y;
    PlayerStep(clock, p, kHold);
    if (c.jumpsAgain) {
      EXPECT_LT(s->Game_Curr.Position.y, landedY - 2);
      EXPECT_FALSE(p->bGrounded);
    } else {
      EXPECT_NEAR(s->Game_Curr.Position.y, landedY, 1e-3f);
      EXPECT_TRUE(p->bGrounded);
    }
  }
}

TEST_F(PlatformerScenario, ASecondJumpInTheAirUsesTheSecondHeightAfterTheCooldown) {
  struct Case {
    const char* name;
    int stepsAfterFirst;
    bool jumpsAgain;
  };
  const Case kCases[] = {{"0.05 s after", 3, false}, {"0.15 s after", 9, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto floor = Slab(0, 40, 400, 8);
    auto body = Body(0, kStandingY, Physics({StandardSet({}, {32, 16})}, {}, {{"MaxJumps", "2"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    EXPECT_EQ(p->JumpsRemaining, 2);
    PlayerStep(clock, p, kJump);
    EXPECT_EQ(p->JumpsRemaining, 1);
    for (int i = 1; i < c.stepsAfterFirst; ++i) PlayerStep(clock, p, kHold);
    const float before = s->Game_Curr.Position.y;
    const float velocityBefore = s->Game_Curr.Velocity.y;
    PlayerStep(clock, p, kJump);
    if (!c.jumpsAgain) {
      EXPECT_EQ(p->JumpsRemaining, 1) << "held back by the cooldown";
      EXPECT_GT(p->GracePeriods[NPhysicsComponent::GracePeriod_JumpBuffer], 0);
      EXPECT_GT(s->Game_Curr.Velocity.y, velocityBefore) << "still slowing down";
      continue;
    }
    EXPECT_EQ(p->JumpsRemaining, 0);
    EXPECT_EQ(p->THIS_JUMP_HEIGHT, 16);
    EXPECT_NEAR(p->THIS_JUMP_UP, std::sqrt(2 * 16 * kGravity), 1e-2f);
    float top = s->Game_Curr.Position.y;
    RunUntil(
        p,
        [&] {
          top = std::min(top, s->Game_Curr.Position.y);
          return p->bGrounded;
        },
        kHold);
    EXPECT_NEAR(before - top, 16, kGravity * kDt * kDt / 8 + 0.05f);
  }
}

TEST_F(PlatformerScenario, AWallIsHuggedSlidDownSlowlyAndJumpedAwayFrom) {
  auto floor = Slab(0, 40, 400, 8);
  auto wall = Slab(60, -100, 10, 200);  // its face at x = 50
  auto body = Body(30, kStandingY, Physics({StandardSet()}, {}, {{"bCanWallJump", "true"}}));
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* s = SpatialOf(*body);

  // Jump toward the wall and keep pressing into it.
  PlayerStep(clock, p, Walk(1, true, true));
  RunUntil(
      p, [&] { return p->bWallHugging; }, Walk(1, false, true));
  ASSERT_TRUE(p->bWallHugging);
  EXPECT_EQ(p->WallJumpNormal, NVec3(-1, 0, 0));
  EXPECT_EQ(p->JumpsRemaining, 0) << "one jump in all: hugging gives back MaxJumps - 1";
  // Sliding down the wall: never faster than a fifth of terminal velocity.
  RunUntil(
      p, [&] { return s->Game_Curr.Velocity.y > 0.2f * kUp - 1; }, Walk(1, false, true));
  for (int i = 0; i < 20; ++i) {
    PlayerStep(clock, p, Walk(1, false, true));
    ASSERT_TRUE(p->bWallHugging);
    EXPECT_LE(s->Game_Curr.Velocity.y, 0.2f * kUp + 1e-3f);
  }

  // The wall jump: away at foot speed, up at take-off speed.
  const float x = s->Game_Curr.Position.x;
  PlayerStep(clock, p, kJump);
  EXPECT_NEAR(s->Game_Curr.Velocity.x, -60, 1e-3f);
  EXPECT_NEAR(s->Game_Curr.Velocity.y, -kUp + kGravity * kDt, 1e-2f);
  EXPECT_LT(s->Game_Curr.Position.x, x);
  // The pull fades: after 0.2 s the lateral speed is halfway to no input.
  for (int i = 0; i < 11; ++i) PlayerStep(clock, p, kHold);
  EXPECT_NEAR(s->Game_Curr.Velocity.x, -30, 1e-2f);
  for (int i = 0; i < 12; ++i) PlayerStep(clock, p, kHold);
  EXPECT_NEAR(s->Game_Curr.Velocity.x, 0, 1e-2f);
}

TEST_F(PlatformerScenario, AFallNeverExceedsTerminalVelocity) {
  auto body = Body(0, -5000, Physics({StandardSet()}));
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* s = SpatialOf(*body);
  float fastest = 0;
  for (int i = 0; i < 120; ++i) {
    PlayerStep(clock, p, kIdle);
    fastest = std::max(fastest, s->Game_Curr.Velocity.y);
  }
  // One jump: terminal velocity is the take-off speed.
  EXPECT_NEAR(fastest, kUp, 1e-3f);
  EXPECT_NEAR(s->Game_Curr.Velocity.y, kUp, 1e-3f);
}

TEST_F(PlatformerScenario, A45DegreeSlopeIsWalkedUpAndA70DegreeSlopeIsSlidDown) {
  {
    SCOPED_TRACE("45 degrees");
    auto floor = Slab(-100, 40, 100, 8);
    // The slope meets the body's centre at (0, 28), rising to the right; it
    // starts inside the floor so that the walk cannot pass under its end.
    LinePrimitive slope(NVec3(-10, 38, 0), NVec3(200, -172, 0));
    auto body = Body(-20, kStandingY, Physics({StandardSet()}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    RunUntil(
        p, [&] { return s->Game_Curr.Position.x > 10; }, Walk(1));
    const NVec3 start = s->Game_Curr.Position;
    for (int i = 0; i < 60; ++i) {
      PlayerStep(clock, p, Walk(1));
      ASSERT_TRUE(p->bGrounded) << i;
      ASSERT_FALSE(p->bSliding) << i;
    }
    const NVec3 moved = s->Game_Curr.Position - start;
    EXPECT_GT(moved.x, 20);
    EXPECT_NEAR(-moved.y, moved.x, 0.5f) << "as far up as along";
    EXPECT_NEAR(p->GroundNormal.dot(NVec3(0, -1, 0)), std::sqrt(0.5f), 1e-4f);
  }
  {
    SCOPED_TRACE("70 degrees");
    RecordingLogic logic;
    const float c = std::cos(70 * 3.14159265f / 180), sn = std::sin(70 * 3.14159265f / 180);
    LinePrimitive slope(NVec3(-100 * c, 100 * sn, 0), NVec3(100 * c, -100 * sn, 0));
    auto body = Body(10, -50, EventfulPhysics({}, {{"MaxJumps", "2"}, {"JumpsRemaining", "1"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    RunUntil(p, [&] { return p->bSliding; });
    ASSERT_TRUE(p->bSliding);
    const NVec3 start = s->Game_Curr.Position;
    for (int i = 0; i < 30; ++i) {
      PlayerStep(clock, p, kIdle);
      ASSERT_FALSE(p->bGrounded) << i;
      ASSERT_TRUE(p->bSliding) << i;
    }
    const NVec3 moved = s->Game_Curr.Position - start;
    EXPECT_LT(moved.x, -1) << "down the slope, to the left";
    EXPECT_NEAR(moved.y / -moved.x, sn / c, 0.05f) << "along the slope";
    EXPECT_EQ(p->JumpsRemaining, 1);
    EXPECT_TRUE(logic.calls.empty());
  }
}

TEST_F(PlatformerScenario, StickyWalkingKeepsABodyOnGroundThatFallsAwayGently) {
  // Ground falling away a little faster than gravity takes a standing body
  // down in one step: 0.105 per unit walked, against 0.099 per step. Only
  // the skin-deep probe after the move finds it.
  for (bool sticky : {true, false}) {
    SCOPED_TRACE(sticky ? "sticky" : "not sticky");
    LinePrimitive slope(NVec3(0, 28, 0), NVec3(100, 38.5f, 0));
    auto body = Body(0.5f, 26, Physics({StandardSet()}, {}, {{"bStickyWalking", sticky ? "true" : "false"}}));
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* s = SpatialOf(*body);
    ASSERT_TRUE(p->bGrounded);
    bool left = false;
    float ledge = -1;
    while (s->Game_Curr.Position.x < 30) {
      PlayerStep(clock, p, Walk(1));
      if (!p->bGrounded && !left) {
        left = true;
        ledge = p->GracePeriods[NPhysicsComponent::GracePeriod_Ledge];
      }
    }
    EXPECT_EQ(left, !sticky);
    if (!sticky) {
      EXPECT_NEAR(ledge, 0.1f - kDt, 1e-5f);
    }
  }
}

TEST_F(PlatformerScenario, ASaveInMidJumpContinuesExactlyAsTheJumpWouldHave) {
  auto floor = Slab(0, 40, 400, 8);
  const NDefFileNode physics =
      Physics({StandardSet({{"ShortJumpScalar", "0.5"}}, {32, 16})}, {}, {{"MaxJumps", "2"}});
  auto body = Body(0, kStandingY, physics);
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* s = SpatialOf(*body);
  PlayerStep(clock, p, Walk(1, true, true));
  for (int i = 0; i < 14; ++i) PlayerStep(clock, p, Walk(1, false, i < 6));

  NDefFileNode physicsSave, spatialSave;
  NUtilVector<NString> strings;
  p->CollateSerialData(physicsSave, strings);
  s->CollateSerialData(spatialSave, strings);
  const float savedAt = clock.Time();

  // The rest of the jump, an air jump and the landing.
  auto script = [](int i) { return Walk(i < 20 ? 1.0f : -1.0f, i == 5, i >= 5 && i < 10); };
  std::vector<NVec3> expected;
  for (int i = 0; i < 90; ++i) {
    PlayerStep(clock, p, script(i));
    expected.push_back(s->Game_Curr.Position);
  }
  ASSERT_TRUE(p->bGrounded);
  body.reset();

  // Built again from its definition, then loaded from the save.
  auto loaded = Body(0, kStandingY, physics);
  NPhysicsComponent* q = PhysicsOf(*loaded);
  NSpatialComponent* t = SpatialOf(*loaded);
  t->ApplyDefinitionData(spatialSave, strings, true);
  q->ApplyDefinitionData(physicsSave, strings, true);
  q->PostLoad(NHandle(), true);
  GameStep resumed(kDt);
  while (resumed.Time() < savedAt) resumed.Advance();
  ASSERT_EQ(resumed.Time(), savedAt);
  for (int i = 0; i < 90; ++i) {
    PlayerStep(resumed, q, script(i));
    ASSERT_EQ(t->Game_Curr.Position, expected[size_t(i)]) << "step " << i;
  }
}

}  // namespace
