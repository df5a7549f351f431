// Breaking and crumbling cells: which cells a box or a radius blast queues,
// at the region's edges too; the loot and sparkle of each broken block; the
// update emptying, recording and rebuilding once; crumbling on the game
// clock; replayed records; and what happens without a world component.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/NCore.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/items/LootComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "tests/game/GameChains.h"
#include "tests/game/world/CampaignTestSupport.h"
#include "tests/game/world/WorldTestSupport.h"

using campaign_test::DefinitionFolder;
using campaign_test::H;
using entity_test::Node;

namespace {

// Sheet tiles of the test palette, by column of row 0. Crumbling pictures
// follow the crumbling tile to its right and crumble too.
enum Sheet { kSolid = 1, kSoft = 2, kHard = 3, kLedge = 4, kCrumbling = 5 };

// The fields are column, row, kind, palette and sub-palette. Sub-palette 9 is there to be
// recognised: an emptied cell has to keep it, and one that was reset would not.
VorlikTile TileOf(int column) { return VorlikTile{column, 0, TK_Static, 0, 9}; }
const VorlikTile kEmpty{-1, -1, TK_Empty, 0, 9};

int gRebuilds = 0;
// Stands in for the collision renewal, so that rebuilds can be counted without building any
// shapes.
void CountRebuild(WorldEntity*) { ++gRebuilds; }

// Content found by name in a fixed list, as the game resolves it.
class DestructionGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  // A name resolves to itself if it is listed in files and to an empty string otherwise, so a
  // definition that a test wants spawned has to be in that set.
  NString ResolveSource(NString const& name) override {
    return files.count(name.text) ? name : NString();
  }
  std::set<std::string> files;
};

struct Spawned {
  std::string definition;
  float x, y;
  bool operator==(const Spawned& o) const { return definition == o.definition && x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const Spawned& s) {
  return out << s.definition << " at (" << s.x << ", " << s.y << ")";
}

// Room (1, 1) is both the active region and the current room of a 4 x 4 map, so blasts at its
// edges have neighbours to reach into. Blast centres are given in pixels from the current room's
// corner, 8 to a cell.
class WorldDestruction : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::InstallCreationChains(true);
    NPhysicsServices::Install();
    previous = NCore::Instance;
    NCore::Instance = &game;
    game.CreateCameraAssets();
    gRebuilds = 0;
    // The renewal hook is a static pointer shared by the whole test program, so it is saved here
    // and put back in TearDown.
    previousRenewal = WorldEntity::RenewTileCollision;
    WorldEntity::RenewTileCollision = &CountRebuild;

    location = world.AddComponent<WorldComponent>();
    Complete(world);
    game.StaticWorldEntity = &world;
    location->CurrentLoc.Map = H("Caves");
    location->CurrentLoc.Room = POINT(1, 1);

    defs.Write("Subdued Sparkle.ndd", Node("Root", {}, {entity_test::Spatial(0, 0)}));
    defs.Write("Nugget.ndd", Node("Root", {}, {entity_test::Spatial(0, 0)}));
    game.files = {"Subdued Sparkle.ndd", "Nugget.ndd"};
    LootOpportunity opportunity;
    // With 1.0 the roll does not depend on chance: each block broken in these tests drops one
    // nugget, and spawn lists can be compared exactly.
    opportunity.rolls.push(LootRoll{NString("Nugget"), 1.0f});
    lootEntity.AddComponent<LootComponent>()->Opportunities.push(opportunity);
    game.SetPersistentEntity(H("World Loot Entity"), &lootEntity);

