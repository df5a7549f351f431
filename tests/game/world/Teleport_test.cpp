// Teleport destinations read from "Teleport" nodes, the "teleport" action
// reaching them through the world's slots, and the player's walk-in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NPlainEntity.h"
#include "engine/entity/NSubroutineMgr.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/world/DoorTransition.h"
#include "game/world/TeleportComponent.h"
#include "game/world/WorldTransitions.h"
#include "tests/engine/entity/EntityTestSupport.h"

using entity_test::Node;

namespace {

// Each test gets its own fixture, which builds entities out of "Teleport" nodes by the same route
// as a real definition: the creation callback sees each node and puts a TeleportComponent on the
// entity. SetUp and TearDown bracket the door transition's registration, so the tests can run in
// any order.
class TeleportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static's initializer runs once per process however many tests use the fixture, so the
    // creation callback is added a single time. TearDown does not take it out again.
    static const bool chain = [] {
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      return true;
    }();
    (void)chain;
    WorldTransitions::Register();
  }
  void TearDown() override {
    // Dropping the subroutine manager discards a door transition that a test started, so the next
    // test begins with none. It goes while the transitions are still registered.
    NSubroutineMgr::DestroyInstance();
    WorldTransitions::Withdraw();
  }
  // The nodes are gathered under one root and applied in a single pass in the order given, which
  // is what lets a later node overwrite an earlier one. The returned pointer is borrowed: owners_
  // keeps the entity until the fixture is destroyed.
  NEntity* Build(std::vector<NDefFileNode> nodes) {
    auto entity = std::make_unique<NPlainEntity>();
    NDefFileNode root;
    for (const NDefFileNode& node : nodes) root.AddChild(node);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    owners_.push_back(std::move(entity));
    return owners_.back().get();
  }
  // gtest destroys the fixture after TearDown, so these entities outlive both the subroutine
  // manager and the registration.
  std::vector<std::unique_ptr<NEntity>> owners_;
};

TEST_F(TeleportTest, LaterNodesOverwriteOnlyTheirOwnKeys) {
  // Two nodes share the name "Attic": the second changes the entity from Hatch to Ladder and turns
  // the wipe on, but its MapX of 9 has no MapY beside it, so the room stays (3, 4). The last node
  // has no name and fills the unnamed destination.
  NEntity* exit = Build({
      Node("Teleport", {{"Name", "Attic"}, {"Map", "Upper"}, {"MapX", "3"}, {"MapY", "4"}, {"Entity", "Hatch"}}),
      Node("Teleport", {{"Name", "Attic"}, {"Entity", "Ladder"}, {"MapX", "9"}, {"Wipe", "TRUE"}}),
      Node("Teleport", {{"Name", "Cellar"}, {"Map", "Lower"}, {"MapY", "7"}, {"Wipe", "yes"}}),
      Node("Teleport", {{"Map", "Home"}, {"MapX", "-1"}, {"MapY", "2"}, {"Entity", "Mat"}}),
  });
  TeleportComponent* teleport = exit->GetComponent<TeleportComponent>();
  ASSERT_NE(teleport, nullptr);
  struct Case {
    const char* name;  // null: the unnamed destination
    const char* map;
    POINT room;
    const char* entity;
    bool wipe;
  };
  const Case kCases[] = {
      // MapX alone leaves the room; Entity and Wipe overwrite.
      {"Attic", "Upper", POINT(3, 4), "Ladder", true},
      // MapY alone is ignored; "yes" is not "true".
      {"Cellar", "Lower", POINT(0, 0), nullptr, false},
      {nullptr, "Home", POINT(-1, 2), "Mat", false},
  };
  // Four nodes make three destinations, because the second "Attic" edits the entry of the first.
  EXPECT_EQ(teleport->Destinations.size(), 3u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name ? c.name : "(unnamed)");
    // A default NHashedString is the key under which a node without a Name is found.
    const NHashedString name = c.name ? NHashedString(c.name) : NHashedString();
    EXPECT_EQ(teleport->GetTargetMap(name), NHashedString(c.map));
    EXPECT_EQ(teleport->GetTargetRoom(name).x, c.room.x);
    EXPECT_EQ(teleport->GetTargetRoom(name).y, c.room.y);
    // A null entity in the table means the empty name, which is what a destination without an
    // Entity key answers.
    EXPECT_EQ(teleport->GetTargetEntity(name), c.entity ? NHashedString(c.entity) : NHashedString());
    EXPECT_EQ(teleport->GetWipe(name), c.wipe);
  }
  // Names compare as the action words give them, ignoring case.
  EXPECT_EQ(teleport->GetTargetMap(NHashedString("ATTIC")), NHashedString("Upper"));
}

TEST_F(TeleportTest, AnUnknownNameAnswersDefaultsWithoutAddingOne) {
  NEntity* exit = Build({Node("Teleport", {{"Name", "Attic"}, {"Map", "Upper"}})});
  TeleportComponent* teleport = exit->GetComponent<TeleportComponent>();
  const NHashedString typo("Atic");
  EXPECT_EQ(teleport->GetTargetMap(typo), NHashedString());
  EXPECT_EQ(teleport->GetTargetRoom(typo).x, 0);
  EXPECT_EQ(teleport->GetTargetEntity(typo), NHashedString());
  EXPECT_FALSE(teleport->GetWipe(typo));
  // Asked after the getters on purpose: had one of them inserted an entry for the misspelt name,
  // this lookup would find it and the count below would be two.
  EXPECT_EQ(teleport->FindDestination(typo), nullptr);
  EXPECT_EQ(teleport->Destinations.size(), 1u);
}

