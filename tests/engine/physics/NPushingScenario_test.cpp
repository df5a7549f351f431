// Pushing at a fixed 60 steps a second: a platformer body that can push
// meets a solid crate that can be pushed, from the side on foot, from above
// and from below. Up is (0, -1, 0).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/physics/NPusherComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

// Named, not anonymous: the folder's tests build as one unit, and the
// neighbouring scenarios have constants of the same names.
namespace pushing_scenario {

using entity_test::Node;
using physics_test::Body;
using physics_test::Controls;
using physics_test::GameStep;
using physics_test::Physics;
using physics_test::PhysicsOf;
using physics_test::PhysicsTest;
using physics_test::PlayerStep;
using physics_test::Slab;
using physics_test::SpatialOf;
using physics_test::StandardSet;
using physics_test::kDt;
using physics_test::kSkin;

// A floor whose top is at y = 32; a body of half size 4 stands on it at
// this height, a crate of half size 8 at the second.
constexpr float kStandingY = 28 - kSkin;
constexpr float kCrateStandingY = 24 - kSkin;
// The standard set's pace on foot, in units per step.
constexpr float kWalkStep = 60 * kDt;

const Controls kIdle;
const Controls kWalkRight{NVec3(1, 0, 0), false, false, false};
const Controls kJump{NVec3(), true, true, false};
const Controls kHold{NVec3(), false, true, false};

// A solid pushable crate of half size 8 at (x, y), without physics of its
// own: nothing but a push moves it.
std::unique_ptr<NEntity> Crate(float x, float y) {
  return physics_test::Build({physics_test::Spatial(x, y),
                              Node("Collision", {{"Blocker", "true"}},
                                   {physics_test::BoxPrimitive("Body", 8, 8, {{"Default", "true"}})}),
                              Node("Pusher", {{"CanBePushed", "true"}})});
}

// A platformer body that pushes.
std::unique_ptr<NEntity> Pusher(float x, float y) {
  return Body(x, y, Physics({StandardSet()}), {Node("Pusher", {{"CanPush", "true"}})});
}

class PushingScenario : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
  GameStep clock{kDt};
};

TEST_F(PushingScenario, WalkingIntoASolidCratesSidePushesItAtTheWalksPace) {
  auto floor = Slab(0, 40, 400, 8);
  const float crateX = 40;
  auto crate = Crate(crateX, kCrateStandingY);
  // Standing the skin short of the crate's left face.
  auto body = Pusher(crateX - 12 - kSkin, kStandingY);
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* b = SpatialOf(*body);
  NSpatialComponent* c = SpatialOf(*crate);
  ASSERT_TRUE(p->bGrounded);

  // Stopped at the face at once (T = 0), the walker pushes the crate by the
  // whole step it was denied: its pace of 60 for 1/60 s.
  PlayerStep(clock, p, kWalkRight);
  EXPECT_NEAR(c->Game_Curr.Position.x - crateX, kWalkStep, 1e-3f);
  EXPECT_NEAR(b->Game_Curr.Position.x, crateX - 12 - kSkin, 1e-3f);
  EXPECT_NEAR(c->Game_Curr.Position.y, kCrateStandingY, 1e-4f) << "pushed straight along the floor";
  ASSERT_EQ(c->ExternalDeltas.count, 1u);
  EXPECT_NEAR(c->ExternalDeltas[0].x, kWalkStep, 1e-3f) << "its drawn position slides there";

  // Walking on, the crate keeps going and the walker keeps at it: never
  // more than one step's walk and the skin apart, never inside it.
  for (int i = 0; i < 120; ++i) {
    PlayerStep(clock, p, kWalkRight);
    const float gap = (c->Game_Curr.Position.x - 8) - (b->Game_Curr.Position.x + 4);
    ASSERT_GE(gap, kSkin - 1e-3f) << "step " << i;
    ASSERT_LE(gap, kWalkStep + kSkin + 1e-3f) << "step " << i;
  }
  EXPECT_GT(c->Game_Curr.Position.x - crateX, 50.0f);
  EXPECT_NEAR(c->Game_Curr.Position.y, kCrateStandingY, 1e-4f);
  EXPECT_TRUE(p->bGrounded);
}

