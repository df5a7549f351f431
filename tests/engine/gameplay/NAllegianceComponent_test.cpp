// Sides: who is whose enemy, with missing sides, how definitions name them,
// and the logic's words that test them.
#include <gtest/gtest.h>

#include "engine/gameplay/NAllegianceComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NLogicCore.h"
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

namespace {
class AllegianceWords : public gameplay_test::GameplayTest {};
}  // namespace

// "Enemy", "Friend" and "Friendly" in a logic text name the other entity
// only when the sides allow it; a side-less entity is taken unchecked.
TEST_F(AllegianceWords, EnemyAndFriendWordsTestTheOtherEntitysSide) {
  NEntity* player = Make({Node("Allegiance", {{"Name", "Player"}}), Node("Data")});
  NEntity* ally = Make({Node("Allegiance", {{"Name", "Player"}}), Node("Data")});
  NEntity* monster = Make({Node("Allegiance", {{"Name", "Enemy"}}), Node("Data")});
  NEntity* rock = Make({Node("Data")});
  struct Case {
    const char* token;
    NEntity* self;
    NEntity* other;
    bool named;  // the other entity, else null
  };
  const Case kCases[] = {
      {"Enemy", player, monster, true}, {"Enemy", player, ally, false},
      {"Friend", player, ally, true},   {"Friend", player, monster, false},
      {"FRIENDLY", player, ally, true}, {"friendly", monster, player, false},
      {"Enemy", player, rock, true},    {"Friend", rock, monster, true},
      {"Enemy", rock, player, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.token << " " << (c.self == player ? "player" : "other") << " -> "
                                    << (c.other == monster ? "monster"
                                        : c.other == ally  ? "ally"
                                                           : "other"));
    EXPECT_EQ(NLogicCore::ResolveEntityFromToken(NHashedString(c.token, false), c.self->GetHandle(),
                                                 c.other->GetHandle()),
              c.named ? c.other : nullptr);
  }
  // As a value the word gives a Handle only when it names the entity; a
  // refused ally falls through to the word itself.
  GenericData value = NLogicCore::GetData(player->GetHandle(), monster->GetHandle(), NString("Enemy"));
  EXPECT_EQ(value.type, GenDataType::Handle);
  value = NLogicCore::GetData(player->GetHandle(), ally->GetHandle(), NString("Enemy"));
  EXPECT_EQ(value.type, GenDataType::String);
}
