// Saving and loading through the real save store in a temporary per-user
// folder: the quick save and load round trip, a load without a usable save
// keeping the game, checkpoint sets and their names, the sets a profile's
// "defaultsave" holds, the save order of entities and the developer
// test-save commands.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NSerialResource.h"
#include "engine/ui/NLocMgr.h"
#include "tests/game/frame/SaveTestSupport.h"
#include "tests/support/TestPaths.h"

using namespace save_game_test;

namespace {

// The name is built at the first call and not during static initialisation, so it does not depend
// on the order in which files set up their globals.
const NHashedString& QuickSave() {
  static const NHashedString name("quicksave");
  return name;
}

// The records are nested by map, room x, room y, cell x and cell y. Each level is asked for before
// it is indexed, so a missing level answers false. Only the map "Caves" is looked at.
bool Recorded(WorldComponent* location, int roomX, int roomY, int cellX, int cellY) {
  auto& maps = location->DestructionRecords;
  if (!maps.exists(H("Caves"))) return false;
  auto& map = maps[H("Caves")];
  return map.exists(roomX) && map[roomX].exists(roomY) && map[roomX][roomY].exists(cellX) &&
         map[roomX][roomY][cellX].exists(cellY);
}

TEST_F(SaveGameTest, AQuickLoadBringsBackRoomCellsSeedPlayerAndADynamicEntity) {
  FixtureSteps steps(game);
  gNow = 1234;
  GoTo(0);
  ASSERT_NE(game.PlayerEntity, nullptr);
  EXPECT_EQ(game.GetFixedTimeSeed(), 1234u);
  // This seed belongs to the player's component and is separate from the game's own, which is 1234
  // here. Two different numbers show which of them a load brought back.
  game.PlayerEntity->GetComponent<SeedComponent>()->FixedTimeSeed = 77;  // the player's own state
  NEntity* coin = NEntityFactory::BuildEntity<NEntity>(H("Coin.ndd"));
  ASSERT_NE(coin, nullptr);
  // The GUID outlives the entity: leaving the room destroys the coin and the load builds another,
  // so the old pointer cannot be used to find it.
  const unsigned int coinGUID = NGUIDComponent::GetGUIDOf(coin);
  coin->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(100, 50, 0);
  game.AddDynamicEntity(coin);
  location->RecordDestructionForCurrentMap(0, 0, 3, 4);

  game.DoQuickSave();

  // Break more blocks, change the player and the seed, leave the room.
  location->RecordDestructionForCurrentMap(0, 0, 5, 6);
  game.PlayerEntity->GetComponent<SeedComponent>()->FixedTimeSeed = 99;
  game.RerollFixedTimeSeed(true);
  // The clock still stands at 1234, yet the reroll gives 1235: it yields a new seed even when no
  // time has passed.
  EXPECT_EQ(game.GetFixedTimeSeed(), 1235u);
  GoTo(1);
  // The coin has to be gone before the load, or finding it afterwards would prove nothing about
  // the save.
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(coinGUID), nullptr);
  steps.calls.clear();

  game.DoQuickLoad();

  EXPECT_FALSE(ConsoleSaid("no quick save"));
  // The save is in the same campaign and map as the running game, and both are still loaded again;
  // the tile checks below depend on that.
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"campaign", "map"}));
  EXPECT_EQ(location->CurrentLoc.Campaign, H("Alpha"));
  EXPECT_EQ(location->CurrentLoc.Map, H("Caves"));
  EXPECT_EQ(location->CurrentLoc.Room.x, 0);
  EXPECT_TRUE(Recorded(location, 0, 0, 3, 4));
  EXPECT_FALSE(Recorded(location, 0, 0, 5, 6));
  // The map was loaded afresh and the saved records replayed into it.
  const VorlikRoom* room = game.World.FindRoom(0, 0);
  ASSERT_NE(room, nullptr);
  // Cell 3,4 was broken before the save and stays empty. Cell 5,6 was broken after it and is whole
  // again, as is 3,5, which was never broken.
  EXPECT_EQ(room->Tiles[1][3][4].Kind, TK_Empty);
  EXPECT_EQ(room->Tiles[1][5][6].Kind, TK_Static);
  EXPECT_EQ(room->Tiles[1][3][5].Kind, TK_Static);
  EXPECT_EQ(game.GetFixedTimeSeed(), 1234u);
  ASSERT_NE(game.PlayerEntity, nullptr);
  EXPECT_EQ(SeedOf(game.PlayerEntity), 77u);
  coin = NEntityFactory::FindEntityByGUID(coinGUID);
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(PositionOf(coin).x, 100.0f);
  EXPECT_EQ(PositionOf(coin).y, 50.0f);
  EXPECT_NE(game.GetWorldLootEntity(), nullptr);
}

