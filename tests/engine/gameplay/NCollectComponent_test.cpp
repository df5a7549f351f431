// Collecting: the two roles a definition gives, the "trycollect" action
// that runs the collectable's "OnCollected" only for a collector, and the
// touch that deletes a collectable a collector meets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/gameplay/NCollectComponent.h"
#include "engine/logic/NLogicCore.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Action;
using gameplay_test::Event;
using gameplay_test::Node;

// Adds nothing to the shared fixture; it only gives these tests their own group name.
class CollectComponent : public gameplay_test::GameplayTest {};

}  // namespace

// The first role of a case goes in while the entity is made, the rest through later
// ApplyDefinitionData calls on the same component, so a role lost on a second reading would show.
TEST_F(CollectComponent, RolesAreReadInAnyCaseAndOnceSetStaySet) {
  struct Case {
    std::vector<const char*> roles;
    bool collectable, collector;
  };
  // The two roles are separate flags, not one value. "collectable" followed by "collector" leaves
  // both set, and "collector" followed by the unknown "neither" keeps bIsCollector true.
  const Case kCases[] = {
      {{"Collectable"}, true, false},
      {{"COLLECTOR"}, false, true},
      {{"collect"}, false, false},
      {{""}, false, false},
      {{"collectable", "collector"}, true, true},
      {{"collector", "neither"}, false, true},
  };
  for (const Case& c : kCases) {
    // Each case needs at least one role: front() requires it, and size() - 1 is unsigned and would
    // wrap on an empty list.
    SCOPED_TRACE(testing::Message() << c.roles.front() << " and " << c.roles.size() - 1 << " more");
    NEntity* entity = Make({Node("Collect", {{"Role", c.roles.front()}})});
    NCollectComponent* collect = entity->GetComponent<NCollectComponent>();
    NUtilVector<NString> strings;
    // Starts at 1 because Make has already applied role 0.
    for (size_t i = 1; i < c.roles.size(); ++i)
      collect->ApplyDefinitionData(Node("Collect", {{"Role", c.roles[i]}}), strings, false);
    EXPECT_EQ(collect->bIsCollectable, c.collectable);
    EXPECT_EQ(collect->bIsCollector, c.collector);
  }
  // Nothing saved: the roles come back from the definition.
  NDefFileNode section = Node("Collect");
  NUtilVector<NString> strings;
  Make({Node("Collect", {{"Role", "collector"}})})
      ->GetComponent<NCollectComponent>()
      ->CollateSerialData(section, strings);
  // The section begins with nothing but its name, so a single key or child here would mean the
  // component wrote something.
  EXPECT_EQ(section.Keys.size(), 0u);
  EXPECT_EQ(section.Children.size(), 0u);
}

TEST_F(CollectComponent, TryCollectRunsOnCollectedOnlyFromACollectableToACollector) {
  entity_test::RecordingLogic logic;
  auto collectable = [&] {
    return Make({Node("Collect", {{"Role", "collectable"}}, {Event("OnCollected", {Action("collected")})})});
  };
  NEntity* coin = collectable();
  NEntity* player = Make({Node("Collect", {{"Role", "Collector"}})});
  // A collectable without an event serves twice: as a partner that is no collector, and in the
  // last check as a piece with nothing to run.
  NEntity* bystander = Make({Node("Collect", {{"Role", "collectable"}})});
  NEntity* bare = Make({Node("Spatial")});
  // Has the event but no role, which shows that the event alone is not enough to be collected.
  NEntity* plain = Make({Node("Collect", {}, {Event("OnCollected", {Action("collected")})})});

  struct Case {
    const char* name;
    NEntity* self;
    NEntity* other;
    bool runs;
  };
  const Case kCases[] = {
      {"coin to player", coin, player, true},
      {"player to coin", player, coin, false},
      {"coin to a collectable", coin, bystander, false},
      {"coin to an entity without the component", coin, bare, false},
      {"coin to nobody", coin, nullptr, false},
      {"a component without a role to the player", plain, player, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The entities are shared by all cases and the checks read entry 0, so both records must start
    // empty each time.
    logic.calls.clear();
    logic.handles.clear();
    // The first handle is the piece being collected, the second the one collecting; a null partner
    // is passed as a default handle.
    NLogicCore::Action(NString("trycollect"), c.self->GetHandle(),
                       c.other ? c.other->GetHandle() : NHandle());
    // Leaves before the checks below, which dereference c.other; in the "nobody" case it is null.
    if (!c.runs) {
      EXPECT_TRUE(logic.calls.empty());
      continue;
    }
    // An assert rather than an expect, so that handles[0] is not read when nothing ran.
    ASSERT_EQ(logic.calls, std::vector<std::string>{"action:collected"});
    EXPECT_EQ(logic.handles[0].first, c.self->GetHandle());
    EXPECT_EQ(logic.handles[0].second, c.other->GetHandle());
  }
  // Without an "OnCollected" event the collect does nothing at all.
  logic.calls.clear();
  // Both roles fit here, so only the absent event can keep the record empty.
  NLogicCore::Action(NString("trycollect"), bystander->GetHandle(), player->GetHandle());
  EXPECT_TRUE(logic.calls.empty());
}

TEST_F(CollectComponent, ATouchDeletesForGoodWhicheverSideIsTheCollectable) {
  // Builds a new coin for each case, as a coin deleted in one case would spoil the next.
  auto coin = [&] { return Make({Node("Collect", {{"Role", "collectable"}}), Node("Delete")}); };
  NEntity* player = Make({Node("Collect", {{"Role", "collector"}}), Node("Delete")});
  NEntity* rival = Make({Node("Collect", {{"Role", "collectable"}}), Node("Delete")});
  // Without a Collect component, but with a Delete one, so that a wrong deletion of the rock
  // itself could be seen.
  NEntity* rock = Make({Node("Delete")});
  struct Case {
    const char* name;
    bool coinFirst;  // the coin is a, the other b; else the other way round
    NEntity* other;
    bool collected;
  };
  const Case kCases[] = {
      {"coin touches the player", true, player, true},
      {"the player touches a coin", false, player, true},
      {"coin touches another collectable", true, rival, false},
      {"coin touches an entity without the component", true, rock, false},
      {"a rock touches the coin", false, rock, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* piece = coin();
    // The handler gets the pair in either order and must find the collectable itself, unlike
    // TryCollection below, where the order counts.
    if (c.coinFirst)
      NLogicCore::GlobalCollisionHandler(piece, c.other);
    else
      NLogicCore::GlobalCollisionHandler(c.other, piece);
    NDeleteComponent* deletion = piece->GetComponent<NDeleteComponent>();
    EXPECT_EQ(deletion->deleted, c.collected);
    EXPECT_EQ(deletion->permanent, c.collected);
    // The collector and the others stay.
    EXPECT_FALSE(c.other->GetComponent<NDeleteComponent>()->deleted);
  }
  // One side only: a collector tried as the collected is not deleted.
  NEntity* piece = coin();
  // The first argument is the one to be collected. The player is no collectable and the coin no
  // collector, so neither goes; the coin is then still usable for the null partner.
  NLogicCore::TryCollection(player, piece);
  EXPECT_FALSE(piece->GetComponent<NDeleteComponent>()->deleted);
  EXPECT_FALSE(player->GetComponent<NDeleteComponent>()->deleted);
  NLogicCore::TryCollection(piece, nullptr);
  EXPECT_FALSE(piece->GetComponent<NDeleteComponent>()->deleted);
}