    // Columns 5 to 8 all carry the Crumbling byte, so a cell keeps that type through each of its
    // four pictures.
    game.World.Palettes.push(world_test::Palette({{kSolid, 0, VTT_Solid},
                                                  {kSoft, 0, VTT_Soft},
                                                  {kHard, 0, VTT_Hard},
                                                  {kLedge, 0, VTT_Ledge},
                                                  {kCrumbling, 0, VTT_Crumbling},
                                                  {kCrumbling + 1, 0, VTT_Crumbling},
                                                  {kCrumbling + 2, 0, VTT_Crumbling},
                                                  {kCrumbling + 3, 0, VTT_Crumbling}}));
    // Rooms 0..3 x 0..3, the region the single current room (1, 1).
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) Fill(x, y, kEmpty);
    game.World.ActiveRegion = RECT{1, 1, 2, 2};
  }
  // lootEntity and the world entity are fixture members declared after game, so they die before
  // it. The game's pointers to them are therefore dropped here, and the spawned entities are
  // cleared while the game is still the core.
  void TearDown() override {
    game.ClearDynamicEntities(false);
    game.persistentEntities.clear();
    game.StaticWorldEntity = nullptr;
    WorldEntity::RenewTileCollision = previousRenewal;
    game.DeleteCameraAssets();
    NCore::Instance = previous;
  }

  // The components a static world entity needs to draw and collide.
  static void Complete(WorldEntity& entity) {
    entity.AddComponent<NRenderableComponent>();
    entity.AddComponent<NCameraComponent>();
    entity.AddComponent<NCollisionComponent>();
    entity.AddComponent<NSpatialComponent>();
    entity.PostBuildEntity();
    ASSERT_TRUE(entity.IsComplete());
  }

  // All three layers are emptied first, so nothing from an earlier fill shows through; the tile
  // then fills layer 1, which collides first. Indexing Rooms makes a room that is not there yet,
  // which SetUp relies on.
  void Fill(int roomX, int roomY, VorlikTile tile) {
    VorlikRoom& room = game.World.Rooms[roomX][roomY];
    for (auto& layer : room.Tiles)
      for (auto& column : layer)
        for (VorlikTile& cell : column) cell = kEmpty;
    for (auto& column : room.Tiles[1])
      for (VorlikTile& cell : column) cell = tile;
  }
  VorlikTile& Cell(int roomX, int roomY, int x, int y) { return game.World.Rooms[roomX][roomY].Tiles[1][x][y]; }

  // The queued cells as (room x, room y, cell x, cell y).
  std::vector<std::tuple<int, int, int, int>> Queued() const {
    // The list keeps the queue's order and its duplicates. Cells stay unwrapped: one just left of
    // the room shows up as column -1 or -2.
    std::vector<std::tuple<int, int, int, int>> out;
    for (const DestroyedTile& d : game.World.DestroyedTiles) out.emplace_back(d.RoomX, d.RoomY, d.CellX, d.CellY);
    return out;
  }
  // The queued cells of blocks (top-left cells) in order, each cell x-major.
  static std::vector<std::tuple<int, int, int, int>> BlocksOf(POINT room, std::vector<POINT> blocks) {
    // Block (2, 2) gives cells (2, 2), (2, 3), (3, 2) and (3, 3), the order in which a blast
    // queues them.
    std::vector<std::tuple<int, int, int, int>> out;
    for (POINT b : blocks)
      for (int x = b.x; x <= b.x + 1; ++x)
        for (int y = b.y; y <= b.y + 1; ++y) out.emplace_back(room.x, room.y, x, y);
    return out;
  }
  std::vector<Spawned> SpawnedEntities() {
    std::vector<Spawned> out;
    for (NHandle handle : game.dynamicEntities) {
      auto* entity = static_cast<NEntity*>(static_cast<NRTTIBase*>(handle));
      if (!entity) continue;
      const NVec3 p = entity->GetComponent<NSpatialComponent>()->Game_Curr.Position;
      out.push_back({entity->DefinitionName.getString(), p.x, p.y});
    }
    return out;
  }
  // Records of the current map as (room x, room y, cell x, cell y).
  std::set<std::tuple<int, int, int, int>> Records() {
    // The records nest by map, room x, room y, cell x and cell y. Just the keys count, so a cell
    // destroyed twice shows up once.
    std::set<std::tuple<int, int, int, int>> out;
    for (auto& wx : location->DestructionRecords[location->CurrentLoc.Map])
      for (auto& wy : wx.value)
        for (auto& rx : wy.value)
          for (auto& ry : rx.value) out.emplace(wx.key, wy.key, rx.key, ry.key);
    return out;
  }
  // The clock moves before the update because crumbling is timed by gameTime. Nothing else in
  // these tests advances it, so a bare Update leaves the clock where it is.
  void Step() {
    game.gameTime += 1.0f / 60.0f;
    game.World.Update(1.0f / 60.0f);
  }

  NCore* previous = nullptr;
  void (*previousRenewal)(WorldEntity*) = nullptr;
  DestructionGame game;
  DefinitionFolder defs;
  WorldEntity world;
  NEntity lootEntity;
  WorldComponent* location = nullptr;
};