TEST_F(SaveGameTest, ALoadWithoutAUsableSaveKeepsTheRunningGame) {
  struct Case {
    const char* name;
    void (*prepare)(SaveGameTest&);
    const char* command;  // null: the quick-load control
  };
  // The second row saves under "slot1" and switches back, so "etc" itself has no quick save. The
  // third has a file in the right place whose content is overwritten. The last goes through the
  // console command but must fail with the same message.
  const Case kCases[] = {
      {"no quick save", [](SaveGameTest&) {}, nullptr},
      {"quick save of another profile",
       [](SaveGameTest& t) {
         t.game.ProfileName = H("slot1");
         t.game.DoQuickSave();
         t.game.ProfileName = H("etc");
       },
       nullptr},
      {"damaged quick save",
       [](SaveGameTest& t) {
         t.game.DoQuickSave();
         NSerialResource* saves = NSerialResource::GetInstance();
         const NString path = saves->GetNSDFilename(NPlayerProfile(H("etc")), NSavedGame(QuickSave()), false);
         std::ofstream(path.text, std::ios::binary | std::ios::trunc) << "not a save";
       },
       nullptr},
      {"no test save", [](SaveGameTest&) {}, "forcerebuild"},
  };
  game.RegisterConsoleCommands();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row has a fresh user folder, so a save made by one row cannot be found by the next.
    trov_test::TempUserFolder fresh;
    FixtureSteps steps(game);
    GoTo(0);
    c.prepare(*this);
    // Any save was made in room 0 and the game then moves to room 2. A load that went through
    // after all would show itself by the change of room.
    GoTo(2);
    // The pointers are compared later, so a player or session that was destroyed and rebuilt with
    // equal values would still fail the test.
    NEntity* player = game.PlayerEntity;
    NEntity* session = game.GetSessionEntity();
    ASSERT_NE(session, nullptr);
    // This record is in no save, so it survives only if the failed load leaves the world's records
    // alone.
    location->RecordDestructionForCurrentMap(2, 0, 1, 1);
    gConsole.clear();

    if (c.command)
      game.consoleCommand(c.command);
    else
      game.DoQuickLoad();

    EXPECT_TRUE(ConsoleSaid("no quick save"));
    EXPECT_EQ(location->CurrentLoc.Room.x, 2);
    EXPECT_TRUE(Recorded(location, 2, 0, 1, 1));
    EXPECT_EQ(game.PlayerEntity, player);
    EXPECT_EQ(game.GetSessionEntity(), session);
    EXPECT_NE(game.GetWorldLootEntity(), nullptr);
  }
}

// The package of a GUID in a data set of the profile's "defaultsave" on disk.
bool OnDisk(NHashedString profile, const char* set, unsigned int guid, NSerialDataPackage& out) {
  // The package is read from the file and not from the sets in memory, so a set that was made but
  // never written is not found.
  NSerialResource* saves = NSerialResource::GetInstance();
  return saves->SnoopAtDisk(out, guid, NPlayerProfile(profile), NSavedGame(H("defaultsave")), H(set));
}

TEST_F(SaveGameTest, ACheckpointSavesTheLiveSetUnderItsHintAndNamesItselfInTheWorldData) {
  struct Case {
    const char* hint;
    const char* set;
  };
  // The hint is put in lower case after "checkpoint_", and an empty hint gives "checkpoint_death".
  const Case kCases[] = {{"", "checkpoint_death"}, {"GameOver", "checkpoint_gameover"}, {"Boss", "checkpoint_boss"}};
  FixtureSteps steps(game);
  GoTo(0);
  NEntity* checkpoint = NEntityFactory::FindEntityByGUID(0x01);
  ASSERT_NE(checkpoint, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.set);
    game.GameDoCheckpoint(checkpoint->GetHandle(), NHandle(), NString(c.hint));
    // The checkpoint's name is in the saved world data but no longer in the live location, so it
    // is set for the save alone and cleared again before the call returns.
    EXPECT_TRUE(location->NextLoc.Checkpoint.IsNull());
    EXPECT_TRUE(NSerialResource::GetInstance()->dataSets.exists(H(c.set)));
    NSerialDataPackage world;
    ASSERT_TRUE(OnDisk(H("etc"), c.set, 0xBFFFFFFFu, world));
    const NString saved =
        world.node.GetChildByName(H("World")).GetChildByName(H("EZNode")).GetKeyValue(H("NextLoc.Checkpoint"));
    // The GUID is stored as eight hex digits, so 0x01 becomes "00000001". The null handle further
    // down is stored as "ffffffff".
    EXPECT_STREQ(saved.text, "00000001");
    NSerialDataPackage player;
    EXPECT_TRUE(OnDisk(H("etc"), c.set, kPlayerGUID, player));
  }
  // Every set made so far is in the file, with the live set.
  NSerialDataPackage world;
  // Two more sets were saved after this one, so a later checkpoint adds to the file and does not
  // replace what it holds.
  EXPECT_TRUE(OnDisk(H("etc"), "checkpoint_death", 0xBFFFFFFFu, world));
  NSerialResource* saves = NSerialResource::GetInstance();
  EXPECT_TRUE(saves->SnoopAtDisk(world, 0xBFFFFFFFu, NPlayerProfile(H("etc")), NSavedGame(H("defaultsave")),
                                 NHashedString()));
  // The running world was not touched.
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(0x01), checkpoint);
  // These two entries come from the first GoTo. Three checkpoints have added none, so saving one
  // does not load the campaign or the map again.
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"campaign", "map"}));

  // A checkpoint that resolves to nothing still saves, naming none.
  game.GameDoCheckpoint(NHandle(), NHandle(), NString("Gone"));
  ASSERT_TRUE(OnDisk(H("etc"), "checkpoint_gone", 0xBFFFFFFFu, world));
  EXPECT_STREQ(world.node.GetChildByName(H("World")).GetChildByName(H("EZNode")).GetKeyValue(H("NextLoc.Checkpoint")).text,
               "ffffffff");
}

