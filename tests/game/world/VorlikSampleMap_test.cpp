// The sample map of the data folder, as the data build compiles it, read
// through the stream manager with its palette's side files; and its door
// room's lock and release, built from the data build's definitions.

#include <gtest/gtest.h>

#include "engine/core/NCore.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NPhysicsServices.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/world/VorlikWorld.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/GameChains.h"
#include "tests/game/QuietGame.h"
#include "tests/support/TestPaths.h"

namespace {

class VorlikSampleMap : public testing::Test {
 protected:
  // The folder has to be known to the stream manager first, because the names below are relative
  // to it. A failed ASSERT ends SetUp and gtest then skips the test body, so the tests can rely on
  // a loaded world.
  void SetUp() override {
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    // The three side files fill one datum, which is pushed once they are all in. It becomes
    // palette 0, the one palette this world has for looking up its tiles.
    PerPaletteDatum tiles;
    ASSERT_TRUE(world.LoadCollisionFile("Maps\\SampleTiles.col", tiles));
    ASSERT_TRUE(world.LoadCustomsFile("Maps\\SampleTiles.cust", tiles));
    ASSERT_TRUE(world.LoadAnimationsFile("Maps\\SampleTiles.anim", tiles));
    world.Palettes.push(tiles);
    ASSERT_TRUE(world.OpenMapFile("Maps\\Sample.map"));
  }
  // The stream manager is a singleton that outlives the fixture, so the folder has to come off
  // again under the same string it was added with. gtest runs this after a failed SetUp too.
  void TearDown() override {
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }

  VorlikWorld world;
};

TEST_F(VorlikSampleMap, ItsRoomsRegionsAndRemapLoad) {
  EXPECT_TRUE(world.HasRoom(POINT{0, 0}));
  EXPECT_TRUE(world.HasRoom(POINT{1, 0}));
  EXPECT_TRUE(world.HasRoom(POINT{0, 1}));
  EXPECT_FALSE(world.HasRoom(POINT{1, 1}));
  EXPECT_TRUE(world.HasRoom(POINT{3, 0}));
  EXPECT_TRUE(world.HasRoom(POINT{4, 0}));
  ASSERT_EQ(world.ScrollRegions.size(), 3u);
  // Regions are counted in rooms, with right and bottom exclusive: {0, 0, 2, 1} holds rooms (0, 0)
  // and (1, 0).
  EXPECT_EQ(world.ScrollRegions[0].Rect, (RECT{0, 0, 2, 1}));
  EXPECT_EQ(world.ScrollRegions[0].Color, NColor8(0x10, 0x20, 0x40, 0xFF));
  EXPECT_EQ(world.ScrollRegions[0].Metadata.GetChildByName(NHashedString("BGMusic")).GetKeyValue(NHashedString("Name")),
            "caves.nm2");
  EXPECT_FALSE(world.ScrollRegions[1].Metadata.GetChildByName(NHashedString("Underwater")).Null);
  // Walking down into room (0, 1) changes the tune.
  EXPECT_EQ(world.ScrollRegions[1].Metadata.GetChildByName(NHashedString("BGMusic")).GetKeyValue(NHashedString("Name")),
            "cellar.nm2");
  // The door room: its entry, lock, release and bomb cache, the doorway
  // back to the annex with the arrival pair, and the way on; the room
  // beyond: its crate and the chest on the shelf.
  const VorlikRoom* door = world.FindRoom(3, 0);
  ASSERT_EQ(door->EntityInstances.size(), 7u);
  EXPECT_EQ(door->EntityInstances[1].GUID, 7u);
  EXPECT_EQ(door->EntityInstances[3].GUID, 0x11eu);
  EXPECT_EQ(door->EntityInstances[4].GUID, 0x129u);
  EXPECT_EQ(door->Edges[RoomEdge_Right].TargetRoom, (POINT{4, 0}));
  const VorlikRoom* beyond = world.FindRoom(4, 0);
  EXPECT_EQ(beyond->Edges[RoomEdge_Left].TargetRoom, (POINT{3, 0}));
  ASSERT_EQ(beyond->EntityInstances.size(), 2u);
  EXPECT_EQ(beyond->EntityInstances[0].GUID, 0x11cu);
  EXPECT_EQ(beyond->EntityInstances[1].GUID, 0x11du);
  ASSERT_NE(world.SubpaletteRemap(5), nullptr);
  EXPECT_EQ(*world.SubpaletteRemap(5), 6);
  EXPECT_EQ(world.FindRoom(0, 0)->EntityInstances[0].GUID, 1u);
  EXPECT_EQ(world.FindRoom(0, 0)->Edges[RoomEdge_Bottom].TargetRoom, (POINT{0, 1}));
  // The way back out to the overworld, beside the west cave mouth.
  const EdgeTransition& out = world.FindRoom(0, 0)->Edges[RoomEdge_Left];
  // Each part of the target has its own flag. With HasTargetMap set, TargetRoom is a room of that
  // other map, so (0, 0) here is not the room this edge belongs to.
  EXPECT_TRUE(out.HasTargetMap && out.HasTargetRoom && out.HasTargetEntry);
  EXPECT_EQ(out.TargetMap, NHashedString("Overworld"));
  EXPECT_EQ(out.TargetRoom, (POINT{0, 0}));
  EXPECT_EQ(out.TargetEntry, NHashedString("WestMouth"));
}

TEST_F(VorlikSampleMap, ItsCellsCollideAsTheirTiles) {
  // With rooms (0, 0) and (1, 0) active, the place of a room decides how its open cells read: None
  // inside the region and in room (0, 1) below it, VKill in the missing room (1, 1), VoidSolid to
  // the right of the region.
  world.ActiveRegion = RECT{0, 0, 2, 1};
  struct Case {
    const char* name;
    int roomX, roomY, cellX, cellY, type;
  };
  // Rooms 3 and 4 lie beside the active region, where an open cell would read as HintWall instead
  // of None. The cases there therefore name cells that have a type of their own.
  const Case kCases[] = {
      {"ground", 0, 0, 10, 23, VTT_Solid},
      {"ladder", 0, 0, 4, 15, VTT_Ladder},
      {"ledge", 0, 0, 8, 16, VTT_Ledge},
      {"soft block", 0, 0, 17, 20, VTT_Soft},
      {"hard block", 0, 0, 20, 21, VTT_Hard},
      {"spikes, a custom tile colliding as its state 0", 0, 0, 27, 21, VTT_Deadly},
      {"the hint wall that keeps the Skulker off the arrival", 0, 0, 9, 21, VTT_HintWall},
      {"the hint wall that turns the Skulker short of the blocks", 0, 0, 14, 21, VTT_HintWall},
      {"the floor left clear before the blocks", 0, 0, 15, 21, VTT_None},
      {"background only", 0, 0, 20, 5, VTT_None},
      {"water, an animated tile", 1, 0, 12, 18, VTT_Water},
      {"crumbling bridge", 1, 0, 22, 14, VTT_Crumbling},
      {"the door room's soft wall", 3, 0, 25, 21, VTT_Soft},
      {"the door room's crumbling shelf", 3, 0, 17, 16, VTT_Crumbling},
      {"the door room's hard blocks", 3, 0, 14, 20, VTT_Hard},
      {"the shelf beyond the door room", 4, 0, 24, 16, VTT_Solid},
      {"the sill that keeps the crate in", 4, 0, 3, 21, VTT_Solid},
      {"the ladder in the room below", 0, 1, 4, 5, VTT_Ladder},
      {"an empty cell of the room below", 0, 1, 10, 10, VTT_None},
      {"the room below's floor, closed to its east wall", 0, 1, 28, 23, VTT_Solid},
      {"no room at (1, 1): a pit", 1, 1, 3, 3, VTT_VKill},
      {"right of the region: void", 2, 0, 0, 0, VTT_VoidSolid},
      {"the sill under the way out to the west", 0, 0, 0, 21, VTT_Solid},
      {"the way out above the sill", 0, 0, 0, 19, VTT_None},
      {"the wall over the way out", 0, 0, 0, 17, VTT_Solid},
      {"left of the region, where the edge leads on: open", -1, 0, 0, 0, VTT_None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.GetCellType(c.roomX, c.roomY, c.cellX, c.cellY), c.type);
  }
}

// The door room as play meets it: its lock (instance 7) shuts the world's
// event lock as it is built, which walls off the way on into room (4, 0);
// the release behind the soft wall (instance 8) lifts it when walked into.
TEST_F(VorlikSampleMap, TheDoorRoomsLockShutsAsItIsBuiltAndItsReleaseLiftsIt) {
  game_test::InstallCreationChains(true);
  game_test::QuietGame game;
  // The game on the stack takes over as the core for this test. The old instance is put back at
  // the end, before game goes out of scope.
  NCore* previous = NCore::Instance;
  NCore::Instance = &game;
  NPhysicsServices::Install();
  NLogicServices::Install();
  WorldSmallComponents::Register();
  WorldEntity worldEntity;
  EventLockComponent* lock = worldEntity.AddComponent<EventLockComponent>();
  game.StaticWorldEntity = &worldEntity;
  // GetCellType asks this function as it reads, so the same cell changes its answer below as soon
  // as the lock does, with no reload.
  world.EventLockQuery = &EventLockComponent::IsWorldLocked;
  world.ActiveRegion = RECT{3, 0, 4, 1};

  // The way on: an open cell of room (4, 0), beside the door room.
  EXPECT_EQ(world.GetCellType(3, 0, 32, 20), VTT_HintWall);
  NEntity* shut = NEntityFactory::BuildEntity<NEntity>(NHashedString("VS_EntInst_00000007.ndd"));
  ASSERT_NE(shut, nullptr);
  EXPECT_TRUE(lock->bLocked);
  // Two worlds are at work: the lock asks for its rebuild in game.World, while the cells are read
  // from the fixture's own world, which holds the map.
  EXPECT_TRUE(game.World.RebuildRequested);
  EXPECT_EQ(world.GetCellType(3, 0, 32, 20), VTT_VoidSolid);

  NEntity* release = NEntityFactory::BuildEntity<NEntity>(NHashedString("VS_EntInst_00000008.ndd"));
  ASSERT_NE(release, nullptr);
  NCollisionComponent* trip = release->GetComponent<NCollisionComponent>();
  ASSERT_NE(trip, nullptr);
  NCollisionBox walker(NVec3(4.0f, 8.0f, 1.0f));
  // The hit is reported by hand, with the release's own primitive first and the walker second, so
  // no physics step is needed to set it off.
  NCollisionComponent::OnHitByOther(trip->GetActivePrimitive(), &walker, NCollisionResult());
  EXPECT_FALSE(lock->bLocked);
  EXPECT_EQ(world.GetCellType(3, 0, 32, 20), VTT_HintWall);

  // The entities go before the services and the core they were built under. StaticWorldEntity is
  // cleared because worldEntity is a local that dies before game does.
  NEntityFactory::DestroyEntity(release);
  NEntityFactory::DestroyEntity(shut);
  game.StaticWorldEntity = nullptr;
  WorldSmallComponents::Withdraw();
  NLogicServices::Release();
  NCore::Instance = previous;
}

}  // namespace
