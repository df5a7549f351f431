// The melee swing: its three timed phases and the damping of movement, the
// "Throw" sound at the start of the swing, the hand values, the reach, the
// sphere swept along the swing (its size and filter) with the target's
// shield asked, and the weapon's world matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/entity/NSoundInterface.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NMeleeComponent.h"
#include "engine/gameplay/NShieldComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using gameplay_test::Node;
using gameplay_test::kStep;
using physics_test::Near;

constexpr float kQuarterTurn = 1.5707964f;

class CountingSounds : public NSoundInterface {
 public:
  CountingSounds() : previous_(Instance) { SetInstance(this); }
  ~CountingSounds() override { SetInstance(previous_); }
  bool PlaySound(NHashedString name, bool, float volume) override {
    played.push_back({name.getString() ? name.getString() : "", volume});
    return true;
  }
  std::vector<std::pair<std::string, float>> played;

 private:
  NSoundInterface* previous_;
};

class Melee : public gameplay_test::GameplayTest {
 protected:
  NMeleeComponent* Wielder() {
    wielder_ = Make({Node("Spatial"), Node("Melee")});
    return wielder_->GetComponent<NMeleeComponent>();
  }
  // Puts the swing where its position a is 0: the middle, reach 1, angle 0.
  static void MidSwing(NMeleeComponent* melee) {
    melee->Attack();
    melee->CurrentPhase = NMeleeComponent::Swing;
    melee->PhaseElapsed[NMeleeComponent::Swing] = 0.125f * std::pow(0.5f, 4.0f / 3.0f);
  }
  // A target with health and a raised shield, and a sphere of radius 0.2
  // that answers every query, at x.
  NEntity* Target(NVec3 at, uint32_t filter, float facingAngle = 0.0f) {
    NEntity* target =
        Make({Node("Spatial"), Node("Health", {{"Max", "2"}, {"Default", "2"}}), Node("Shield")});
    NSpatialComponent* spatial = target->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = at;
    spatial->Game_Curr.Rotation = NQuat(NVec3(0.0f, 0.0f, 1.0f), facingAngle);
    spatial->Init();
    target->GetComponent<NShieldComponent>()->SetShielded(true);
    auto sphere = std::make_unique<NCollisionSphere>(0.2f);
    sphere->SetController(spatial);
    sphere->SetCollisionFilterType(filter);
    sphere->RespondToDelegate().add(&physics_test::Yes);
    spheres_.push_back(std::move(sphere));
    return target;
  }
  void TearDown() override {
    spheres_.clear();
    GameplayTest::TearDown();
  }

  NEntity* wielder_ = nullptr;
  std::vector<std::unique_ptr<NCollisionSphere>> spheres_;
  CountingSounds sounds;
};

}  // namespace

TEST_F(Melee, PhasesRunTheirTimesDampingMovementAndTheSwingSoundsOnce) {
  NMeleeComponent* melee = Wielder();
  // Idle: nothing changes.
  NVec3 move(1.0f, 1.0f, 0.0f);
  melee->OverrideMoveAttempt(kStep, move);
  EXPECT_TRUE(Near(move, NVec3(1.0f, 1.0f, 0.0f)));

  melee->Attack();
  // Wind-up 0.05 s: 4 steps; swing 0.125 s: 8; recovery 0.1 s: 7. The
  // factor each step leaves on the movement: 1 - t in the wind-up, 0 in the
  // swing (and on the step that enters the recovery), t in the recovery, 1
  // on the step that ends the attack.
  struct Expect {
    int32_t phase;
    float left;
  };
  std::vector<Expect> expected = {{1, 1.0f - 0.3125f}, {1, 1.0f - 0.625f}, {1, 1.0f - 0.9375f}, {2, 0.0f}};
  for (int i = 0; i < 7; ++i) expected.push_back({2, 0.0f});
  expected.push_back({3, 0.0f});
  for (int i = 1; i <= 6; ++i) expected.push_back({3, i * kStep / 0.1f});
  expected.push_back({0, 1.0f});
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    NVec3 m(2.0f, -2.0f, 0.0f);
    melee->OverrideMoveAttempt(kStep, m);
    EXPECT_EQ(melee->CurrentPhase, expected[i].phase);
    EXPECT_TRUE(Near(m, NVec3(2.0f, -2.0f, 0.0f) * expected[i].left, 1e-5f));
    if (i == 5) {
      // A second attack while one runs changes nothing.
      const float elapsed = melee->PhaseElapsed[2];
      melee->Attack();
      EXPECT_EQ(melee->CurrentPhase, 2);
      EXPECT_EQ(melee->PhaseElapsed[2], elapsed);
    }
  }
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(sounds.played[0].first, "Throw");
  EXPECT_FLOAT_EQ(sounds.played[0].second, 0.45f);
}