TEST_F(WorldDestruction, ABoxBreaksWholeBlocksAndEachBlockCornerDropsLootAndASparkle) {
  Fill(1, 1, TileOf(kSoft));
  // Pixels 19..36 across and 19..26 down: cells 2..4 x 2..3, whole blocks 2..5 x 2..3.
  game.World.Destroy(NVec2(27.5f, 22.5f), NVec2(8.5f, 3.5f), false);

  EXPECT_EQ(Queued(), BlocksOf(POINT(1, 1), {POINT(2, 2), POINT(4, 2)}));
  // Each spawn sits in the middle of its block: cells 2 and 3 span pixels 16 to 32, hence 24, and
  // cells 4 and 5 give 40. The loot comes before its sparkle.
  EXPECT_EQ(SpawnedEntities(), (std::vector<Spawned>{{"Nugget.ndd", 24, 24},
                                                     {"Subdued Sparkle.ndd", 24, 24},
                                                     {"Nugget.ndd", 40, 24},
                                                     {"Subdued Sparkle.ndd", 40, 24}}));
  // Queued only: the cells still read as they were until the update.
  EXPECT_EQ(game.World.GetCellType(1, 1, 2, 2), VTT_Soft);
  EXPECT_EQ(gRebuilds, 0);

  game.World.Update(1.0f / 60.0f);
  EXPECT_TRUE(game.World.DestroyedTiles.empty());
  EXPECT_EQ(gRebuilds, 1);
  std::set<std::tuple<int, int, int, int>> expected;
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 26; ++y) {
      const bool broken = x >= 2 && x <= 5 && y >= 2 && y <= 3;
      SCOPED_TRACE(testing::Message() << "cell " << x << ", " << y);
      EXPECT_EQ(Cell(1, 1, x, y).IsEmpty(), broken);
      if (broken) expected.emplace(1, 1, x, y);
    }
  EXPECT_EQ(Cell(1, 1, 3, 3).Kind, TK_Empty);
  EXPECT_EQ(Cell(1, 1, 3, 3).Palette, 0);
  EXPECT_EQ(Cell(1, 1, 3, 3).Subpalette, 9) << "an emptied cell keeps its sub-palette";
  EXPECT_EQ(Records(), expected);

  game.World.Update(1.0f / 60.0f);
  EXPECT_EQ(gRebuilds, 1) << "a step with nothing to do rebuilds nothing";
}

TEST_F(WorldDestruction, WeakBlastsBreakOnlySoftCellsAndStrongOnesHardCellsToo) {
  struct Case {
    const char* name;
    VorlikTile tile;
    bool weakBreaks, strongBreaks;
  };
  const Case kCases[] = {
      {"Soft", TileOf(kSoft), true, true},          {"Hard", TileOf(kHard), false, true},
      {"Solid", TileOf(kSolid), false, false},      {"Ledge", TileOf(kLedge), false, false},
      {"Crumbling", TileOf(kCrumbling), false, false}, {"empty", kEmpty, false, false},
  };
  for (const Case& c : kCases) {
    for (bool strong : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (strong ? " under a strong blast" : " under a weak blast"));
      // The round before may have emptied cells and left entities behind, so both are reset ahead
      // of each blast.
      Fill(1, 1, c.tile);
      game.ClearDynamicEntities(false);
      // A box of no size still takes in the cell under its centre: pixel 40 is in cell 5, which
      // belongs to block (4, 4).
      game.World.Destroy(NVec2(40.0f, 40.0f), NVec2(0.0f, 0.0f), strong);
      const bool breaks = strong ? c.strongBreaks : c.weakBreaks;
      EXPECT_EQ(Queued(), breaks ? BlocksOf(POINT(1, 1), {POINT(4, 4)}) : BlocksOf(POINT(1, 1), {}));
      EXPECT_EQ(SpawnedEntities().size(), breaks ? 2u : 0u);
      game.World.Update(0.0f);
      EXPECT_EQ(Cell(1, 1, 5, 5).IsEmpty(), breaks || c.tile.IsEmpty());
    }
  }
}

