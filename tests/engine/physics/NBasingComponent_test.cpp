/*
 * Checks how entities ride on one another: a rider's Parent points at its base, and the base lists
 * the rider in Children. Links are made by contact, through TryBasingCollision or
 * ResolveBasingCollision, or by request through TryBaseOn, and end through TryUnbase,
 * TryUnbaseChildren or destruction. Tests build entities from definition nodes and compare the
 * links on the two sides, which must agree. Where events matter, a RecordingLogic collects the
 * actions they run. The last test mixes all these operations at random and checks the links after
 * each step.
 */
#include "engine/physics/NBasingComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace {

using entity_test::Action;
using entity_test::Node;
using entity_test::RecordingLogic;
using physics_test::Build;
using physics_test::PhysicsTest;

NBasingComponent* BasingOf(NEntity& entity) { return entity.GetComponent<NBasingComponent>(); }

// A "Basing" node with its keys whose "OnBased" and "OnUnbased" events
// record "<tag>:based" and "<tag>:unbased".
NDefFileNode BasingNode(const char* tag, entity_test::KeyList keys = {}) {
  const std::string based = std::string(tag) + ":based";
  const std::string unbased = std::string(tag) + ":unbased";
  return Node("Basing", keys,
              {Node("Event", {{"Name", "OnBased"}}, {Action(based.c_str())}),
               Node("Event", {{"Name", "OnUnbased"}}, {Action(unbased.c_str())})});
}

// Serves as base or rider alike. The spatial node gives HardAttach a position to measure from, and
// the tag shows in the recorded actions whose events ran.
std::unique_ptr<NEntity> Rider(const char* tag, entity_test::KeyList keys = {}) {
  return Build({BasingNode(tag, keys), physics_test::Spatial(0, 0)});
}

class BasingTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Y grows downward here, so a surface that can carry a rider has a normal with negative y.
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
};

// A Role key can switch a role on but not off, so applying a second definition to the same
// component widens its roles. Keys that are absent leave their fields alone.
TEST_F(BasingTest, RolesAreOnlyEverAddedAndTheOtherKeysReadAsTheyStand) {
  struct Case {
    const char* role;
    bool parent;
    bool child;
  };
  // Case does not matter, and "any" and "Either" mean the same as "both". The whole text must
  // match: " both" with its leading space gives no role.
  const Case kCases[] = {{"parent", true, false}, {"CHILD", false, true}, {"BoTh", true, true},
                         {"any", true, true},     {"Either", true, true}, {"none", false, false},
                         {" both", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.role);
    NBasingComponent basing;
    basing.ApplyDefinitionData(Node("Basing", {{"Role", c.role}}), NUtilVector<NString>(), false);
    EXPECT_EQ(basing.CanBeParent, c.parent);
    EXPECT_EQ(basing.CanBeChild, c.child);
  }

  NBasingComponent basing;
  basing.ApplyDefinitionData(Node("Basing", {{"Role", "parent"}, {"HardAttach", "yes"}, {"Impart", "0.5"}}),
                             NUtilVector<NString>(), false);
  basing.ApplyDefinitionData(Node("Basing", {{"Role", "child"}}), NUtilVector<NString>(), false);
  EXPECT_TRUE(basing.CanBeParent);
  EXPECT_TRUE(basing.CanBeChild);
  EXPECT_TRUE(basing.HardAttached);
  EXPECT_EQ(basing.Impart, 0.5f);
  // Unlike a role, HardAttach takes the value it reads, so "0" clears the earlier "yes".
  basing.ApplyDefinitionData(Node("Basing", {{"HardAttach", "0"}}), NUtilVector<NString>(), false);
  EXPECT_FALSE(basing.HardAttached);

  NDefFileNode saved;
  NUtilVector<NString> strings;
  // The component holds two roles and an Impart of 0.5 by now, yet saving writes no key and no
  // child node.
  basing.CollateSerialData(saved, strings);
  EXPECT_EQ(saved.Keys.size(), 0u);
  EXPECT_EQ(saved.Children.count, 0u);
}

