/*
 * Checks the walking component's footsteps, stride cycle and wheel angle. Walk is given a time and
 * a velocity; the distance covered advances Cycle, which wraps at 6, and runs down StepTimer,
 * which triggers a step and restarts at 3. Sounds go through the global sound interface, replaced
 * here by a recorder, so a test reads back the names, order and volumes asked for. Whether
 * anything is heard also depends on the physics component's bGrounded.
 */
#include "engine/physics/NWalkComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/entity/NSoundInterface.h"
#include "engine/physics/NPhysicsComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Node;
using physics_test::PhysicsTest;

// Records every footstep asked for; answers whether a sound of that name
// exists.
class FakeSounds : public NSoundInterface {
 public:
  // The instance found is saved before this one takes its place, and the destructor puts it back.
  // Copying is deleted because a second copy would restore it again.
  FakeSounds() : previous_(Instance) { SetInstance(this); }
  ~FakeSounds() override { SetInstance(previous_); }
  FakeSounds(const FakeSounds&) = delete;
  FakeSounds& operator=(const FakeSounds&) = delete;

  bool PlaySound(NHashedString name, bool flag, float volume) override {
    played.push_back({name.getString(), flag, volume});
    // A request is recorded even when the answer is no, so tests can see names that were tried and
    // failed. The answer is yes only for names that start with the text in only.
    return exists && played.back().name.compare(0, only.size(), only) == 0;
  }

  struct Played {
    std::string name;
    bool flag;
    float volume;
  };
  std::vector<Played> played;
  bool exists = true;
  // Only names that begin with this exist.
  std::string only;

 private:
  NSoundInterface* previous_;
};

class WalkTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Footstep names end in a varying digit, so the random sequence is seeded to make each run
    // repeatable.
    std::srand(1);
    entity = physics_test::Build({Node("Walk"), Node("Physics")});
    walk = entity->GetComponent<NWalkComponent>();
    body = entity->GetComponent<NPhysicsComponent>();
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(body, nullptr);
    body->bGrounded = true;
  }

  // A step of one second walking the given distance along x.
  void Walk(float distance) { walk->Walk(1, NVec3(distance, 0, 0)); }

  static bool IsFoot(const std::string& name, const char* side) {
    // The name must be the prefix plus exactly one digit from 1 to 4. The length check keeps out
    // surface-specific names and longer numbers.
    const std::string prefix = std::string("Footstep_") + side + "_";
    return name.size() == prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.back() >= '1' && name.back() <= '4';
  }

  // Declared before the entity, so it is destroyed after it and the recorder outlives the walking
  // component.
  FakeSounds sounds;
  std::unique_ptr<NEntity> entity;
  NWalkComponent* walk = nullptr;
  NPhysicsComponent* body = nullptr;
};

TEST_F(WalkTest, FootstepsAlternateEveryThreeUnitsAndSoftenToSevenTenths) {
  Walk(0.5f);  // the timer starts at -1: a step at once
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_TRUE(IsFoot(sounds.played[0].name, "Right")) << sounds.played[0].name;
  EXPECT_FALSE(sounds.played[0].flag);
  // Each step multiplies the volume by 0.95 before playing: 0.95, then 0.95 x 0.95 = 0.9025.
  EXPECT_FLOAT_EQ(sounds.played[0].volume, 0.95f);
  // The first step set the timer to 3. Walking 2.9 leaves 0.1 and no sound; the next 0.2 takes it
  // below zero.
  Walk(2.9f);
  EXPECT_EQ(sounds.played.size(), 1u);
  Walk(0.2f);
  ASSERT_EQ(sounds.played.size(), 2u);
  EXPECT_TRUE(IsFoot(sounds.played[1].name, "Left")) << sounds.played[1].name;
  EXPECT_FLOAT_EQ(sounds.played[1].volume, 0.9025f);

  // Each stride of 3 brings the timer exactly to 0, which already counts as a step. The volume
  // would fall to 0.698 on the seventh step, so from there on it is held at 0.7.
  for (int i = 0; i < 20; ++i) Walk(3);
  ASSERT_EQ(sounds.played.size(), 22u);
  for (const auto& step : sounds.played) EXPECT_GE(step.volume, 0.7f);
  EXPECT_FLOAT_EQ(sounds.played.back().volume, 0.7f);
  for (size_t i = 0; i < sounds.played.size(); ++i)
    EXPECT_TRUE(IsFoot(sounds.played[i].name, i % 2 ? "Left" : "Right")) << i;
}

TEST_F(WalkTest, TheCycleWrapsEverySixUnitsAndALongStrideIsOneStep) {
  // The cycle wraps to 7.5 - 6 = 1.5, while the timer restarts at a full 3. The overshoot is
  // dropped, so one long stride does not cause several steps.
  Walk(7.5f);
  EXPECT_FLOAT_EQ(walk->Cycle, 1.5f);
  EXPECT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(walk->StepTimer, 3.0f);
  // No distance that could keep the wrap busy.
  walk->Walk(1, NVec3(std::numeric_limits<float>::infinity(), 0, 0));
  // At 1e30 subtracting 6 does not change a float, so a wrap by repeated subtraction would never
  // end. The cycle must still come out in the range from 0 up to, but not including, 6.
  walk->Walk(1, NVec3(1e30f, 0, 0));
  EXPECT_GE(walk->Cycle, 0.0f);
  EXPECT_LT(walk->Cycle, 6.0f);
}