TEST_F(WorldDestruction, TwoBlastsInOneStepQueueTheBlockTwiceAndDropLootTwice) {
  Fill(1, 1, TileOf(kSoft));
  game.World.Destroy(NVec2(40.0f, 40.0f), 4.0f, true);
  // The first blast has only queued its cells, so they are still soft when the second one comes
  // and are broken a second time.
  game.World.Destroy(NVec2(40.0f, 40.0f), 4.0f, true);
  const auto once = BlocksOf(POINT(1, 1), {POINT(4, 4)});
  auto twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Queued(), twice);
  EXPECT_EQ(SpawnedEntities().size(), 4u);

  game.World.Update(0.0f);
  EXPECT_EQ(gRebuilds, 1);
  EXPECT_EQ(Records().size(), 4u);
  EXPECT_TRUE(Cell(1, 1, 4, 4).IsEmpty());
}

TEST_F(WorldDestruction, ARadiusBlastAtTheRegionsEdgeTakesTheBlockBeyondAlongOnce) {
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) Fill(x, y, TileOf(kSoft));
  // A region of 2 x 2 rooms with the current room at its top-left: its edges
  // in cells are L 0, T 0, R 64, B 52.
  game.World.ActiveRegion = RECT{1, 1, 3, 3};
  struct Case {
    const char* name;
    NVec2 centre;
    std::vector<POINT> blocks;
  };
  // A radius of 4 about pixel 8 covers 4 to 12, which is cells 0 and 1; that block touches the
  // edge at 0, so block -2 goes along. On the right, 500 to 508 gives cells 62 and 63, and block
  // 64 follows. At the corner the block that was hit comes first, then the three around it.
  const Case kCases[] = {
      {"left edge", NVec2(8.0f, 104.0f), {POINT(0, 12), POINT(-2, 12)}},
      {"top-left corner: the three blocks around it", NVec2(8.0f, 8.0f),
       {POINT(0, 0), POINT(0, -2), POINT(-2, -2), POINT(-2, 0)}},
      {"right edge", NVec2(504.0f, 104.0f), {POINT(62, 12), POINT(64, 12)}},
      {"bottom edge", NVec2(104.0f, 408.0f), {POINT(12, 50), POINT(12, 52)}},
      {"inside", NVec2(104.0f, 104.0f), {POINT(12, 12)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The queue is thrown away instead of applied, so that the rooms stay full for the next case.
    game.World.DestroyedTiles.clear();
    game.World.Destroy(c.centre, 4.0f, false);
    EXPECT_EQ(Queued(), BlocksOf(POINT(1, 1), c.blocks));
  }

  // The left edge's outer block lies in the room to the left.
  game.World.DestroyedTiles.clear();
  game.World.Destroy(NVec2(8.0f, 104.0f), 4.0f, false);
  game.World.Update(0.0f);
  // Cell -2 of room (1, 1) is recorded as cell 30 of room (0, 1): the queue holds the raw column,
  // the record the wrapped one.
  EXPECT_EQ(Records(), (std::set<std::tuple<int, int, int, int>>{{0, 1, 30, 12},
                                                                 {0, 1, 30, 13},
                                                                 {0, 1, 31, 12},
                                                                 {0, 1, 31, 13},
                                                                 {1, 1, 0, 12},
                                                                 {1, 1, 0, 13},
                                                                 {1, 1, 1, 12},
                                                                 {1, 1, 1, 13}}));
  EXPECT_TRUE(Cell(0, 1, 31, 13).IsEmpty());
  EXPECT_FALSE(Cell(0, 1, 29, 13).IsEmpty());
}

TEST_F(WorldDestruction, ABoxAtTheRegionsEdgeReachesOneBlockFurther) {
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) Fill(x, y, TileOf(kSoft));
  // One cell in the region's top-left block: cells -2..1 across and down.
  game.World.Destroy(NVec2(4.0f, 4.0f), NVec2(0.0f, 0.0f), false);
  // A box sweeps its whole range x-major, while a radius blast queues block by block, so the
  // expected order differs from the test above. The range grows by a block to the left and to the
  // top, which brings the corner block along.
  std::vector<std::tuple<int, int, int, int>> expected;
  for (int x = -2; x <= 1; ++x)
    for (int y = -2; y <= 1; ++y) expected.emplace_back(1, 1, x, y);
  EXPECT_EQ(Queued(), expected);
}