TEST_F(Melee, AStepLongerThanAPhaseEndsOnlyThatPhase) {
  NMeleeComponent* melee = Wielder();
  melee->Attack();
  const int32_t phases[] = {2, 3, 0};
  for (int32_t phase : phases) {
    NVec3 move(1.0f, 0.0f, 0.0f);
    melee->OverrideMoveAttempt(0.2f, move);
    EXPECT_EQ(melee->CurrentPhase, phase);
  }
  EXPECT_EQ(sounds.played.size(), 1u);
  // Silent without a sound to play: the swing still runs.
  NSoundInterface::SetInstance(nullptr);
  melee->Attack();
  NVec3 move;
  melee->OverrideMoveAttempt(0.2f, move);
  EXPECT_EQ(melee->CurrentPhase, 2);
  NSoundInterface::SetInstance(&sounds);
}

TEST_F(Melee, HandValuesFollowThePhase) {
  NMeleeComponent* melee = Wielder();
  struct Case {
    int32_t phase;
    float elapsed;  // a share of the phase's time
    float position, progress, extension;
  };
  const Case kCases[] = {
      {1, 0.5f, -0.5f, 0.5f, 0.5f},
      {2, 0.25f, -0.5f, 0.25f, 1.0f},
      {3, 0.25f, 0.75f, 0.25f, 0.75f},
  };
  melee->Attack();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.phase);
    melee->CurrentPhase = c.phase;
    melee->PhaseElapsed[c.phase] = c.elapsed * melee->PhaseDurations[c.phase];
    float position = 9.0f, progress = 9.0f, extension = 9.0f;
    melee->SetHandVars(position, progress, extension);
    EXPECT_FLOAT_EQ(position, c.position);
    EXPECT_FLOAT_EQ(progress, c.progress);
    EXPECT_FLOAT_EQ(extension, c.extension);
  }
  // Idle: the quotient 0 / 0 counts as 0, and position is left alone.
  NMeleeComponent* idle = Wielder();
  float position = 9.0f, progress = 9.0f, extension = 9.0f;
  idle->SetHandVars(position, progress, extension);
  EXPECT_EQ(position, 9.0f);
  EXPECT_EQ(progress, 0.0f);
  EXPECT_EQ(extension, 0.0f);
}

TEST_F(Melee, TheReachIsOneInTheMiddleOfTheSwingAndAThirdAtItsEnds) {
  NMeleeComponent* melee = Wielder();
  melee->Attack();
  MidSwing(melee);
  EXPECT_NEAR(melee->SwingPosition(), 0.0f, 1e-5f);
  EXPECT_NEAR(melee->Reach(), 1.0f, 1e-3f);
  for (float share : {0.0f, 1.0f}) {
    melee->PhaseElapsed[2] = share * 0.125f;
    EXPECT_NEAR(melee->Reach(), 0.35f, 1e-6f);
    EXPECT_NEAR(std::fabs(melee->SwingAngle()), 0.15f * 6.2831853f, 1e-5f);
  }
}

