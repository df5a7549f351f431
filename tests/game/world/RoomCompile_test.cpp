// Room compile: the area, settings and camera bounds a scroll region gives,
// the pending entities of the area with and without deferred spawns, the
// two factory hooks keeping entities in the current room's frame, and a
// scripted run from room to room and through a real saved-game file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/NCore.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/RoomCompile.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldSmallComponents.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldMesh.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/player/PlayerWorldInterface.h"
#include "tests/game/GameChains.h"
#include "tests/game/world/CampaignTestSupport.h"
#include "tests/game/world/WorldMeshTestSupport.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/support/TestPaths.h"

using campaign_test::DefinitionFolder;
using campaign_test::H;
using entity_test::Node;
using world_draw_test::EmptyRoom;

namespace {

// Wraps the given nodes in a Metadata node, the place a region's settings are read from. With the
// defaults a region gives nothing but its area: hasColor is false, so the colour beside it must
// not reach the result.
ScrollRegion MakeRegion(RECT rect, std::initializer_list<NDefFileNode> metadata = {}, bool hasColor = false,
                        NColor8 color = NColor8{0, 0, 0, 255}) {
  ScrollRegion region;
  region.Rect = rect;
  region.Metadata = Node("Metadata", {}, metadata);
  region.HasColor = hasColor;
  region.Color = color;
  return region;
}

bool SameColor(NColor8 a, NColor8 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// ComputeRoomArea is tried by itself, with a bare world and a room and no world entity. A region's
// rectangle leaves out its right and bottom edges, so room (2, 0) lies outside the region {0, 0,
// 2, 2} and falls back to an area of one room.
TEST(RoomArea, RegionsGiveTheAreaTheirSettingsAndTheCameraBounds) {
  const NColor8 kDefault{1, 2, 3, 255}, kRed{200, 0, 0, 255}, kBlue{0, 0, 200, 255};
  struct Case {
    const char* name;
    std::vector<ScrollRegion> regions;
    POINT room;
    RECT area;
    // Pixels measured from the current room's top-left corner, a room being 256 by 208. For the
    // area {1, 0, 4, 2} seen from room (2, 0): left (1 - 2) * 256 = -256, right (4 - 2) * 256 =
    // 512, top 0, bottom 2 * 208 = 416.
    float bounds[4];  // top, bottom, left, right
    NColor8 color;
    const char* music;
    bool underwater, toxic;
  };
  // In the overlapping case room (2, 1) lies in both regions. The second gives the area and the
  // colour, but its BGMusic has no Name and it says nothing of water, so "First" and underwater
  // stay as the first region set them.
  const Case kCases[] = {
      {"no region", {}, POINT(5, 7), RECT{5, 7, 6, 8}, {0, 208, 0, 256}, kDefault, "Theme", false, false},
      {"region elsewhere", {MakeRegion(RECT{0, 0, 2, 2}, {Node("Underwater")})}, POINT(2, 0), RECT{2, 0, 3, 1},
       {0, 208, 0, 256}, kDefault, "Theme", false, false},
      {"3 x 2 region, one column in",
       {MakeRegion(RECT{1, 0, 4, 2}, {Node("BGMusic", {{"Name", "Deep"}})}, true, kRed)}, POINT(2, 0),
       RECT{1, 0, 4, 2}, {0, 416, -256, 512}, kRed, "Deep", false, false},
      {"bottom-right room of the region", {MakeRegion(RECT{1, 0, 4, 2})}, POINT(3, 1), RECT{1, 0, 4, 2},
       {-208, 208, -512, 256}, kDefault, "Theme", false, false},
      {"overlapping: the later gives the area, settings in list order",
       {MakeRegion(RECT{0, 0, 4, 4}, {Node("BGMusic", {{"Name", "First"}}), Node("Underwater")}, true, kRed),
        MakeRegion(RECT{1, 1, 3, 2}, {Node("BGMusic")}, true, kBlue)},
       POINT(2, 1), RECT{1, 1, 3, 2}, {0, 208, -256, 256}, kBlue, "First", true, false},
      {"toxic in any case", {MakeRegion(RECT{0, 0, 1, 1}, {Node("Underwater", {{"Toxic", "TrUe"}})})}, POINT(0, 0),
       RECT{0, 0, 1, 1}, {0, 208, 0, 256}, kDefault, "Theme", true, true},
      {"toxic other text", {MakeRegion(RECT{0, 0, 1, 1}, {Node("Underwater", {{"Toxic", "yes"}})})}, POINT(0, 0),
       RECT{0, 0, 1, 1}, {0, 208, 0, 256}, kDefault, "Theme", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so no region is left over from the one before. The map's defaults
    // are set to values no region uses, which tells a fallback from a region's own setting.
    VorlikWorld world;
    world.ClearColor = kDefault;
    world.DefaultBGMusic = "Theme";
    for (const ScrollRegion& region : c.regions) world.ScrollRegions.push(region);
    const RoomAreaSettings got = ComputeRoomArea(world, c.room);
    EXPECT_EQ(got.Area.left, c.area.left);
    EXPECT_EQ(got.Area.top, c.area.top);
    EXPECT_EQ(got.Area.right, c.area.right);
    EXPECT_EQ(got.Area.bottom, c.area.bottom);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.CameraBounds[i], c.bounds[i]) << i;
    EXPECT_TRUE(SameColor(got.Color, c.color));
    EXPECT_STREQ(got.Music.text, c.music);
    EXPECT_EQ(got.Underwater, c.underwater);
    EXPECT_EQ(got.Toxic, c.toxic);
  }
}

// Water settings add to the map's defaults and do not replace them: the region here says Toxic is
// false, yet the default of true still stands in the result.
TEST(RoomArea, NoRegionTurnsTheMapsWaterOff) {
  VorlikWorld world;
  world.DefaultUnderwater = true;
  world.DefaultToxic = true;
  world.ScrollRegions.push(MakeRegion(RECT{0, 0, 2, 1}, {Node("Underwater", {{"Toxic", "false"}})}));
  const RoomAreaSettings got = ComputeRoomArea(world, POINT(1, 0));
  EXPECT_TRUE(got.Underwater);
  EXPECT_TRUE(got.Toxic);
}

// ---------------------------------------------------------------------------
// The game's compile, with the world entity built from its definition and
// the pending entities either recorded or built through the factory.

struct Built {
  std::string definition;
  unsigned int guid;
  bool parented;
};
// The log RecordBuild writes to, in build order. The build hook is a plain function pointer that
// can carry no state, so the log has to be global; SetUp empties it, and a test clears it again
// before a second round.
std::vector<Built> gBuilt;

// Stands in for the factory: it notes what was asked for and returns null, so no entity comes to
// life and no definition file is needed. A null definition string is logged as empty, since a
// std::string can't be made from a null pointer.
NEntity* RecordBuild(NHashedString definition, NHandle parent, unsigned int guid) {
  gBuilt.push_back({definition.getString() ? definition.getString() : "", guid, !parent.IsNull()});
  return nullptr;
}

// Selecting a campaign and loading a map without the data folder: the
// campaign gives its prefix, the map is the fixture's.
class FixtureSteps : public WorldCommitSteps {
 public:
  // Puts itself in as the current steps while it lives. previous_ is read from Instance before the
  // body changes it, and the destructor puts it back, so a test's local object stops being used
  // before the fixture's game goes away.
  explicit FixtureSteps(VorlikGame& game, void (*fill)(VorlikWorld&)) : game_(game), fill_(fill), previous_(Instance) {
    SetInstance(this);
  }
  ~FixtureSteps() override { SetInstance(previous_); }
  FixtureSteps(const FixtureSteps&) = delete;
  FixtureSteps& operator=(const FixtureSteps&) = delete;

  void SelectCampaign(NString const& campaign) override {
    // "Alpha" becomes "Alpha_", the start of instance definition names such as
    // Alpha_EntInst_00000001.ndd. The home rooms are dropped along with it, as a GUID may mean
    // another entity in another campaign.
    game_.CampaignPrefix = campaign + "_";
    game_.GUIDRooms.clear();
    calls.push_back("campaign");
  }
  void LoadMap(NString const&) override {
    // The map's name is ignored and the fill builds the world. Rooms and regions are emptied first
    // because the fills push onto them: a second load would otherwise leave the region in the list
    // twice.
    game_.World.ClearMapData();
    game_.World.Rooms.clear();
    game_.World.ScrollRegions.clear();
    fill_(game_.World);
    calls.push_back("map");
  }
  // Answers what the test has set. The saved-game run turns it on and then reads from placedAt
  // where the player was put.
  bool HasPlayerBase() override { return playerBase; }
  void PlacePlayerAt(NHandle checkpoint) override { placedAt.push_back(checkpoint); }

  std::vector<std::string> calls;
  std::vector<NHandle> placedAt;
  bool playerBase = false;

 private:
  VorlikGame& game_;
  void (*fill_)(VorlikWorld&);
  WorldCommitSteps* previous_;
};

// The smallest definition that can be placed: x and y are in the frame of the entity's home room.
// The guid is text, either hex digits or "assign", for which the factory hands out a dynamic GUID.
NDefFileNode Positioned(const char* guid, float x, float y, std::initializer_list<NDefFileNode> more = {}) {
  NDefFileNode root = Node("Root", {}, {Node("GUID", {{"GUID", guid}}), entity_test::Spatial(x, y)});
  for (const NDefFileNode& child : more) root.AddChild(child);
  return root;
}

class RoomCompileGame : public ::testing::Test {
 protected:
  // The order matters: creation chains, physics services and the world's classes and components
  // must be registered, and the game made the current core, before the world entity is built from
  // its definition. The global hooks are remembered first so TearDown can put them back.
  void SetUp() override {
    game_test::InstallCreationChains();
    NPhysicsServices::Install();
    WorldEntity::RegisterClasses();
    WorldComponents::Register();
    previous = NCore::Instance;
    NCore::Instance = &game;
    previousRenewal = WorldEntity::RenewTileCollision;
    WorldEntity::RenewTileCollision = nullptr;
    previousBuild = VorlikGame::BuildPendingEntity;
    // Saved entity data lives in a singleton that outlasts a test; left in place, it could be
    // applied to entities of the same GUID built by the next one.
    NSerialResource::GetInstance()->ClearMemory();
    gBuilt.clear();
    // The World and DynEntRec nodes give the entity the two components fetched into location and
    // records below. Its GUID is the one a later test uses to give the world entity a home room.
    defs.Write("World.ndd", Node("Root", {}, {Node("GUID", {{"GUID", "BFFFFFFF"}}), Node("World"), Node("DynEntRec")}));
    game.StaticWorldEntity = NEntityFactory::BuildEntity<WorldEntity>(H("World.ndd"));
    ASSERT_NE(game.StaticWorldEntity, nullptr);
    location = game.GetWorldComponent();
    records = game.GetDynEntRecComponent();
    ASSERT_NE(location, nullptr);
    ASSERT_NE(records, nullptr);
  }
  // Entities go first, while the hooks, the core and the registered classes they were built with
  // are still there. The serial memory is cleared after that, because destroying an entity can
  // itself write saved data.
  void TearDown() override {
    game.ClearDynamicEntities(false);
    if (game.StaticWorldEntity) NEntityFactory::DestroyEntity(game.StaticWorldEntity);
    game.StaticWorldEntity = nullptr;
    VorlikGame::BuildPendingEntity = previousBuild;
    WorldEntity::RenewTileCollision = previousRenewal;
    NSerialResource::GetInstance()->ClearMemory();
    NCore::Instance = previous;
    WorldComponents::Withdraw();
    WorldEntity::WithdrawClasses();
  }

  NCore* previous = nullptr;
  void (*previousRenewal)(WorldEntity*) = nullptr;
  NEntity* (*previousBuild)(NHashedString, NHandle, unsigned int) = nullptr;
  // Held by value, so each test starts with a new game. NCore::Instance points at it during the
  // test and must be set back before the fixture is destroyed.
  VorlikGame game;
  DefinitionFolder defs;
  WorldComponent* location = nullptr;
  DynEntRecComponent* records = nullptr;
};

// The fixture map: rooms (0..2, 0..1) form a 3 x 2 region and (5, 0) stands
// alone; room (x, y) holds the instance GUID 0x10 * x + y + 1.
void FillRegionMap(VorlikWorld& world) {
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) EmptyRoom(world, x, y).EntityInstances.push(EntityInstance{uint32_t(0x10 * x + y + 1)});
  EmptyRoom(world, 5, 0).EntityInstances.push(EntityInstance{0x51});
  // The right edge is left out, so the region covers columns 0 to 2. Room (5, 0) lies beyond it
  // and compiles as an area of its own.
  world.ScrollRegions.push(MakeRegion(RECT{0, 0, 3, 2}));
}

TEST_F(RoomCompileGame, TheRegionsRoomsAreGatheredInColumnOrderWithTheirHomes) {
  VorlikGame::BuildPendingEntity = &RecordBuild;
  FixtureSteps steps(game, &FillRegionMap);
  // A dynamic entity recorded for (2, 1), a room of the area that is not the one entered: the
  // compile has to gather records from the whole region.
  records->AddDynEntRecordForRoom(H("Alpha"), H("Caves"), POINT(2, 1), DynEntRecord{H("Coin.ndd"), 0xC0000007u, false});
  location->NextLoc.Campaign = H("Alpha");
  location->NextLoc.Map = H("Caves");
  location->NextLoc.Room = POINT(1, 0);
  // A leftover handle, put there to show below that the compile empties this list.
  game.DebugStartHandles.push(NHandle(5));
  ASSERT_TRUE(location->CommitPending(NString("Test"), LoadFlags(0)));

  // Columns are the outer loop and rows the inner: (0, 0), (0, 1), (1, 0) and so on, giving 01,
  // 02, 11, 12, 21, 22. The dynamic record follows after all the instances.
  const std::vector<std::string> kExpected = {"Alpha_EntInst_00000001.ndd", "Alpha_EntInst_00000002.ndd",
                                              "Alpha_EntInst_00000011.ndd", "Alpha_EntInst_00000012.ndd",
                                              "Alpha_EntInst_00000021.ndd", "Alpha_EntInst_00000022.ndd",
                                              "Coin.ndd"};
  ASSERT_EQ(gBuilt.size(), kExpected.size());
  for (size_t i = 0; i < kExpected.size(); ++i) {
    EXPECT_EQ(gBuilt[i].definition, kExpected[i]);
    // Instances are built without a GUID being passed in; the dynamic record, last in the list,
    // passes its recorded one so that the entity keeps its identity.
    EXPECT_EQ(gBuilt[i].guid, i + 1 < kExpected.size() ? NEntityFactory::kNoGUID : 0xC0000007u);
    EXPECT_FALSE(gBuilt[i].parented);  // no player
  }
  // Homes are on record even though RecordBuild made no entity, so they come from the gathering
  // and not from the build. The lone room's 0x51 is absent, being outside the area.
  EXPECT_TRUE(game.GUIDRooms[0x22u] == POINT(2, 1));
  EXPECT_TRUE(game.GUIDRooms[0xC0000007u] == POINT(2, 1));
  EXPECT_FALSE(game.GUIDRooms.exists(0x51u));
  EXPECT_TRUE(game.PendingEntityInstances.empty());
  EXPECT_TRUE(game.PendingDynEntRecords.empty());
  EXPECT_TRUE(game.DebugStartHandles.empty());
  // Seen from room (1, 0) in the region {0, 0, 3, 2}: left (0 - 1) * 256 = -256, right (3 - 1) *
  // 256 = 512, bottom 2 * 208 = 416.
  const float kBounds[4] = {0, 416, -256, 512};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game.World.CameraBounds[i], kBounds[i]);
  EXPECT_EQ(game.World.ActiveRegion.right, 3);

