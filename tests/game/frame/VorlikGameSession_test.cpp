// The fixed-time seed: rerolls with and without a step, the clock's low 32
// bits, the saved form, a reroll waiting for the next session entity, and
// the session and world-loot entities' builds and destruction.
#include <gtest/gtest.h>

#include <string>

#include "game/items/ItemComponents.h"
#include "game/items/LootComponent.h"
#include "game/sequences/SequenceGameInterface.h"
#include "tests/game/frame/SaveTestSupport.h"
#include "tests/support/TestPaths.h"

using namespace save_game_test;

namespace {

// Reroll reads the time through a static function pointer, so the test can put FakeNow in its
// place and choose the clock through gNow. With a step, 41 becomes 42 and the clock's 500 is
// ignored. Without one, or from an unchosen seed of 0, the clock gives the seed.
TEST(SeedComponent, RerollStepsAChosenSeedAndOtherwiseTakesTheClock) {
  struct Case {
    const char* name;
    uint32_t seed;
    bool step;
    int64_t now;
    uint32_t expected;
  };
  // 0 means that no seed is chosen, so no reroll may end on it. Stepping 0xFFFFFFFF wraps to 0 and
  // is moved on to 1, and so is the clock reading 0x100000000, whose low 32 bits are 0. The
  // reading 0x100000007 keeps 7.
  const Case kCases[] = {
      {"step", 41, true, 500, 42},
      {"step from unchosen", 0, true, 500, 500},
      {"no step", 41, false, 500, 500},
      {"step past the signed top", 0x7FFFFFFFu, true, 500, 0x80000000u},
      {"step wraps past the top, never to 0", 0xFFFFFFFFu, true, 500, 1},
      {"clock after 2038", 0, false, 0x80000005LL, 0x80000005u},
      {"clock after 2106 keeps its low bits", 0, false, 0x100000007LL, 7},
      {"clock reading 0 in its low bits", 0, false, 0x100000000LL, 1},
  };
  // The pointer is shared by the whole process, so it is put back after the loop. The checks
  // inside are EXPECT, which lets a failing case still reach that line.
  int64_t (*previous)() = SeedComponent::CalendarTime;
  SeedComponent::CalendarTime = &FakeNow;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gNow = c.now;
    SeedComponent seed;
    seed.FixedTimeSeed = c.seed;
    seed.Reroll(c.step);
    EXPECT_EQ(seed.FixedTimeSeed, c.expected);
  }
  SeedComponent::CalendarTime = previous;
}

// The upper half of the unsigned range is written as negative numbers: 0x80000000 becomes
// -2147483648 and must come back with the same bits.
TEST(SeedComponent, TheSeedIsSavedAsASigned32BitNumberAndReadBackWhole) {
  struct Case {
    uint32_t seed;
    const char* text;
  };
  const Case kCases[] = {{1, "1"}, {0x7FFFFFFFu, "2147483647"}, {0x80000000u, "-2147483648"}, {0xFFFFFFFFu, "-1"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    SeedComponent saved;
    saved.FixedTimeSeed = c.seed;
    NDefFileNode section;
    NUtilVector<NString> strings;
    saved.CollateSerialData(section, strings);
    // The component writes its key into a child node of the section, while reading takes the
    // section itself.
    EXPECT_STREQ(section.GetChildByName(H("EZNode")).GetKeyValue(H("FixedTimeSeed")).text, c.text);
    SeedComponent read;
    read.ApplyDefinitionData(section, strings, true);
    EXPECT_EQ(read.FixedTimeSeed, c.seed);
  }
  // A node without the key leaves the seed as it is.
  SeedComponent kept;
  kept.FixedTimeSeed = 9;
  kept.ApplyDefinitionData(NDefFileNode(), NUtilVector<NString>(), false);
  EXPECT_EQ(kept.FixedTimeSeed, 9u);
}

TEST_F(SaveGameTest, ANewGameTakesTheClockAndARebuiltSessionKeepsItsSavedSeed) {
  gNow = 700;
  ASSERT_NE(game.BuildSessionEntity(), nullptr);
  EXPECT_EQ(game.GetFixedTimeSeed(), 700u);
  // The clock moves on so that a seed taken afresh would read 800. The 700 expected below can then
  // only come from the first session's saved data.
  gNow = 800;
  // The second build destroys (and so saves) the first before it builds.
  NEntity* second = game.BuildSessionEntity();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(game.GetSessionEntity(), second);
  // The lookup by GUID must give the new entity, and the one entry left shows that the rebuild
  // replaced the first instead of adding beside it.
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(kSessionGUID), second);
  EXPECT_EQ(game.GetFixedTimeSeed(), 700u);
  EXPECT_EQ(game.persistentEntities.size(), 1u);
}