// ResolveBasingCollision tries the mover on the other with the normal as given, and if that fails,
// the other on the mover with the normal turned round.
TEST_F(BasingTest, ContactBasesByRolesAndAnUpwardNormalTryingBothWays) {
  enum Outcome { None, MoverOnOther, OtherOnMover };
  struct Case {
    const char* name;
    const char* moverRole;
    const char* otherRole;
    NVec3 normal;
    Outcome outcome;
  };
  // Against WorldUp, (0.6, -0.8, 0) has a dot product of 0.8 and is refused, while (0, -0.81, 0)
  // has 0.81 and passes. In the reversed row (0, 1, 0) turns into (0, -1, 0), which suits the
  // other standing on the mover; in the row after it the turned normal points down and fails.
  const Case kCases[] = {
      {"mover lands on top", "child", "parent", NVec3(0, -1, 0), MoverOnOther},
      {"just steeper than the cone", "both", "both", NVec3(0.6f, -0.8f, 0), None},
      {"just inside the cone", "both", "both", NVec3(0, -0.81f, 0), MoverOnOther},
      {"mover hits from below, reversed", "parent", "child", NVec3(0, 1, 0), OtherOnMover},
      {"roles reversed, normal wrong", "parent", "child", NVec3(0, -1, 0), None},
      {"no roles", "none", "none", NVec3(0, -1, 0), None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto mover = Rider("mover", {{"Role", c.moverRole}});
    auto other = Rider("other", {{"Role", c.otherRole}});
    NCollisionResult hit;
    hit.Normal = c.normal;
    NBasingComponent::ResolveBasingCollision(BasingOf(*mover), BasingOf(*other), hit);
    EXPECT_EQ(BasingOf(*mover)->Parent, c.outcome == MoverOnOther ? other.get() : nullptr);
    EXPECT_EQ(BasingOf(*other)->Parent, c.outcome == OtherOnMover ? mover.get() : nullptr);
    EXPECT_EQ(BasingOf(*other)->Children.count, c.outcome == MoverOnOther ? 1u : 0u);
    EXPECT_EQ(BasingOf(*mover)->Children.count, c.outcome == OtherOnMover ? 1u : 0u);
  }
}

TEST_F(BasingTest, ContactsRebaseAndRaiseEventsOnTheBasesOnly) {
  // Declared before the entities, so it is destroyed after them and still there for events raised
  // while they go.
  RecordingLogic logic;
  auto rider = Rider("rider", {{"Role", "child"}});
  auto first = Rider("first", {{"Role", "parent"}});
  auto second = Rider("second", {{"Role", "parent"}});
  const NVec3 up(0, -1, 0);
  // Meeting the same base twice is one "OnBased".
  EXPECT_TRUE(NBasingComponent::TryBasingCollision(BasingOf(*rider), BasingOf(*first), up));
  // The return value tells whether roles and normal fit, not whether a link was made: it is true
  // again although nothing changes.
  EXPECT_TRUE(NBasingComponent::TryBasingCollision(BasingOf(*rider), BasingOf(*first), up));
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:first:based"}));
  EXPECT_EQ(logic.handles[0].first, BasingOf(*first)->GetHandle());
  EXPECT_EQ(logic.handles[0].second, rider->GetHandle());

  // Another base takes the rider from the first.
  EXPECT_TRUE(NBasingComponent::TryBasingCollision(BasingOf(*rider), BasingOf(*second), up));
  EXPECT_EQ(logic.calls,
            (std::vector<std::string>{"action:first:based", "action:first:unbased", "action:second:based"}));
  EXPECT_EQ(BasingOf(*rider)->Parent, second.get());
  EXPECT_EQ(BasingOf(*first)->Children.count, 0u);

  // A hard-attached rider stays; a dead base takes nobody. Both still pass
  // the test, so no reversed test follows.
  BasingOf(*rider)->HardAttached = true;
  EXPECT_TRUE(NBasingComponent::TryBasingCollision(BasingOf(*rider), BasingOf(*first), up));
  EXPECT_EQ(BasingOf(*rider)->Parent, second.get());
  // Frees the rider first, so that the null Parent below can only mean that the dead base was
  // refused.
  BasingOf(*rider)->TryUnbase(true);
  first->AddComponent<NDeleteComponent>()->TryDelete(false);
  EXPECT_TRUE(NBasingComponent::TryBasingCollision(BasingOf(*rider), BasingOf(*first), up));
  EXPECT_EQ(BasingOf(*rider)->Parent, nullptr);
}

// These entities are built without a Role key, and TryBaseOn links them all the same.
TEST_F(BasingTest, ExplicitBasingIgnoresRolesButNotHardAttachmentOrTheDead) {
  auto rider = Rider("rider");
  auto base = Rider("base");
  auto plain = Build({physics_test::Spatial(0, 0)});
  auto other = Rider("other");

  BasingOf(*rider)->TryBaseOn(base->GetHandle());
  EXPECT_EQ(BasingOf(*rider)->Parent, base.get());
  // A target without a basing component leaves the base as it is.
  BasingOf(*rider)->TryBaseOn(plain->GetHandle());
  // An empty handle is ignored like a target without the component; it is not a request to unbase.
  BasingOf(*rider)->TryBaseOn(NHandle());
  EXPECT_EQ(BasingOf(*rider)->Parent, base.get());

  // Hard-attached: only force takes it off.
  BasingOf(*rider)->HardAttach();
  BasingOf(*rider)->TryBaseOn(other->GetHandle());
  BasingOf(*rider)->TryUnbase(false);
  EXPECT_EQ(BasingOf(*rider)->Parent, base.get());
  BasingOf(*rider)->TryUnbase(true);
  EXPECT_EQ(BasingOf(*rider)->Parent, nullptr);
  EXPECT_FALSE(BasingOf(*rider)->HardAttached);
  EXPECT_EQ(BasingOf(*base)->Children.count, 0u);

  other->AddComponent<NDeleteComponent>()->TryDelete(true);
  BasingOf(*rider)->TryBaseOn(other->GetHandle());
  EXPECT_EQ(BasingOf(*rider)->Parent, nullptr);
}

// Riders leave Children while it is being emptied, so six in a row would expose a loop that skips
// the neighbour of each one removed.
TEST_F(BasingTest, ReleasingChildrenKeepsHardAttachedOnesUnlessForced) {
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    RecordingLogic logic;
    auto base = Rider("base");
    std::vector<std::unique_ptr<NEntity>> riders;
    for (int i = 0; i < 6; ++i) {
      riders.push_back(Rider("rider"));
      BasingOf(*riders.back())->TryBaseOn(base->GetHandle());
    }
    BasingOf(*riders[2])->HardAttach();
    // Drops the six "based" actions, so the count below is of "unbased" ones alone: 6 when forced,
    // 5 when rider 2 stays.
    logic.calls.clear();
    BasingOf(*base)->TryUnbaseChildren(force);
    if (force) {
      EXPECT_EQ(BasingOf(*base)->Children.count, 0u);
    } else {
      ASSERT_EQ(BasingOf(*base)->Children.count, 1u);
      EXPECT_EQ(BasingOf(*base)->Children[0], riders[2].get());
    }
    for (size_t i = 0; i < riders.size(); ++i)
      EXPECT_EQ(BasingOf(*riders[i])->Parent, i == 2 && !force ? base.get() : nullptr) << i;
    EXPECT_EQ(logic.calls.size(), force ? 6u : 5u);
  }
}