  EXPECT_EQ(ActorWorldInterface::CameraBounds(false).Left, -256.0f);
  EXPECT_EQ(ActorWorldInterface::CameraBounds(false).Bottom, 416.0f);
  EXPECT_EQ(PlayerWorldInterface::Instance->GetWorldEntity(), game.StaticWorldEntity);

  // The player crosses into the lone room: committed with spawns deferred,
  // the unnamed instance waits for the crossing's end; the previous bounds
  // are kept.
  gBuilt.clear();
  PlayerWorldInterface::Instance->CommitRoom(POINT(5, 0));
  EXPECT_TRUE(location->CurrentLoc.Room == POINT(5, 0));
  EXPECT_TRUE(WorldMesh::CurrentRoom() == POINT(5, 0));
  EXPECT_TRUE(gBuilt.empty());
  // With false nothing is held back, so the waiting instance is built now.
  game.CreatePendingEntities(false);
  ASSERT_EQ(gBuilt.size(), 1u);
  EXPECT_EQ(gBuilt[0].definition, "Alpha_EntInst_00000051.ndd");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game.World.PrevCameraBounds[i], kBounds[i]);
  EXPECT_EQ(game.World.CameraBounds[2], 0.0f);
}

// The region map with a tune of the region's own and the map's default.
void FillMusicMap(VorlikWorld& world) {
  FillRegionMap(world);
  // Relies on FillRegionMap having pushed its region first; the index is not valid before that.
  world.ScrollRegions[0].Metadata = Node("Metadata", {}, {Node("BGMusic", {{"Name", "Deep"}})});
  world.DefaultBGMusic = NString("Theme");
}