TEST_F(SaveGameTest, ARerollWithoutASessionWaitsForTheNextSelection) {
  gNow = 41;
  game.RebuildSessionEntities();
  EXPECT_EQ(game.GetFixedTimeSeed(), 41u);
  game.DestroySessionEntity();
  game.DestroyWorldLootEntity();
  EXPECT_EQ(game.GetSessionEntity(), nullptr);
  EXPECT_EQ(game.GetFixedTimeSeed(), 0u);

  // With no session to act on, the request is kept as a flag and its step argument, and the seed
  // still reads 0 until a rebuild applies it.
  game.RerollFixedTimeSeed(true);
  EXPECT_TRUE(game.RerollSeedPending);
  EXPECT_EQ(game.GetFixedTimeSeed(), 0u);
  // 900 differs from the stepped 42, so the result tells a step from a clock reading.
  gNow = 900;
  game.RebuildSessionEntities();
  // Restored from the live set, then stepped.
  EXPECT_EQ(game.GetFixedTimeSeed(), 42u);
  EXPECT_FALSE(game.RerollSeedPending);
  EXPECT_NE(game.GetWorldLootEntity(), nullptr);

  // Without a step the pending reroll takes the clock.
  game.DestroySessionEntity();
  // The saved seed is now 42 and the clock still reads 900, so 900 shows that the restored seed
  // was replaced, not stepped to 43.
  game.RerollFixedTimeSeed(false);
  game.RebuildSessionEntities();
  EXPECT_EQ(game.GetFixedTimeSeed(), 900u);
}

TEST_F(SaveGameTest, ASessionWithoutASeedComponentAnswers0AndLeavesTheRerollPending) {
  // This definition holds nothing but a GUID, so the session builds but has no component to keep a
  // seed in.
  defs.Write("Session.ndd", Node("Root", {}, {Node("GUID", {{"GUID", "80000004"}})}));
  game.RebuildSessionEntities();
  ASSERT_NE(game.GetSessionEntity(), nullptr);
  EXPECT_EQ(game.GetFixedTimeSeed(), 0u);
  game.RerollFixedTimeSeed(true);
  EXPECT_TRUE(game.RerollSeedPending);
  // A rebuild that finds no seed component must not use up the request. Both the flag and the step
  // argument have to survive it.
  game.RebuildSessionEntities();
  EXPECT_TRUE(game.RerollSeedPending);
  EXPECT_TRUE(game.RerollSeedArg);
  EXPECT_EQ(game.GetFixedTimeSeed(), 0u);
}

TEST_F(SaveGameTest, DestroyingForgetsTheNameAndMissingEntitiesAreSkipped) {
  // Never built: nothing happens, nothing is added.
  game.DestroyWorldLootEntity();
  game.DestroySessionEntity();
  EXPECT_FALSE(game.persistentEntities.exists(H("World Loot Entity")));
  EXPECT_EQ(game.GetWorldLootEntity(), nullptr);

  // A failed build (its GUID deleted for good in the live set) is stored as
  // a null entry, which destruction removes.
  NSerialDataPackage dead;
  dead.node.AddChild(Node("Delete", {{"Dead", "true"}}));
  NSerialResource::GetInstance()->SetSerialData(0x80000005u, dead);
  EXPECT_EQ(game.BuildWorldLootEntity(), nullptr);
  // The getter answers null for a null entry and for no entry alike, so the map itself is asked.
  EXPECT_TRUE(game.persistentEntities.exists(H("World Loot Entity")));
  game.DestroyWorldLootEntity();
  EXPECT_FALSE(game.persistentEntities.exists(H("World Loot Entity")));
}

// This test runs without the fixture, so it installs the creation chains, component classes and
// source folder itself and takes them down at the end.
TEST(ShippedSession, TheDefinitionsBuildTheSeedAndTheLootTableUnderFixedGUIDs) {
  game_test::InstallCreationChains();
  VorlikCreationCallbacks::RegisterGameComponentClass<SeedComponent>();
  ItemComponents::Register();
  NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  struct Case {
    const char* file;
    unsigned int guid;
    bool seed, loot;
  };
  // Each definition must carry its own component and lack the other's, so both are looked up on
  // both entities.
  const Case kCases[] = {{"Session.ndd", kSessionGUID, true, false}, {"WorldLoot.ndd", 0x80000005u, false, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    NEntity* built = NEntityFactory::BuildEntity<NEntity>(H(c.file));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(NGUIDComponent::GetGUIDOf(built), c.guid);
    EXPECT_EQ(built->GetComponent<SeedComponent>() != nullptr, c.seed);
    EXPECT_EQ(built->GetComponent<LootComponent>() != nullptr, c.loot);
    NEntityFactory::DestroyEntity(built);
  }
  NSerialResource::GetInstance()->ClearMemory();
  NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  NDefMgr::DestroyInstance();
  ItemComponents::Withdraw();
  SeedComponent::Withdraw();
}

TEST_F(SaveGameTest, TheSequencesReachTheSessionAndProfileThroughTheGameByDefault) {
  // A replacement already installed would answer in place of the default, and the calls below
  // would then prove nothing about the game.
  ASSERT_EQ(SequenceGameInterface::Instance, nullptr);
  SequenceGameInterface& sequences = SequenceGameInterface::Get();
  game.ProfileName = H("slot3");
  EXPECT_EQ(sequences.GetCurrentProfile(), NPlayerProfile(H("slot3")));
  gNow = 41;
  game.RebuildSessionEntities();
  sequences.RerollFixedTimeSeed(true);
  EXPECT_EQ(game.GetFixedTimeSeed(), 42u);
  sequences.DestroySessionEntity();
  sequences.DestroyWorldLootEntity();
  EXPECT_EQ(game.GetSessionEntity(), nullptr);
  EXPECT_EQ(game.GetWorldLootEntity(), nullptr);
  // Both destructions must remove their entries, since a null entry left behind would keep the map
  // from being empty.
  EXPECT_TRUE(game.persistentEntities.empty());
}

}  // namespace