TEST_F(SaveGameTest, ARepeatedHintKeepsOnlyTheLaterCopy) {
  FixtureSteps steps(game);
  GoTo(0);
  SeedComponent* state = game.PlayerEntity->GetComponent<SeedComponent>();
  // The seed tells the copies apart: 5 goes in under "Door" and 6 under "door". Both hints lead to
  // the set "checkpoint_door", so only 6 may be left, in memory as well as in the file.
  state->FixedTimeSeed = 5;
  game.GameDoCheckpoint(NHandle(), NHandle(), NString("Door"));
  state->FixedTimeSeed = 6;
  game.GameDoCheckpoint(NHandle(), NHandle(), NString("door"));
  for (bool fromDisk : {false, true}) {
    SCOPED_TRACE(fromDisk ? "on disk" : "in memory");
    NSerialDataPackage package;
    if (fromDisk)
      ASSERT_TRUE(OnDisk(H("etc"), "checkpoint_door", kPlayerGUID, package));
    else
      package = NSerialResource::GetInstance()->GetSerialData(kPlayerGUID, nullptr, H("checkpoint_door"));
    // The package is loaded into a component that belongs to no entity, so the live player, whose
    // seed is also 6, cannot influence the result.
    SeedComponent read;
    read.LoadFromSerialData(package);
    EXPECT_EQ(read.FixedTimeSeed, 6u);
  }
}

TEST_F(SaveGameTest, BothSavesAnswersFromTheFileOnDisk) {
  struct Case {
    const char* name;
    std::vector<const char*> hints;  // checkpoints made, in order
    bool both;
    const char* death;     // the outputs after the call; "kept" when left as passed
    const char* gameOver;
  };
  // Each name is written as soon as its own set is found, even when the answer is false. A caller
  // therefore has to go by the return value or give the names a known value first.
  const Case kCases[] = {
      {"no defaultsave", {}, false, "kept", "kept"},
      {"death only", {""}, false, "checkpoint_death", "kept"},
      {"game over only", {"GameOver"}, false, "kept", "checkpoint_gameover"},
      {"both", {"", "GameOver"}, true, "checkpoint_death", "checkpoint_gameover"},
      {"other hints only", {"Boss"}, false, "kept", "kept"},
  };
  FixtureSteps steps(game);
  GoTo(0);
  int profile = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row gets a profile of its own, "bothsaves0", "bothsaves1" and so on, because all rows
    // share one user folder and would otherwise find each other's files.
    game.ProfileName = H(("bothsaves" + std::to_string(profile++)).c_str());
    // Without this, the sets of the previous row would still be in memory and would be written
    // into this profile's file by its first checkpoint.
    NSerialResource::GetInstance()->ClearMemory();
    for (const char* hint : c.hints) game.GameDoCheckpoint(NHandle(), NHandle(), NString(hint));
    NHashedString gameOver = H("kept"), death = H("kept");
    // The game-over name is passed before the death name; both have the same type, so swapping
    // them would compile.
    EXPECT_EQ(VorlikGame::GetBothSaves(NPlayerProfile(game.ProfileName), gameOver, death), c.both);
    EXPECT_EQ(death, H(c.death));
    EXPECT_EQ(gameOver, H(c.gameOver));
  }
  // Sets only in memory do not count.
  game.ProfileName = H("memoryonly");
  // The live set is copied under both names but no save follows, so the profile has them in memory
  // and has no file.
  NSerialResource::GetInstance()->CopyLiveDataSet(NHashedString(), H("checkpoint_death"));
  NSerialResource::GetInstance()->CopyLiveDataSet(NHashedString(), H("checkpoint_gameover"));
  NHashedString gameOver, death;
  EXPECT_FALSE(VorlikGame::GetBothSaves(NPlayerProfile(game.ProfileName), gameOver, death));
}