TEST_F(RoomCompileGame, EachCompileHandsThePlayerTheTuneOfItsArea) {
  VorlikGame::BuildPendingEntity = &RecordBuild;
  FixtureSteps steps(game, &FillMusicMap);
  NEntity player;
  BGMusicComponent* music = player.AddComponent<BGMusicComponent>();
  game.PlayerEntity = &player;
  location->NextLoc.Campaign = H("Alpha");
  location->NextLoc.Map = H("Caves");
  location->NextLoc.Room = POINT(1, 0);
  ASSERT_TRUE(location->CommitPending(NString("Test"), LoadFlags(0)));
  EXPECT_EQ(std::string(music->BGMusic.text), "Deep");
  // Campaign and Map still stand in NextLoc from the first commit, so the room is all that
  // changes. Room (5, 0) lies in no region and gets the map's default tune.
  location->NextLoc.Room = POINT(5, 0);
  ASSERT_TRUE(location->CommitPending(NString("Test"), LoadFlags(0)));
  EXPECT_EQ(std::string(music->BGMusic.text), "Theme");
  // The player is a local of this test, so the game must let go of it before the body ends and
  // TearDown runs.
  game.PlayerEntity = nullptr;
}

// Entities with a name or a tag can be looked up by others, and these are built at once when
// spawns are deferred. Of the instances, 1 has a tag and 3 a name; 2 has neither and 4 has no
// definition at all.
TEST_F(RoomCompileGame, DeferredSpawnsBuildOnlyNamedOrTaggedDefinitionsFirst) {
  VorlikGame::BuildPendingEntity = &RecordBuild;
  game.CampaignPrefix = "Alpha_";
  defs.Write("Alpha_EntInst_00000001.ndd", Node("Root", {}, {Node("Tag", {{"Name", "Door"}})}));
  defs.Write("Alpha_EntInst_00000002.ndd", Node("Root", {}, {Node("Spatial")}));
  defs.Write("Alpha_EntInst_00000003.ndd", Node("Root", {}, {Node("Name", {{"Name", "Boss"}})}));
  defs.Write("Named.ndd", Node("Root", {}, {Node("Name", {{"Name", "Pet"}})}));
  for (uint32_t guid : {1u, 2u, 3u, 4u}) game.PendingEntityInstances.push(EntityInstance{guid});  // 4 has no file
  game.PendingDynEntRecords.push(DynEntRecord{H("Plain.ndd"), 0xC0000001u, false});
  game.PendingDynEntRecords.push(DynEntRecord{H("Named.ndd"), 0xC0000002u, true});

  game.CreatePendingEntities(true);
  ASSERT_EQ(gBuilt.size(), 3u);
  EXPECT_EQ(gBuilt[0].definition, "Alpha_EntInst_00000001.ndd");
  EXPECT_EQ(gBuilt[1].definition, "Alpha_EntInst_00000003.ndd");
  EXPECT_EQ(gBuilt[2].definition, "Named.ndd");
  // What was held back keeps its order in the queues. Instance 4 is among it: a missing definition
  // counts as unnamed and is not dropped.
  ASSERT_EQ(game.PendingEntityInstances.size(), 2u);
  EXPECT_EQ(game.PendingEntityInstances[0].GUID, 2u);
  EXPECT_EQ(game.PendingEntityInstances[1].GUID, 4u);
  ASSERT_EQ(game.PendingDynEntRecords.size(), 1u);
  EXPECT_EQ(game.PendingDynEntRecords[0].GUID, 0xC0000001u);

  gBuilt.clear();
  // The second call takes what remains, instances before dynamic records, and leaves both queues
  // empty.
  game.CreatePendingEntities(false);
  ASSERT_EQ(gBuilt.size(), 3u);
  EXPECT_EQ(gBuilt[0].definition, "Alpha_EntInst_00000002.ndd");
  EXPECT_EQ(gBuilt[1].definition, "Alpha_EntInst_00000004.ndd");
  EXPECT_EQ(gBuilt[2].guid, 0xC0000001u);
  EXPECT_TRUE(game.PendingEntityInstances.empty());
  EXPECT_TRUE(game.PendingDynEntRecords.empty());
}