// Covers both orders: a rider that goes first is taken out of the base's list, and a base that
// goes first clears Parent in its riders, even a hard-attached one.
TEST_F(BasingTest, DestroyingEitherSideLeavesNoPointerToIt) {
  RecordingLogic logic;
  auto base = Rider("base");
  auto a = Rider("a");
  auto b = Rider("b");
  auto c = Rider("c");
  for (NEntity* rider : {a.get(), b.get(), c.get()}) BasingOf(*rider)->TryBaseOn(base->GetHandle());
  BasingOf(*b)->HardAttach();

  c.reset();
  ASSERT_EQ(BasingOf(*base)->Children.count, 2u);
  EXPECT_EQ(BasingOf(*base)->Children[0], a.get());
  EXPECT_EQ(BasingOf(*base)->Children[1], b.get());

  logic.calls.clear();
  // The base's own events still run during its destruction, once for each remaining rider, a and
  // b.
  base.reset();
  EXPECT_EQ(BasingOf(*a)->Parent, nullptr);
  EXPECT_EQ(BasingOf(*b)->Parent, nullptr);
  EXPECT_FALSE(BasingOf(*b)->HardAttached);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:base:unbased", "action:base:unbased"}));
}

// HardAttach stores rider minus base: (18 - 10, 16 - 20) = (8, -4). GetHardAttachTarget returns
// that offset, not a world position, with x negated once the rider faces left.
TEST_F(BasingTest, AHardAttachmentRemembersTheOffsetMirroredByFacing) {
  auto base = Build({BasingNode("base"), physics_test::Spatial(10, 20)});
  auto rider =
      Build({BasingNode("rider"), physics_test::Spatial(18, 16), Node("Facing", {{"Facing", "right"}})});
  NBasingComponent* basing = BasingOf(*rider);
  basing->HardAttach();
  EXPECT_FALSE(basing->HardAttached) << "no base yet";
  basing->TryBaseOn(base->GetHandle());
  basing->HardAttach();
  EXPECT_TRUE(basing->HardAttached);
  EXPECT_EQ(basing->HardAttachOffset, NVec3(8, -4, 0));
  EXPECT_EQ(basing->GetHardAttachTarget(), NVec3(8, -4, 0));
  rider->GetComponent<NFacingComponent>()->Facing = EFacing_Left;
  EXPECT_EQ(basing->GetHardAttachTarget(), NVec3(-8, -4, 0));

  // Without spatial components the flag is set and the offset kept.
  auto bare = Build({BasingNode("bare")});
  // Set by hand to show whether HardAttach writes the field: bare has no position, so no
  // difference can be formed and this value must survive.
  BasingOf(*bare)->HardAttachOffset = NVec3(1, 2, 3);
  BasingOf(*bare)->TryBaseOn(base->GetHandle());
  BasingOf(*bare)->HardAttach();
  EXPECT_TRUE(BasingOf(*bare)->HardAttached);
  EXPECT_EQ(BasingOf(*bare)->HardAttachOffset, NVec3(1, 2, 3));
}

