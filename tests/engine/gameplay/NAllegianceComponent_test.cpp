// Sides: who is whose enemy, with missing sides, and how definitions name
// them.
#include <gtest/gtest.h>

#include "engine/gameplay/NAllegianceComponent.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Node;

NAllegianceComponent* Side(NAllegianceComponent& component, EAllegiance side) {
  component.Allegiance = side;
  return &component;
}

}  // namespace

TEST(AllegianceComponent, EnemiesDifferAndAMissingSideIsNeitherEnemyNorUnfriendly) {
  NAllegianceComponent a, b;
  struct Case {
    int left, right;  // -1: no component
    bool enemy, friendly;
  };
  const Case kCases[] = {
      {Allegiance_Enemy, Allegiance_Environmental, true, false},
      {Allegiance_Enemy, Allegiance_Enemy, false, true},
      {Allegiance_None, Allegiance_Player, true, false},
      {Allegiance_Player, Allegiance_Player, false, true},
      {Allegiance_Player, -1, false, true},
      {-1, Allegiance_Enemy, false, true},
      {-1, -1, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.left << " vs " << c.right);
    NAllegianceComponent* left = c.left < 0 ? nullptr : Side(a, EAllegiance(c.left));
    NAllegianceComponent* right = c.right < 0 ? nullptr : Side(b, EAllegiance(c.right));
    EXPECT_EQ(NAllegianceComponent::IsEnemy(left, right), c.enemy);
    EXPECT_EQ(NAllegianceComponent::IsFriendly(left, right), c.friendly);
  }
}

TEST(AllegianceComponent, DefinitionNamesTheSideInAnyCaseAndKeepsItForOtherWords) {
  struct Case {
    const char* name;
    EAllegiance expected;
  };
  // Each case starts from "Enemy", so a kept side shows.
  const Case kCases[] = {{"None", Allegiance_None},    {"player", Allegiance_Player},
                         {"ENEMY", Allegiance_Enemy},  {"Environmental", Allegiance_Environmental},
                         {"Friend", Allegiance_Enemy}, {"", Allegiance_Enemy}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NAllegianceComponent side;
    side.Allegiance = Allegiance_Enemy;
    side.ApplyDefinitionData(Node("Allegiance", {{"Name", c.name}}), NUtilVector<NString>(), false);
    EXPECT_EQ(side.Allegiance, c.expected);
  }
  NAllegianceComponent fresh;
  fresh.ApplyDefinitionData(Node("Alleg", {{"Name", "Ally"}}), NUtilVector<NString>(), false);
  EXPECT_EQ(fresh.Allegiance, Allegiance_None);
}