TEST_F(RoomCompileGame, CampaignIdsTooLongForAnInstanceNameAreRefused) {
  struct Case {
    size_t length;
    bool accepted;
  };
  // "<ID>_EntInst_xxxxxxxx.ndd" is the ID and 21 characters.
  const Case kCases[] = {{1, true}, {234, true}, {235, false}, {300, false}};
  // An ID of 234 gives a name of 234 + 21 = 255 characters, the longest accepted; 235 gives 256
  // and is refused.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    const std::string id(c.length, 'c');
    EXPECT_EQ(game.SetContentPrefixes(NString("Kernel"), NString(id.c_str())), c.accepted);
    // The game is shared by all the cases, so the prefix of the accepted 234 is still set when 235
    // is tried. A refusal must therefore empty the prefix and not just leave it alone.
    EXPECT_EQ(std::string(game.CampaignPrefix.text), c.accepted ? id + "_" : "");
  }
}

NVec3 PositionOf(NEntity* entity) { return entity->GetComponent<NSpatialComponent>()->Game_Curr.Position; }

void FillThreeRooms(VorlikWorld& world) {
  std::ifstream file(trov_test::SourcePath(TROV_LOCATION_FIXTURES) + "ThreeRooms.map.txt");
  std::stringstream source;
  source << file.rdbuf();
  const world_test::Bytes bytes = world_test::Compiled(source.str());
  // A failed ASSERT returns from this function alone; the failure is recorded, but the calling
  // test goes on with the map unfilled.
  ASSERT_TRUE(world.OpenMapFromMemory(bytes.data(), bytes.size(), "ThreeRooms.map"));
}

