// An owner box 16 x 16 at (100, 100) that blocks, and a toucher 8 x 8 that
// sweeps into it from the left, so its hits reach the owner as hits by
// another primitive.

#include "game/player/TouchComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/player/PlayerComponents.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Node;

// What the listeners heard, in order: "<listener> <touch|untouch>".
std::vector<std::string> gHeard;
std::vector<NHandle> gHandles;

void FirstTouch(NEntity*, NHandle other) {
  gHeard.push_back("first touch");
  gHandles.push_back(other);
}
void SecondTouch(NEntity*, NHandle) { gHeard.push_back("second touch"); }
void FirstUntouch(NEntity*, NHandle other) {
  gHeard.push_back("first untouch");
  gHandles.push_back(other);
}
void SecondUntouch(NEntity*, NHandle) { gHeard.push_back("second untouch"); }

class TouchTest : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    static const bool chain = [] {
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      return true;
    }();
    (void)chain;
    PlayerComponents::Register();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
    gHeard.clear();
    gHandles.clear();
    owner = Make({physics_test::Spatial(100, 100),
                  Node("Collision", {{"Blocker", "true"}},
                       {physics_test::BoxPrimitive("Body", 8, 8, {{"Default", "true"}})}),
                  Node("Touch")});
    touch = owner->GetComponent<TouchComponent>();
    toucher =
        Make({physics_test::Spatial(60, 100),
              Node("Collision", {}, {physics_test::BoxPrimitive("Body", 4, 4, {{"Default", "true"}})})});
  }
  void TearDown() override {
    NPhysicsGlobals::WorldUp = NVec3(0, 0, 1);
    GameplayTest::TearDown();
    PlayerComponents::Withdraw();
  }

  // The toucher's move from where it stands to x.
  void SweepTo(float x) {
    NSpatialComponent* spatial = toucher->GetComponent<NSpatialComponent>();
    const NVec3 from = spatial->Game_Curr.Position;
    spatial->DoSweptMove(from, NVec3(x, from.y, from.z));
  }
  void Put(float x) { toucher->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(x, 100, 0); }
  NHandle ToucherBox() {
    return toucher->GetComponent<NCollisionComponent>()->GetActivePrimitive()->GetHandle();
  }
  static void GameStep() { NTickableManager::GetInstance()->Tick(1.0f / 60, 2); }

  NEntity* owner = nullptr;
  NEntity* toucher = nullptr;
  TouchComponent* touch = nullptr;
};

TEST_F(TouchTest, ATouchStartsWithAHitAndEndsWhenTheOverlapDoes) {
  ASSERT_NE(touch, nullptr);
  touch->TouchDelegates.add(&FirstTouch);
  touch->TouchDelegates.add(nullptr);
  touch->TouchDelegates.add(&SecondTouch);
  touch->UntouchDelegates.add(&FirstUntouch);
  touch->UntouchDelegates.add(&SecondUntouch);

  // Stopped a skin short of the owner's face at 92: touching, not overlapping
  // by the box test, which counts touching edges.
  SweepTo(100);
  EXPECT_EQ(gHeard, (std::vector<std::string>{"first touch", "second touch"}));
  ASSERT_EQ(touch->TouchingHandles.count, 1u);
  EXPECT_EQ(touch->TouchingHandles[0], ToucherBox());
  EXPECT_EQ(gHandles, std::vector<NHandle>{ToucherBox()});

  // Still against it: kept, and nothing heard. Render frames test nothing.
  Put(92 - 4);
  GameStep();
  NTickableManager::GetInstance()->Tick(1.0f / 60, 4);
  EXPECT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(touch->TouchingHandles.count, 1u);

  // Gone: one untouch, in listener order, naming its active primitive.
  gHeard.clear();
  gHandles.clear();
  Put(40);
  NTickableManager::GetInstance()->Tick(1.0f / 60, 4);
  EXPECT_TRUE(gHeard.empty());
  GameStep();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"first untouch", "second untouch"}));
  EXPECT_EQ(gHandles, std::vector<NHandle>{ToucherBox()});
  EXPECT_EQ(touch->TouchingHandles.count, 0u);
}

// A body held overlapping the owner's edge that hits it again every step:
// each hit is a touch report, yet the primitive is listed once and leaves
// with one untouch.
TEST_F(TouchTest, ARestingContactIsListedOnceHoweverOftenItHits) {
  touch->TouchDelegates.add(&FirstTouch);
  touch->UntouchDelegates.add(&FirstUntouch);
  for (int step = 0; step < 50; ++step) {
    Put(60);
    SweepTo(100);
    Put(90);
    GameStep();
  }
  EXPECT_EQ(gHeard.size(), 50u);
  EXPECT_EQ(touch->TouchingHandles.count, 1u);
  gHeard.clear();
  Put(40);
  GameStep();
  EXPECT_EQ(gHeard, std::vector<std::string>{"first untouch"});
  EXPECT_EQ(touch->TouchingHandles.count, 0u);
}

TEST_F(TouchTest, OnlyHitsStartTouchesAndAGoneTouchIsDroppedUnheard) {
  touch->TouchDelegates.add(&FirstTouch);
  touch->UntouchDelegates.add(&FirstUntouch);
  // Put inside the owner without a move: no hit, so no touch.
  Put(100);
  GameStep();
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(touch->TouchingHandles.count, 0u);

  // A touch whose entity is destroyed while touching: dropped, unheard.
  Put(60);
  SweepTo(100);
  ASSERT_EQ(touch->TouchingHandles.count, 1u);
  gHeard.clear();
  Destroy(toucher);
  GameStep();
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(touch->TouchingHandles.count, 0u);
}

TEST_F(TouchTest, NeitherComponentSavesAnything) {
  NDefFileNode saved;
  NUtilVector<NString> strings;
  touch->CollateSerialData(saved, strings);
  WeakComponent weak;
  weak.CollateSerialData(saved, strings);
  EXPECT_EQ(saved.Children.count, 0u);
  EXPECT_EQ(saved.Keys.size(), 0u);
  EXPECT_EQ(weak.GetSerialDataTag(), NHashedString("Weak"));
  EXPECT_TRUE(weak.IsA(NHashedString("NSerialComponent")));
}

}  // namespace