TEST_F(PushingScenario, ACrateAgainstAWallStopsTheWalker) {
  auto floor = Slab(0, 40, 400, 8);
  // A wall whose left face is at x = 100, the crate the skin short of it,
  // the walker the skin short of the crate.
  auto wall = Slab(108, 0, 8, 40);
  const float crateX = 100 - 8 - kSkin;
  auto crate = Crate(crateX, kCrateStandingY);
  const float bodyX = crateX - 12 - kSkin;
  auto body = Pusher(bodyX, kStandingY);
  NPhysicsComponent* p = PhysicsOf(*body);
  NSpatialComponent* b = SpatialOf(*body);
  NSpatialComponent* c = SpatialOf(*crate);
  for (int i = 0; i < 30; ++i) PlayerStep(clock, p, kWalkRight);
  EXPECT_NEAR(c->Game_Curr.Position.x, crateX, 1e-3f);
  EXPECT_NEAR(b->Game_Curr.Position.x, bodyX, 1e-3f);
  EXPECT_EQ(body->GetComponent<NPusherComponent>()->PushAttempts.count, 0u);
  EXPECT_TRUE(p->bGrounded);
}

// The crate floats, held by nothing: any push up or down would move it.
TEST_F(PushingScenario, LandingOnACrateOrJumpingIntoItFromBelowPushesNothing) {
  struct Case {
    const char* name;
    float crateY;
    float bodyY;
    bool jump;
    // Where the body's top or bottom meets the crate: the body's centre
    // then stands this high.
    float meetingY;
  };
  const Case kCases[] = {
      // Dropped from 18 above its lid (y = -8), it stands on it.
      {"landing on it", 0, -30, false, -8 - 4 - kSkin},
      // Its underside at y = 10, within the jump of 32 from the floor.
      {"jumping into it from below", 2, kStandingY, true, 10 + 4 + kSkin},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    auto floor = Slab(0, 40, 400, 8);
    auto crate = Crate(0, k.crateY);
    auto body = Pusher(0, k.bodyY);
    NPhysicsComponent* p = PhysicsOf(*body);
    NSpatialComponent* b = SpatialOf(*body);
    NSpatialComponent* c = SpatialOf(*crate);
    const NVec3 crateStart = c->Game_Curr.Position;
    ASSERT_EQ(p->bGrounded, k.jump) << "starts on the floor to jump, in the air to land";

    if (k.jump) PlayerStep(clock, p, kJump);
    float highest = b->Game_Curr.Position.y;
    float lowest = b->Game_Curr.Position.y;
    float drift = 0;
    for (int i = 0; i < 60; ++i) {
      PlayerStep(clock, p, k.jump ? kHold : kIdle);
      highest = std::min(highest, b->Game_Curr.Position.y);
      lowest = std::max(lowest, b->Game_Curr.Position.y);
      drift = std::max(drift, (c->Game_Curr.Position - crateStart).length());
    }
    EXPECT_EQ(drift, 0.0f) << "the crate moved";
    EXPECT_EQ(c->ExternalDeltas.count, 0u);
    EXPECT_TRUE(p->bGrounded);
    if (k.jump) {
      EXPECT_NEAR(highest, k.meetingY, 1e-3f) << "the head met its underside";
      EXPECT_NEAR(b->Game_Curr.Position.y, kStandingY, 1e-3f) << "and fell back to the floor";
    } else {
      EXPECT_NEAR(lowest, k.meetingY, 1e-3f) << "stopped on its lid";
      EXPECT_NEAR(b->Game_Curr.Position.y, k.meetingY, 1e-3f) << "and stands there";
    }
  }
}

}  // namespace pushing_scenario