TEST_F(RoomCompileGame, TheFixtureMapsRegionBuildsItsRoomsEntitiesInTheCurrentRoomsFrame) {
  FixtureSteps steps(game, &FillThreeRooms);
  // All four stand at (16, 16) in their home rooms, so any difference in their positions
  // afterwards comes from the room offset alone.
  for (const char* guid : {"00000010", "00000020", "00000021", "00000030"})
    defs.Write(("VS_EntInst_" + std::string(guid) + ".ndd").c_str(), Positioned(guid, 16, 16));
  location->NextLoc.Campaign = H("VS");
  location->NextLoc.Map = H("ThreeRooms");
  location->NextLoc.Room = POINT(1, 0);
  ASSERT_TRUE(location->CommitPending(NString("Test"), LoadFlags(0)));

  const float kBounds[4] = {0, 416, -256, 512};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game.World.CameraBounds[i], kBounds[i]) << i;
  EXPECT_EQ(game.World.ActiveRegion.left, 0);
  EXPECT_EQ(game.World.ActiveRegion.bottom, 2);
  struct Case {
    uint32_t guid;
    float x, y;
  };
  // The offset is home room minus current room, times 256 across and 208 down. From room (1, 0),
  // home (0, 0) gives 16 - 256 and home (2, 1) gives 16 + 256 and 16 + 208; 0x20 and 0x21 are at
  // home in the current room and do not move.
  const Case kCases[] = {{0x10, 16 - 256, 16}, {0x20, 16, 16}, {0x21, 16, 16}, {0x30, 16 + 256, 16 + 208}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.guid);
    NEntity* entity = NEntityFactory::FindEntityByGUID(c.guid);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(PositionOf(entity).x, c.x);
    EXPECT_EQ(PositionOf(entity).y, c.y);
  }
  EXPECT_EQ(game.dynamicEntities.size(), 4u);

  // Into the region's bottom-right room: every entity is rebuilt from its
  // home room, now one room further away.
  location->NextLoc.Room = POINT(2, 1);
  ASSERT_TRUE(location->CommitPending(NString("Test"), LoadFlags(0)));
  // Home (0, 0) seen from (2, 1) is two columns left and one row up, hence -512 and -208. The
  // entities are looked up by GUID again, as pointers from before the commit would be stale.
  EXPECT_EQ(PositionOf(NEntityFactory::FindEntityByGUID(0x10)).x, 16.0f - 512.0f);
  EXPECT_EQ(PositionOf(NEntityFactory::FindEntityByGUID(0x10)).y, 16.0f - 208.0f);
  EXPECT_EQ(PositionOf(NEntityFactory::FindEntityByGUID(0x30)).x, 16.0f);
  EXPECT_EQ(game.World.CameraBounds[2], -512.0f);
}

