// Sweeps and overlap tests allocate nothing once their working lists have
// grown: counted over the whole program's heap.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"
#include "tests/support/AllocationCounter.h"

namespace {

using physics_test::Blocker;
using physics_test::PhysicsTest;
using physics_test::PlacedBox;
using entity_test::Node;

TEST_F(PhysicsTest, SweepsAndOverlapsAllocateNothingAfterWarmUp) {
  // A field of 1,000 boxes, 32 by 32 apart, with a lane along y = 0 and one
  // box across it, so the mover slides and touches on the way.
  std::vector<std::unique_ptr<PlacedBox>> field;
  for (int i = 0; i < 1000; ++i) {
    const float x = float(i % 40) * 32.0f - 640.0f;
    const float y = float(i / 40) * 32.0f + 24.0f;
    field.push_back(Blocker(NVec3(x, y, 0), NVec3(8, 8, 1)));
  }
  auto across = Blocker(NVec3(40, 0, 0), NVec3(4, 30, 1));
  auto touch = physics_test::Toucher(NVec3(20, 0, 0), NVec3(2, 2, 1));
  PlacedBox mover(NVec3(), NVec3(4, 4, 1));

  NCollisionSpace* space = NCollisionSpace::GetInstance();
  auto runQueries = [&] {
    for (CollisionResponse response : {CollisionResponse_Slide, CollisionResponse_Bounce, CollisionResponse_Stop}) {
      mover->SetCollisionResponseType(response);
      for (int i = 0; i < 20; ++i) {
        results.clear();
        space->Sweep(results, &mover.shape, NVec3(float(i), 4, 0), NVec3(float(i) + 64, -4, 0), 0, 0xFFFFFFFFu);
      }
    }
    results.clear();
    space->Intersects(results, &mover.shape, NVec3(20, 0, 0), 0, 0xFFFFFFFFu);
  };
  results.noShrink = true;
  runQueries();
  ASSERT_GE(results.count, 1u);

  trov_test::AllocationScope scope;
  runQueries();
  EXPECT_EQ(scope.Count(), 0u);
}

TEST_F(PhysicsTest, BodiesSteppingOnAFloorAllocateNothingAfterWarmUp) {
  // 64 floor boxes side by side, 200 falling bodies above them.
  std::vector<std::unique_ptr<NEntity>> entities;
  for (int i = 0; i < 64; ++i)
    entities.push_back(physics_test::Build(
        {physics_test::Spatial(float(i) * 32.0f, 40),
         Node("Collision", {{"Blocker", "true"}}, {physics_test::BoxPrimitive("Slab", 16, 8, {{"Default", "true"}})})}));
  std::vector<NSpatialComponent*> bodies;
  for (int i = 0; i < 200; ++i) {
    entities.push_back(physics_test::Build(
        {Node("Spatial", {}, {physics_test::Vec("Position", float(i) * 10.0f, float(i % 7)),
                              physics_test::Vec("Acceleration", 0, 600)}),
         Node("Collision", {{"Blocker", "true"}}, {physics_test::BoxPrimitive("Body", 4, 4, {{"Default", "true"}})}),
         Node("Pusher", {{"CanPush", "true"}, {"CanBePushed", "true"}})}));
    bodies.push_back(entities.back()->GetComponent<NSpatialComponent>());
  }
  auto step = [&] {
    for (NSpatialComponent* body : bodies) body->Integrate(1.0f / 60);
    for (NSpatialComponent* body : bodies) body->Interpolate(1);
  };
  for (int i = 0; i < 30; ++i) step();
  ASSERT_NEAR(bodies[0]->Game_Curr.Position.y, 32 - 4 - 0.015f, 1e-3f) << "the bodies rest on the floor";

  trov_test::AllocationScope scope;
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(scope.Count(), 0u);
}

TEST_F(PhysicsTest, PlatformerBodiesWalkingAndJumpingAllocateNothingAfterWarmUp) {
  NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  physics_test::GameStep clock(1.0f / 60);
  std::vector<std::unique_ptr<NEntity>> floor;
  for (int i = 0; i < 64; ++i) floor.push_back(physics_test::Slab(float(i) * 32.0f, 40, 16, 8));
  // Inertia, sticky walking and a double jump: every part of the step runs.
  const NDefFileNode physics = physics_test::Physics(
      {physics_test::StandardSet({{"GroundFriction", "8"}, {"AirFriction", "2"}}, {32, 16}),
       Node("Inertia", {{"MinFriction", "1"}, {"MaxFriction", "16"}, {"NumTaps", "4"}})},
      {}, {{"MaxJumps", "2"}, {"bStickyWalking", "true"}});
  // Thirty bodies well inside the floor, and one near its right end that
  // walks off it while warming up, which runs the ground probe.
  std::vector<std::unique_ptr<NEntity>> bodies;
  for (int i = 0; i < 30; ++i) bodies.push_back(physics_test::Body(400 + float(i) * 40.0f, 27, physics));
  bodies.push_back(physics_test::Body(2030, 27, physics));
  int frame = 0;
  auto step = [&] {
    // Back and forth, with a jump and an air jump now and then.
    const int phase = frame % 90;
    physics_test::Controls c;
    c.move = NVec3(phase < 45 ? 1.0f : -1.0f, 0, 0);
    c.jumpPressed = phase == 10 || phase == 25;
    c.jumpHeld = phase >= 10 && phase < 30;
    for (auto& body : bodies) physics_test::PlayerStep(clock, physics_test::PhysicsOf(*body), c);
    ++frame;
  };
  for (int i = 0; i < 180; ++i) step();
  ASSERT_TRUE(physics_test::PhysicsOf(*bodies[0])->bGrounded) << "the bodies walk on the floor";
  ASSERT_FALSE(physics_test::PhysicsOf(*bodies.back())->bGrounded) << "one walked off";

  trov_test::AllocationScope scope;
  for (int i = 0; i < 90; ++i) step();
  EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