TEST_F(WalkTest, InTheAirStepsCountButNothingPlays) {
  body->bGrounded = false;
  Walk(1);
  EXPECT_EQ(walk->StepTimer, 3.0f) << "the step was taken";
  EXPECT_EQ(walk->Cycle, 1.0f);
  EXPECT_TRUE(sounds.played.empty());
}

TEST_F(WalkTest, StoppingPlaysOneLastStepOnGroundAndResets) {
  struct Case {
    const char* name;
    bool grounded;
    unsigned sounds;
  };
  const Case kCases[] = {{"on ground", true, 1}, {"in the air", false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    sounds.played.clear();
    walk->Landed();
    Walk(1.25f);
    sounds.played.clear();
    body->bGrounded = c.grounded;
    // Zero velocity after walking is a stop. The cycle, timer and volume are reset either way, but
    // the closing step needs ground under it. It plays at the full 1.0, not softened like a
    // walking step.
    walk->Walk(1, NVec3());
    EXPECT_EQ(walk->Cycle, 0.0f);
    EXPECT_EQ(walk->StepTimer, -1.0f);
    EXPECT_EQ(walk->FootstepVolume, 1.0f);
    ASSERT_EQ(sounds.played.size(), c.sounds);
    if (c.sounds) {
      EXPECT_EQ(sounds.played[0].volume, 1.0f);
    }
    body->bGrounded = true;
  }
  // A zero step while still moving is not a stop.
  Walk(1);
  sounds.played.clear();
  // The distance is zero because the time is zero, while the velocity is not, so the cycle is kept
  // and no closing step plays.
  walk->Walk(0, NVec3(5, 0, 0));
  EXPECT_EQ(walk->LastWalkAmount, 0.0f);
  EXPECT_NE(walk->Cycle, 0.0f);
  EXPECT_TRUE(sounds.played.empty());
  // Standing still after standing still: nothing.
  walk->Walk(1, NVec3());
  EXPECT_TRUE(sounds.played.empty());
}

TEST_F(WalkTest, ASurfacesOwnFootstepsComeFirstAndThePlainOnesStandIn) {
  struct Case {
    const char* surface;
    const char* existing;
    std::vector<const char*> asked;  // prefixes, in the order asked
    bool footChanges;
  };
  const Case kCases[] = {
      {nullptr, "", {"Footstep_Right_"}, true},
      {"Wood", "Footstep_Wood_", {"Footstep_Wood_Right_"}, true},
      {"Wood", "Footstep_Right_", {"Footstep_Wood_Right_", "Footstep_Right_"}, true},
      {"Wood", "Nothing", {"Footstep_Wood_Right_", "Footstep_Right_"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.surface ? c.surface : "no surface");
    sounds.played.clear();
    sounds.only = c.existing;
    // Each case starts from the right foot. After Landed the next short walk steps at once, at the
    // first step's volume of 0.95.
    walk->FootSide = 0;
    walk->Landed();
    walk->Surface = c.surface ? NHashedString(c.surface) : NHashedString();
    Walk(0.5f);
    // The plain name is tried only when the surface's own name was refused. Both requests carry
    // 0.95, as the softening is applied once per step and not once per request.
    ASSERT_EQ(sounds.played.size(), c.asked.size());
    for (size_t i = 0; i < c.asked.size(); ++i) {
      const std::string& name = sounds.played[i].name;
      EXPECT_EQ(name.compare(0, strlen(c.asked[i]), c.asked[i]), 0) << name;
      EXPECT_EQ(name.size(), strlen(c.asked[i]) + 1) << name;
      EXPECT_FLOAT_EQ(sounds.played[i].volume, 0.95f);
    }
    // The foot changes only if one of the requests was answered with a sound.
    EXPECT_EQ(walk->FootSide, c.footChanges ? 1 : 0);
  }
}

TEST_F(WalkTest, WithoutFootstepSoundsTheFootNeverChanges) {
  sounds.exists = false;
  for (int i = 0; i < 5; ++i) Walk(3);
  // Every stride still asks for a sound. There is no surface and so no second name to try, which
  // makes it one request per stride.
  EXPECT_EQ(sounds.played.size(), 5u);
  EXPECT_EQ(walk->FootSide, 0);
  for (const auto& step : sounds.played) EXPECT_TRUE(IsFoot(step.name, "Right")) << step.name;
}

TEST_F(WalkTest, AWheelSwingsAQuarterTurnEachWayOverACycle) {
  const float pi = 3.14159265f;
  struct Case {
    float cycle;
    float angle;
  };
  // The expected angles follow (pi / 2) x sin(2 pi x cycle / 6): a full swing at 1.5, back through
  // zero at 3, and the opposite swing at 4.5.
  const Case kCases[] = {{0, 0}, {1.5f, pi / 2}, {3, 0}, {4.5f, -pi / 2}, {0.75f, pi / 2 * 0.707107f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cycle);
    walk->Cycle = c.cycle;
    EXPECT_NEAR(walk->GetCycleAngle(), c.angle, 1e-5f);
  }
  // Just below 6: between the last entry and the first.
  walk->Cycle = std::nextafter(6.0f, 0.0f);
  const float angle = walk->GetCycleAngle();
  EXPECT_LT(angle, 0);
  EXPECT_GT(angle, -0.0246f * pi / 2);
  // 0.477465 is 3 / (2 pi), the radius of a circle three units round.
  EXPECT_NEAR(walk->GetCycleRadius(), 0.477465f, 1e-6f);
}

}  // namespace