TEST_F(RoomCompileGame, EntitiesStandInTheCurrentRoomsFrameAndAreSavedInTheirHomeRooms) {
  defs.Write("Alpha_EntInst_00000002.ndd", Positioned("00000002", 10, 20));
  defs.Write("Coin.ndd", Positioned("assign", 0, 0));
  // CurrentLoc is set directly, since no compile runs here and the creation hooks work from the
  // current room.
  location->CurrentLoc.Campaign = H("Alpha");
  location->CurrentLoc.Map = H("Caves");
  location->CurrentLoc.Room = POINT(1, 1);
  game.CampaignPrefix = "Alpha_";
  // This must be on record before the build, because the shift into the current room's frame
  // happens while the entity is being built.
  game.GUIDRooms[2u] = POINT(0, 0);  // home room one left and one up

  NEntity* authored = NEntityFactory::BuildEntity<NEntity>(H("Alpha_EntInst_00000002.ndd"));
  ASSERT_NE(authored, nullptr);
  EXPECT_EQ(PositionOf(authored).x, 10.0f - 256.0f);
  EXPECT_EQ(PositionOf(authored).y, 20.0f - 208.0f);
  // The world entity carries the world component and is never moved, even
  // with a home room on record.
  NSpatialComponent* worldSpatial = game.StaticWorldEntity->AddComponent<NSpatialComponent>();
  worldSpatial->Game_Curr.Position = NVec3(5, 5, 0);
  game.GUIDRooms[0xBFFFFFFFu] = POINT(0, 0);
  game.GamePostBuildEntity(game.StaticWorldEntity);
  EXPECT_EQ(worldSpatial->Game_Curr.Position.x, 5.0f);
  EXPECT_EQ(worldSpatial->Game_Curr.Position.y, 5.0f);

  // A whole-world save writes the home frame and leaves the live position.
  NEntityFactory::ForceSaveAllEntities();
  EXPECT_EQ(PositionOf(authored).x, 10.0f - 256.0f);
  // A loose component, attached to no entity, used to read back what was saved. The same one is
  // loaded again for the coin below.
  NSpatialComponent saved;
  saved.LoadFromSerialData(NSerialResource::GetInstance()->GetSerialData(2u, nullptr));
  EXPECT_EQ(saved.Game_Curr.Position.x, 10.0f);
  EXPECT_EQ(saved.Game_Curr.Position.y, 20.0f);

  // A dynamic entity destroyed in the neighbouring room of the area is
  // recorded in the current room and keeps its position there.
  NEntity* coin = NEntityFactory::BuildEntity<NEntity>(H("Coin.ndd"));
  ASSERT_NE(coin, nullptr);
  const unsigned int coinGUID = NGUIDComponent::GetGUIDOf(coin);
  ASSERT_TRUE(IsDynamicGUID(coinGUID));
  coin->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(-40, 30, 0);
  // Were this home used as it is for the authored entity, -40 would be saved as -40 + 256 = 216.
  // The checks below want -40, and want the coin gathered for room (1, 1).
  game.GUIDRooms[coinGUID] = POINT(0, 1);
  NEntityFactory::DestroyEntity(coin);
  EXPECT_FALSE(game.GUIDRooms.exists(coinGUID));
  NUtilVector<DynEntRecord> gathered;
  NUtilMap<POINT, unsigned int> homes;
  records->GatherDynamicEntitiesForSpawning(H("Alpha"), H("Caves"), POINT(1, 1), homes, gathered);
  ASSERT_EQ(gathered.size(), 1u);
  EXPECT_EQ(gathered[0].DefFile, H("Coin.ndd"));
  EXPECT_FALSE(gathered[0].SaveOnly);
  saved.LoadFromSerialData(NSerialResource::GetInstance()->GetSerialData(coinGUID, nullptr));
  EXPECT_EQ(saved.Game_Curr.Position.x, -40.0f);

  // Built by the test and not handed to AddDynamicEntity, so the test destroys it itself.
  NEntityFactory::DestroyEntity(authored);
}