TEST_F(WorldDestruction, CrumblingAt60HzChangesEveryEighthStepAndEmptiesAtTheThirtySecond) {
  Cell(1, 1, 4, 4) = TileOf(kCrumbling);
  // The clock starts well away from zero, so a first change eight steps after the touch shows that
  // the time is counted from the touch.
  game.gameTime = 10.0f;
  game.World.Crumble(NVec2(36.0f, 36.0f), NVec2(4.0f, 4.0f));
  ASSERT_EQ(game.World.CrumblingTiles.size(), 1u);
  // Three steps left stand for the three pictures still to come, columns 6, 7 and 8; the change
  // after the last of them empties the cell.
  EXPECT_EQ(game.World.CrumblingTiles[0].StepsLeft, 3);

  std::vector<int> pictureChanges, rebuildSteps;
  int emptiedAt = 0;
  for (int step = 1; step <= 40 && !emptiedAt; ++step) {
    const int column = Cell(1, 1, 4, 4).Column;
    const int rebuilds = gRebuilds;
    // Touched again while crumbling: not restarted.
    if (step == 4) game.World.Crumble(NVec2(36.0f, 36.0f), NVec2(4.0f, 4.0f));
    Step();
    if (gRebuilds != rebuilds) rebuildSteps.push_back(step);
    if (Cell(1, 1, 4, 4).IsEmpty()) {
      emptiedAt = step;
    } else if (Cell(1, 1, 4, 4).Column != column) {
      EXPECT_EQ(Cell(1, 1, 4, 4).Column, column + 1);
      pictureChanges.push_back(step);
    }
  }
  // Had the touch at step 4 started the cell afresh, the first change would have come at step 12.
  EXPECT_EQ(pictureChanges, (std::vector<int>{8, 16, 24}));
  EXPECT_EQ(emptiedAt, 32);
  EXPECT_EQ(rebuildSteps, (std::vector<int>{8, 16, 24, 32}));
  EXPECT_TRUE(game.World.CrumblingTiles.empty());
  // Crumbling takes single cells and not whole blocks: one record, where a blast would have left
  // four.
  EXPECT_EQ(Records(), (std::set<std::tuple<int, int, int, int>>{{1, 1, 4, 4}}));
}

TEST_F(WorldDestruction, ACrumblingCellOutsideTheRegionWaitsForThePlayer) {
  Cell(1, 1, 4, 4) = TileOf(kCrumbling);
  Cell(1, 1, 6, 4) = TileOf(kCrumbling);
  game.World.Crumble(NVec2(44.0f, 36.0f), NVec2(12.0f, 0.0f));
  ASSERT_EQ(game.World.CrumblingTiles.size(), 2u);
  game.World.ActiveRegion = RECT{2, 1, 3, 2};  // the player has moved on
  // Forty steps are more than the 32 a cell needs to go, so the standstill comes from the region
  // and not from the clock.
  for (int step = 0; step < 40; ++step) Step();
  EXPECT_EQ(Cell(1, 1, 4, 4).Column, kCrumbling);
  EXPECT_EQ(game.World.CrumblingTiles.size(), 2u);

  game.World.ActiveRegion = RECT{1, 1, 2, 2};
  // Both cells are long overdue by now, yet one step moves each on by a single picture; the time
  // away is not caught up at once.
  Step();
  EXPECT_EQ(Cell(1, 1, 4, 4).Column, kCrumbling + 1);
  EXPECT_EQ(Cell(1, 1, 6, 4).Column, kCrumbling + 1);
}

TEST_F(WorldDestruction, ARequestedRebuildAloneRebuildsOnceAndClearsTheRequest) {
  // This flag is how a change that touches no cell, such as the event lock shutting, gets the
  // collision rebuilt.
  game.World.RebuildRequested = true;
  game.World.Update(0.0f);
  EXPECT_EQ(gRebuilds, 1);
  EXPECT_FALSE(game.World.RebuildRequested);
  game.World.Update(0.0f);
  EXPECT_EQ(gRebuilds, 1);

  // Requested and changed in one step: still one rebuild.
  Fill(1, 1, TileOf(kSoft));
  game.World.Destroy(NVec2(40.0f, 40.0f), 4.0f, true);
  game.World.RebuildRequested = true;
  game.World.Update(0.0f);
  EXPECT_EQ(gRebuilds, 2);
}