// The action as a door's event runs it: the destination's map, room and
// entrance go to a door transition; a name that is not there starts nothing.
TEST_F(TeleportTest, TheActionStartsADoorTransitionOnlyForAKnownDestination) {
  NEntity* exit = Build({
      Node("Teleport", {{"Map", "Home"}, {"MapX", "1"}, {"MapY", "2"}, {"Entity", "Mat"}}),
      Node("Teleport", {{"Name", "Attic"}, {"Map", "Upper"}, {"MapX", "3"}, {"MapY", "4"}, {"Entity", "Hatch"}}),
  });
  struct Case {
    const char* words;
    const char* map;  // null: no transition
    POINT room;
    const char* entrance;
  };
  // The word NULL and a missing third word both select the unnamed destination. "attic" finds
  // "Attic" since case is ignored, while "Attik" matches nothing.
  const Case kCases[] = {
      {"teleport Self NULL", "Home", POINT(1, 2), "Mat"},
      {"teleport Self", "Home", POINT(1, 2), "Mat"},
      {"teleport Self attic", "Upper", POINT(3, 4), "Hatch"},
      {"teleport Self Attik", nullptr, POINT(), nullptr},
  };
  const NHashedString kDoor("Door Transition");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words);
    // Without a fresh manager for each case, the transition started by an earlier row would still
    // be found under the same name, and the last row, which expects none, would fail.
    NSubroutineMgr::DestroyInstance();
    NUtilVector<NString> words;
    NString(c.words).Split(NString(" "), words);
    // The action answers true for the unknown destination as well: the result says that the word
    // was handled, not that a transition began.
    EXPECT_TRUE(VorlikActionCallbacks::ExtendedAction(words[0].GetHashed(), words, exit->GetHandle(), NHandle()));
    // The static_cast has no run-time check, so it relies on this name being used for a
    // DoorTransition and nothing else.
    auto* door = static_cast<DoorTransition*>(NSubroutineMgr::GetInstance()->GetSubroutine(kDoor));
    if (!c.map) {
      EXPECT_EQ(door, nullptr);
      continue;
    }
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->Map, NHashedString(c.map));
    EXPECT_EQ(door->Room.x, c.room.x);
    EXPECT_EQ(door->Room.y, c.room.y);
    EXPECT_EQ(door->Entrance, NHashedString(c.entrance));
  }
  EXPECT_EQ(exit->GetComponent<TeleportComponent>()->Destinations.size(), 2u);
}

// Four steps of 0.1 s follow Init. Each acts on the time left before it is subtracted: 0.3, 0.2,
// 0.1 and then about zero, where the walk ends. Both the hold and the strength of the pull follow
// from that remaining time.
TEST(TeleportEntry, WalksInForThreeTenthsOfASecond) {
  TeleportEntryComponent entry;
  bool holding = false;
  float moveX = 0.0f;
  entry.Upkeep(0.1f, holding, moveX);
  EXPECT_FALSE(holding) << "idle: nothing changes";
  EXPECT_EQ(moveX, 0.0f);
  // -1 is the idle value, and an idle step must leave it alone rather than count it down to -1.1.
  EXPECT_EQ(entry.EntryTime, -1.0f);

  entry.Init(NVec2(1.0f, 0.0f));
  entry.Upkeep(0.1f, holding, moveX);
  EXPECT_TRUE(holding);
  // With the whole 0.3 s left the weight is sqrt(0.3 / 0.3) = 1, so the walk replaces the player's
  // input entirely.
  EXPECT_FLOAT_EQ(moveX, 1.0f);
  EXPECT_NEAR(entry.EntryTime, 0.2f, 1e-6f);

  // The next step pulls the player's own input (0) toward 1 by sqrt(0.2 / 0.3).
  moveX = 0.0f;
  // Upkeep does not clear a flag that is already set, so it is reset before each step; otherwise a
  // leftover true would hide a step that failed to hold.
  holding = false;
  entry.Upkeep(0.1f, holding, moveX);
  EXPECT_NEAR(moveX, std::sqrt(0.2f / 0.3f), 1e-5f);
  EXPECT_TRUE(holding) << "0.2 s left is more than the margin";

  // 0.1 s left: no longer holding, but still pulling.
  holding = false;
  moveX = 0.0f;
  entry.Upkeep(0.1f, holding, moveX);
  EXPECT_TRUE(holding) << "0.1 s left, still above 0.075";
  holding = false;
  moveX = 0.0f;
  entry.Upkeep(0.1f, holding, moveX);
  EXPECT_FALSE(holding);
  EXPECT_LT(entry.EntryTime, 0.0f);
  EXPECT_FALSE(entry.IsRunning());
  // A held flag stays held.
  holding = true;
  // The walk is over by now, so this step shows that an idle component leaves another holder's
  // flag as it found it.
  entry.Upkeep(0.1f, holding, moveX);
  EXPECT_TRUE(holding);
}

}  // namespace