TEST_F(SaveGameTest, TheWorldEntityIsSavedAfterEveryOtherEntity) {
  WorldEntity world;
  DynWorldEntity animated;
  NEntity player;
  // The comparison takes pointers to entity pointers, as a sort over an array of pointers would
  // pass them, so each entity needs a pointer variable with an address.
  NEntity* const w = &world;
  NEntity* const a = &animated;
  NEntity* const p = &player;
  NEntity* const none = nullptr;
  struct Case {
    NEntity* const* a;
    NEntity* const* b;
    int expected;
  };
  // A result of 1 puts the first entity later, -1 puts it earlier. The animated entity ties with
  // the player and so is not treated as the world. A null gives 0, whether it is the entity
  // pointer or the argument itself.
  const Case kCases[] = {
      {&w, &w, 0},  {&w, &p, 1},  {&p, &w, -1},    {&w, &a, 1},     {&a, &w, -1},
      {&a, &p, 0},  {&p, &a, 0},  {&w, &none, 0},  {&none, &w, 0},  {nullptr, &w, 0},
  };
  int row = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(row++);
    EXPECT_EQ(game.GameCompareEntitiesForSaveOrder(c.a, c.b), c.expected);
  }
}

TEST_F(SaveGameTest, TheTestSaveCommandsSaveLoadDeleteAndRebuild) {
  FixtureSteps steps(game);
  game.RegisterConsoleCommands();
  NSerialResource* saves = NSerialResource::GetInstance();
  const NPlayerProfile etc(H("etc"));
  const NHashedString test("CC_Test_Save");
  GoTo(0);
  game.PlayerEntity->GetComponent<SeedComponent>()->FixedTimeSeed = 11;
  game.consoleCommand("forcesave");
  ASSERT_TRUE(saves->HasSavedGame(etc, test));

  // "forceload" changes only memory: the player keeps its live value until
  // it is next built.
  game.PlayerEntity->GetComponent<SeedComponent>()->FixedTimeSeed = 12;
  // This puts the 12 into the live set in memory. Without it, finding 11 after "forceload" would
  // not show that the command had replaced anything.
  NEntityFactory::ForceSaveAllEntities();
  game.consoleCommand("forceload");
  SeedComponent read;
  read.LoadFromSerialData(saves->GetSerialData(kPlayerGUID, nullptr));
  EXPECT_EQ(read.FixedTimeSeed, 11u);
  EXPECT_EQ(SeedOf(game.PlayerEntity), 12u);

  // "forcerebuild" is the quick load of the test save.
  GoTo(2);
  game.consoleCommand("forcerebuild");
  EXPECT_FALSE(ConsoleSaid("no quick save"));
  EXPECT_EQ(location->CurrentLoc.Room.x, 0);
  // Here the player is built anew from the loaded data, so the live component finally shows the
  // saved 11.
  EXPECT_EQ(SeedOf(game.PlayerEntity), 11u);

  game.consoleCommand("nukesave");
  const NString file = saves->GetNSDFilename(etc, NSavedGame(test), false);
  // A file that cannot be opened stands for a file that is gone: the stream is not good when
  // nothing exists at the path.
  EXPECT_FALSE(std::ifstream(file.text).good());

  // On a profile that never had one: the entry is made, nothing deleted.
  game.ProfileName = H("fresh");
  game.consoleCommand("nukesave");
  // Looking a profile up with parentheses gives a pointer that is null when there is no entry, so
  // the check does not create the entry it is looking for.
  EXPECT_TRUE(saves->profiles(NPlayerProfile(H("fresh"))) != nullptr);
  EXPECT_FALSE(std::ifstream(saves->GetNSDFilename(NPlayerProfile(H("fresh")), NSavedGame(test), false).text).good());
}

TEST_F(SaveGameTest, TheResetTextNamesTheLastSaveAtACheckpoint) {
  // The string table is read from this folder. The same path, slash included, is removed at the
  // end so that later tests do not search it.
  NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  NLocMgr* loc = NLocMgr::GetInstance();
  loc->AddStringFile("VorlikMenus.txt");
  loc->SetDefaultPath("", false);
  // "Last saved %1 %2" with "%2" the checkpoint's own text.
  EXPECT_STREQ(game.GetAdditionalDataForReset().text, "Last saved some time ago at a checkpoint");
  // The texts loaded here go with the instance, so later tests start without them.
  NLocMgr::DestroyInstance();
  NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
}

}  // namespace