TEST_F(BasingTest, PostBaseMovedTellsEveryFunctionWithTheEntityAndItsBase) {
  auto base = Rider("base");
  auto rider = Rider("rider");
  BasingOf(*rider)->TryBaseOn(base->GetHandle());
  // Static, so that the lambdas reach it without a capture; clear() keeps a repeated run in the
  // same process from seeing old entries.
  static std::vector<std::pair<NEntity*, NEntity*>> told;
  told.clear();
  NBasingComponent* basing = BasingOf(*rider);
  basing->PostBaseMovedDelegate.add([](NEntity* self, NEntity* parent) { told.emplace_back(self, parent); });
  // A null entry must be skipped without ending the walk: the function added after it still runs.
  basing->PostBaseMovedDelegate.add(nullptr);
  basing->PostBaseMovedDelegate.add([](NEntity* self, NEntity* parent) { told.emplace_back(parent, self); });
  basing->PostBaseMoved();
  EXPECT_EQ(told, (std::vector<std::pair<NEntity*, NEntity*>>{{rider.get(), base.get()},
                                                              {base.get(), rider.get()}}));
}

// Random basing, unbasing, attaching and destruction over a small crowd:
// after every operation each child lists its base and each base its
// children, exactly once, and nothing points at a destroyed entity.
TEST_F(BasingTest, RandomOperationsKeepBothSidesInStep) {
  // A fixed seed repeats the same number sequence on each run, so a failing step can be reached
  // again.
  const unsigned seed = 20240611u;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto pick = [&](unsigned n) { return unsigned(random() % n); };
  const char* kRoles[] = {"parent", "child", "both"};
  std::vector<std::unique_ptr<NEntity>> crowd;
  auto make = [&] { return Rider("crowd", {{"Role", kRoles[pick(3)]}}); };
  for (int i = 0; i < 8; ++i) crowd.push_back(make());

  // An ASSERT leaves only this lambda, so the main loop has to ask HasFatalFailure afterwards.
  // Each pointer is looked up among the living before it is followed, so a stale one fails the
  // test instead of being read.
  auto check = [&](int step) {
    for (const auto& entity : crowd) {
      NBasingComponent* basing = BasingOf(*entity);
      if (NEntity* parent = basing->Parent) {
        auto alive =
            std::find_if(crowd.begin(), crowd.end(), [&](const auto& e) { return e.get() == parent; });
        ASSERT_NE(alive, crowd.end()) << "step " << step;
        ASSERT_EQ(
            std::count(BasingOf(*parent)->Children.begin(), BasingOf(*parent)->Children.end(), entity.get()),
            1)
            << "step " << step;
      }
      for (NEntity* child : basing->Children) {
        auto alive =
            std::find_if(crowd.begin(), crowd.end(), [&](const auto& e) { return e.get() == child; });
        ASSERT_NE(alive, crowd.end()) << "step " << step;
        ASSERT_EQ(BasingOf(*child)->Parent, entity.get()) << "step " << step;
        ASSERT_EQ(std::count(basing->Children.begin(), basing->Children.end(), child), 1) << "step " << step;
      }
    }
  };

  for (int step = 0; step < 3000; ++step) {
    // a and b can be the same entity, so attempts to base something on itself are part of the mix.
    NBasingComponent* a = BasingOf(*crowd[pick(unsigned(crowd.size()))]);
    NBasingComponent* b = BasingOf(*crowd[pick(unsigned(crowd.size()))]);
    switch (pick(7)) {
      case 0:
        a->TryBaseOn(b->Owner->GetHandle());
        break;
      case 1:
        a->TryUnbase(pick(2) == 0);
        break;
      case 2:
        a->TryUnbaseChildren(pick(2) == 0);
        break;
      case 3:
        a->HardAttach();
        break;
      case 4: {
        NCollisionResult hit;
        hit.Normal = NVec3(0, pick(2) ? -1.0f : 1.0f, 0);
        NBasingComponent::ResolveBasingCollision(a, b, hit);
        break;
      }
      case 5:
        // The new entity is built first, then the assignment destroys the old one. That may be the
        // owner of a or b, so neither pointer may be used after this.
        crowd[pick(unsigned(crowd.size()))] = make();
        break;
      default:
        // Each entity in the crowd already has a basing component, so this adds one where one
        // exists; the links must hold after that too.
        crowd[pick(unsigned(crowd.size()))]->AddComponent<NBasingComponent>()->TryBaseOn(
            crowd[pick(unsigned(crowd.size()))]->GetHandle());
        break;
    }
    check(step);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