TEST_F(WorldDestruction, WithoutAWorldComponentBlastsAndTouchesDoNothingButQueuedCellsStillGo) {
  Fill(1, 1, TileOf(kSoft));
  Cell(1, 1, 8, 8) = TileOf(kCrumbling);
  // This entity can draw and collide but lacks the WorldComponent that names the current map and
  // room, so there is neither a room to count a blast's cells from nor a place to record them.
  WorldEntity bare;
  Complete(bare);
  game.StaticWorldEntity = &bare;
  ASSERT_EQ(game.GetWorldComponent(), nullptr);

  game.World.Destroy(NVec2(40.0f, 40.0f), 20.0f, true);
  game.World.Destroy(NVec2(40.0f, 40.0f), NVec2(8.0f, 8.0f), true);
  game.World.Crumble(NVec2(68.0f, 68.0f), NVec2(4.0f, 4.0f));
  EXPECT_TRUE(game.World.DestroyedTiles.empty());
  EXPECT_TRUE(game.World.CrumblingTiles.empty());
  EXPECT_TRUE(SpawnedEntities().empty());

  // A queued cell is applied all the same, unrecorded.
  Cell(2, 0, 1, 25) = TileOf(kSolid);
  game.World.DestroyedTiles.push(DestroyedTile{1, 1, 33, -1});  // wraps to room (2, 0), cell (1, 25)
  game.World.DestroyedTiles.push(DestroyedTile{9, 9, 0, 0});    // no such room: dropped
  game.World.Update(0.0f);
  EXPECT_TRUE(Cell(2, 0, 1, 25).IsEmpty());
  EXPECT_TRUE(game.World.DestroyedTiles.empty());
  EXPECT_EQ(gRebuilds, 1);
}

TEST_F(WorldDestruction, AReplayedRecordEmptiesOnlyCellsOfTheMapsRooms) {
  Fill(1, 1, TileOf(kHard));
  // Replaying writes the cell at once. It neither queues the cell nor asks for a rebuild, so a
  // caller that needs new collision has to see to that itself.
  game.World.ApplyDestructionRecord(1, 1, 31, 25);
  EXPECT_TRUE(Cell(1, 1, 31, 25).IsEmpty());
  EXPECT_EQ(Cell(1, 1, 31, 25).Subpalette, 9);
  EXPECT_TRUE(game.World.DestroyedTiles.empty());
  EXPECT_FALSE(game.World.RebuildRequested);

  const std::string before = world_test::Fingerprint(game.World);
  // One room that the map lacks, then a cell one past each end of the 32 columns and 26 rows. The
  // fingerprint has to come out the same after each.
  const POINT kBad[][2] = {{POINT(9, 9), POINT(0, 0)},  {POINT(1, 1), POINT(32, 0)}, {POINT(1, 1), POINT(-1, 0)},
                           {POINT(1, 1), POINT(0, 26)}, {POINT(1, 1), POINT(0, -1)}};
  for (const auto& bad : kBad) {
    SCOPED_TRACE(testing::Message() << bad[0].x << "," << bad[0].y << " / " << bad[1].x << "," << bad[1].y);
    game.World.ApplyDestructionRecord(bad[0].x, bad[0].y, bad[1].x, bad[1].y);
    EXPECT_EQ(world_test::Fingerprint(game.World), before);
  }
}

TEST_F(WorldDestruction, TheBlowupActionBreaksHardCellsAroundItsEntity) {
  // Registering fills the DestroyTerrain slot that the action goes through. Withdrawing empties it
  // again, so that later tests do not find a handler left over.
  WorldComponents::Register();
  Fill(1, 1, TileOf(kHard));
  NEntity bomb;
  bomb.AddComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(40.0f, 40.0f, 0.0f);
  // The bomb stands at pixel (40, 40) and the 4 acts as the radius: 36 to 44 is cells 4 and 5.
  // Hard cells break, so the action sets off a strong blast.
  NLogicCore::Action(NString("blowup Self 4"), bomb.GetHandle(), bomb.GetHandle());
  EXPECT_EQ(Queued(), BlocksOf(POINT(1, 1), {POINT(4, 4)}));
  WorldComponents::Withdraw();
  EXPECT_EQ(VorlikActionSlots::DestroyTerrain, nullptr);
}

}  // namespace