TEST_F(Melee, TheSwingSweepsASphereThroughEveryFilterButTwoAndAsksTheShield) {
  struct Case {
    const char* name;
    NVec3 target;
    uint32_t filter;
    float wielderTurn;
    float targetFacing;
    bool hit, shielded;
  };
  // Mid-swing the swing vector is (3, 0, 0) turned by the wielder; a 0.8
  // sphere reaches a 0.2 sphere whose centre is within 1 of its end.
  const Case kCases[] = {
      {"in reach, facing the wielder", {3.95f, 0, 0}, 0x1, 0.0f, 2 * kQuarterTurn, true, true},
      {"in reach, facing away", {3.95f, 0, 0}, 0x1, 0.0f, 0.0f, true, false},
      {"just out of reach", {4.05f, 0, 0}, 0x1, 0.0f, 0.0f, false, false},
      {"filter bit 1", {3.95f, 0, 0}, 0x2, 0.0f, 0.0f, false, false},
      {"filter bit 4", {3.95f, 0, 0}, 0x10, 0.0f, 0.0f, false, false},
      {"filter bit 31", {3.95f, 0, 0}, 0x80000000u, 0.0f, 0.0f, true, false},
      {"turned a quarter, target ahead", {0, 3.95f, 0}, 0x4, kQuarterTurn, 0.0f, true, false},
      {"turned a quarter, target aside", {3.95f, 0, 0}, 0x4, kQuarterTurn, 0.0f, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NMeleeComponent* melee = Wielder();
    wielder_->GetComponent<NSpatialComponent>()->Game_Curr.Rotation =
        NQuat(NVec3(0.0f, 0.0f, 1.0f), c.wielderTurn);
    NEntity* target = Target(c.target, c.filter, c.targetFacing);
    MidSwing(melee);
    melee->Tick(0.0f);
    EXPECT_EQ(melee->LastHit == target->GetHandle(), c.hit);
    EXPECT_EQ(melee->LastHitShielded, c.shielded);
    // The component deals no damage.
    EXPECT_EQ(target->GetComponent<NHealthComponent>()->Health, 2);
    spheres_.clear();
    Destroy(target);
  }
  // Only the swing phase tests.
  NMeleeComponent* melee = Wielder();
  NEntity* target = Target({3.95f, 0, 0}, 0x1);
  MidSwing(melee);
  melee->CurrentPhase = NMeleeComponent::Recovery;
  melee->Tick(0.0f);
  EXPECT_FALSE(melee->LastHit == target->GetHandle());
}

// A point through a matrix of the row-vector convention (translation in the
// last row), as the renderer draws with it.
NVec3 Place(NVec3 v, const NMat4& m) {
  return NVec3(v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8] + m.m[12],
               v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9] + m.m[13],
               v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10] + m.m[14]);
}

TEST_F(Melee, TheWeaponStretchesAlongTheSwingAndIsAPointOutsideIt) {
  NMeleeComponent* melee = Wielder();
  NSpatialComponent* spatial = wielder_->GetComponent<NSpatialComponent>();
  spatial->Game_Curr.Position = NVec3(10.0f, 20.0f, 0.0f);
  spatial->Init();
  MidSwing(melee);
  // In the middle of the swing the weapon's origin sits 3 ahead (1, then
  // doubled, then 1 more) and its unit end 5 ahead (2, doubled, 1 more).
  EXPECT_TRUE(Near(Place(NVec3(0.0f, 0.0f, 0.0f), melee->GetWorldMat()), NVec3(13.0f, 20.0f, 0.0f)));
  EXPECT_TRUE(Near(Place(NVec3(1.0f, 0.0f, 0.0f), melee->GetWorldMat()), NVec3(15.0f, 20.0f, 0.0f)));
  melee->CurrentPhase = NMeleeComponent::Recovery;
  const NMat4 collapsed = melee->GetWorldMat();
  EXPECT_TRUE(Near(Place(NVec3(0.0f, 0.0f, 0.0f), collapsed), Place(NVec3(1.0f, 0.0f, 0.0f), collapsed)));
  EXPECT_TRUE(Near(Place(NVec3(0.0f, 5.0f, 0.0f), collapsed), NVec3(11.0f, 20.0f, 0.0f)));
}