// The scripted run's map: rooms A (0, 0) and B (1, 0), apart, and a third
// room (2, 0); A holds the checkpoint instance 0x01.
void FillRunMap(VorlikWorld& world) {
  EmptyRoom(world, 0, 0).EntityInstances.push(EntityInstance{0x01});
  // A tile for a destruction record to clear.
  world.Rooms[0][0].Tiles[1][3][4] = VorlikTile{1, 0, TK_Static, 0, 7};
  EmptyRoom(world, 1, 0);
  EmptyRoom(world, 2, 0);
}

TEST_F(RoomCompileGame, ARunFromRoomToRoomAndThroughASavedGameRestoresTheWorld) {
  FixtureSteps steps(game, &FillRunMap);
  steps.playerBase = true;
  defs.Write("Alpha_EntInst_00000001.ndd", Positioned("00000001", 16, 32));
  defs.Write("Coin.ndd", Positioned("assign", 0, 0));
  location->NextLoc.Campaign = H("Alpha");
  location->NextLoc.Map = H("Caves");
  ASSERT_TRUE(location->CommitPending(NString("Test"), LoadFlags(0)));
  NEntity* checkpoint = NEntityFactory::FindEntityByGUID(0x01);
  ASSERT_NE(checkpoint, nullptr);

  NEntity* coin = NEntityFactory::BuildEntity<NEntity>(H("Coin.ndd"));
  ASSERT_NE(coin, nullptr);
  // Kept because the coin's pointer dies with the room change; from here on the GUID is the way to
  // find it again.
  const unsigned int coinGUID = NGUIDComponent::GetGUIDOf(coin);
  coin->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(100, 50, 0);
  // Puts the coin under the game's care, so that leaving the room removes and records it like the
  // entities the compile built.
  game.AddDynamicEntity(coin);
  location->RecordDestructionForCurrentMap(0, 0, 3, 4);
  location->RecordDestructionForCurrentMap(7, 7, 1, 1);  // no such room: never replayed

  location->NextLoc.Room = POINT(1, 0);
  ASSERT_TRUE(location->CommitPending(NString("Transition"), LoadFlags(1)));
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(coinGUID), nullptr);
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(0x01), nullptr);
  location->NextLoc.Room = POINT(0, 0);
  ASSERT_TRUE(location->CommitPending(NString("Transition"), LoadFlags(1)));
  // The coin has neither name nor tag, so the deferred commit leaves it pending and it comes back
  // with this call.
  game.CreatePendingEntities(false);  // the transition's end
  coin = NEntityFactory::FindEntityByGUID(coinGUID);
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(PositionOf(coin).x, 100.0f);
  EXPECT_EQ(PositionOf(coin).y, 50.0f);

  // Save, as the checkpoint does, to a real file.
  trov_test::TempUserFolder folder;
  const std::string path = folder.root() + "/Run.nsd";
  // The checkpoint is set just for the save, so that the world entity's saved data names it. It is
  // cleared straight after, or the next commit would place the player there and placedAt would end
  // with more than one entry.
  location->NextLoc.Checkpoint = NEntityFactory::FindEntityByGUID(0x01)->GetHandle();
  NEntityFactory::ForceSaveAllEntities();
  location->NextLoc.Checkpoint = NHandle();
  // ForceSaveAllEntities fills the serial memory; this writes that memory to the file, so the two
  // can't change places.
  ASSERT_TRUE(NSerialResource::GetInstance()->SaveToDisk(path.c_str()));

  // Wander off and forget everything, then load as a quick load does.
  location->NextLoc.Room = POINT(2, 0);
  location->CommitPending(NString("Transition"), LoadFlags(0));
  EXPECT_EQ(NEntityFactory::FindEntityByGUID(0x01), nullptr);
  // Location, records, entities, serial memory and map are all wiped, so whatever comes back must
  // have come from the file. Entities are cleared before the memory, since destroying them can
  // write to it.
  location->Clear();
  records->ClearRecords();
  game.ClearDynamicEntities(false);
  NSerialResource::GetInstance()->ClearMemory();
  game.World.ClearMapData();
  ASSERT_TRUE(NSerialResource::GetInstance()->LoadFromDisk(path.c_str()));
  steps.calls.clear();
  // Runs the post-build step again on the world entity that already exists. It restores the saved
  // location and compiles the room with no call to CommitPending from the test.
  NEntityFactory::PostBuildEntity(game.StaticWorldEntity, H("World.ndd"), NHandle());

  EXPECT_EQ(steps.calls, (std::vector<std::string>{"campaign", "map"}));
  EXPECT_TRUE(location->CurrentLoc == location->NextLoc);
  EXPECT_EQ(location->CurrentLoc.Room.x, 0);
  // The checkpoint instance and the coin.
  EXPECT_EQ(game.dynamicEntities.size(), 2u);
  // The record empties its cell at once, before the compile; nothing is queued.
  EXPECT_TRUE(game.World.DestroyedTiles.empty());
  const VorlikTile& replayed = game.World.FindRoom(0, 0)->Tiles[1][3][4];
  EXPECT_TRUE(replayed.IsEmpty());
  EXPECT_EQ(replayed.Kind, TK_Empty);
  // Emptying a cell clears its tile and kind but keeps the subpalette the map gave it.
  EXPECT_EQ(replayed.Subpalette, 7);
  coin = NEntityFactory::FindEntityByGUID(coinGUID);
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(PositionOf(coin).x, 100.0f);
  checkpoint = NEntityFactory::FindEntityByGUID(0x01);
  ASSERT_NE(checkpoint, nullptr);
  ASSERT_EQ(steps.placedAt.size(), 1u);
  // The handle is that of the rebuilt checkpoint, not of the entity present at the save, which
  // went when the run left for (2, 0). NextLoc drops it once used, so a later commit does not
  // place the player again.
  EXPECT_EQ(steps.placedAt[0], checkpoint->GetHandle());
  EXPECT_TRUE(location->NextLoc.Checkpoint.IsNull());
}

}  // namespace
