// Breaking and crumbling cells of layer 1, and the per-step update that
// applies both to the rooms, records them with the world component and
// rebuilds the background layer.

#include <cmath>
#include <cstdint>

#include "engine/core/NLogger.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/frame/VorlikGame.h"
#include "game/items/LootComponent.h"
#include "game/world/VorlikWorld.h"
#include "game/world/WorldComponent.h"

namespace {

constexpr int kDestructionWidth = VorlikRoom::Width;
constexpr int kDestructionHeight = VorlikRoom::Height;
// Crumbling: a step after more than this much game time, and this many
// pictures before the cell goes.
constexpr float kCrumbleInterval = 0.125f;
constexpr int32_t kCrumbleSteps = 3;
// Cell coordinates a blast may reach; far enough for any room grid in use,
// near enough that block arithmetic never overflows.
constexpr double kFarthestCell = double(1 << 24);

// The game whose member this world is; a world on its own has none (no
// clock, no world component, nothing to rebuild).
VorlikGame* OwningGame(const VorlikWorld& world) {
  VorlikGame* game = VorlikGame::Running();
  return game && &game->World == &world ? game : nullptr;
}

// The game clock crumbling runs on: game time in seconds.
float GameClock(const VorlikGame* game) { return game ? game->gameTime : 0.0f; }

void EmptyCell(VorlikTile& tile) {
  tile.Column = -1;
  tile.Row = -1;
  tile.Kind = TK_Empty;
  tile.Palette = 0;
}

// The cell of a pixel coordinate, rounded down to a block's top-left cell
// (-3 becomes -4, 5 becomes 4).
int32_t BlockCell(float pixels) {
  double cell = std::floor(double(pixels * 0.125f));
  if (cell < -kFarthestCell) cell = -kFarthestCell;
  if (cell > kFarthestCell) cell = kFarthestCell;
  return int32_t(cell) & ~int32_t(1);
}

// The box's block range: top-left cells x0..x1 and y0..y1, both ends blocks.
struct BlockRange {
  int32_t x0, y0, x1, y1;
};

BlockRange RangeOf(NVec2 const& centre, NVec2 const& half) {
  return BlockRange{BlockCell(centre.x - half.x), BlockCell(centre.y - half.y), BlockCell(centre.x + half.x),
                    BlockCell(centre.y + half.y)};
}

bool DestructionFinite(NVec2 const& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The active region's edges in cells of the current room: the blocks just
// inside are at x = L, y = T, x = R - 2 and y = B - 2.
struct RegionEdges {
  int64_t L, T, R, B;
};

RegionEdges EdgesOf(const RECT& region, POINT room) {
  return RegionEdges{(int64_t(region.left) - room.x) * kDestructionWidth,
                     (int64_t(region.top) - room.y) * kDestructionHeight,
                     (int64_t(region.right) - room.x) * kDestructionWidth,
                     (int64_t(region.bottom) - room.y) * kDestructionHeight};
}

// The world component that knows the current room, or null (logged): a
// blast or a touch without one has no room to act in.
WorldComponent* LocationFor(const VorlikWorld& world, const char* operation) {
  VorlikGame* game = OwningGame(world);
  WorldComponent* location = game ? game->GetWorldComponent() : nullptr;
  if (!location) NLog("VorlikWorld: %s without a world component; nothing changes", operation);
  return location;
}

// Builds the sparkle of a broken block at p.
void SpawnSparkle(VorlikGame& game, NVec2 const& p) {
  static const NString kSparkle("Subdued Sparkle.ndd");
  const NString file = game.ResolveSource(kSparkle);
  if (file.length <= 0) {
    static bool said = false;
    if (!said) NLog("VorlikWorld: no \"%s\" found; broken blocks make no sparkle", kSparkle.text);
    said = true;
    return;
  }
  NEntity* sparkle = NEntityFactory::BuildEntity<NEntity>(file.GetHashed());
  if (!sparkle) return;
  game.AddDynamicEntity(sparkle);
  if (NSpatialComponent* spatial = sparkle->GetComponent<NSpatialComponent>()) {
    spatial->Game_Curr.Position.x = p.x;
    spatial->Game_Curr.Position.y = p.y;
    spatial->Init();
  }
}

}  // namespace

void VorlikWorld::Destroy(NVec2 const& centre, NVec2 const& halfExtents, bool strong) {
  if (!DestructionFinite(centre) || !DestructionFinite(halfExtents)) return;
  WorldComponent* location = LocationFor(*this, "Destroy");
  if (!location) return;
  const RegionEdges edges = EdgesOf(ActiveRegion, location->CurrentLoc.Room);
  const BlockRange r = RangeOf(centre, halfExtents);
  // A box at the region's edge reaches the block beyond it too.
  const int32_t startX = r.x0 == edges.L ? r.x0 - 2 : r.x0;
  const int32_t startY = r.y0 == edges.T ? r.y0 - 2 : r.y0;
  const int32_t endX = r.x1 == edges.R - 2 ? r.x1 + 3 : r.x1 + 1;
  const int32_t endY = r.y1 == edges.B - 2 ? r.y1 + 3 : r.y1 + 1;
  for (int32_t x = startX; x <= endX; ++x)
    for (int32_t y = startY; y <= endY; ++y) Destroy_Inner(location, x, y, strong);
}

void VorlikWorld::Destroy(NVec2 const& centre, float radius, bool strong) {
  if (!DestructionFinite(centre) || !std::isfinite(radius)) return;
  WorldComponent* location = LocationFor(*this, "Destroy");
  if (!location) return;
  const RegionEdges edges = EdgesOf(ActiveRegion, location->CurrentLoc.Room);
  const BlockRange r = RangeOf(centre, NVec2(radius, radius));

  BlastBlocks.clear();
  const float limit = radius * radius;
  for (int32_t bx = r.x0; bx <= r.x1; bx += 2)
    for (int32_t by = r.y0; by <= r.y1; by += 2) {
      const float dx = float(bx) * 8.0f + 8.0f - centre.x;
      const float dy = float(by) * 8.0f + 8.0f - centre.y;
      if (radius >= 0.0f && dx * dx + dy * dy <= limit) BlastBlocks.push(POINT(bx, by));
    }

  // Blocks just inside the region's edges take the block beyond along; the
  // walk reaches the added blocks too, so a corner gets its diagonal.
  for (unsigned i = 0; i < BlastBlocks.size(); ++i) {
    const POINT block = BlastBlocks[i];
    const auto add = [this, i](int64_t x, int64_t y) {
      const POINT beyond{int32_t(x), int32_t(y)};
      if (BlastBlocks.find(beyond) < 0) BlastBlocks.insert(beyond, i + 1);
    };
    if (block.x == edges.L) add(edges.L - 2, block.y);
    if (block.y == edges.T) add(block.x, edges.T - 2);
    if (block.x == edges.R - 2) add(edges.R, block.y);
    if (block.y == edges.B - 2) add(block.x, edges.B);
  }

  for (unsigned i = 0; i < BlastBlocks.size(); ++i) {
    const POINT block = BlastBlocks[i];
    for (int32_t x = block.x; x <= block.x + 1; ++x)
      for (int32_t y = block.y; y <= block.y + 1; ++y) Destroy_Inner(location, x, y, strong);
  }
}

void VorlikWorld::Destroy_Inner(WorldComponent* location, int cellX, int cellY, bool strong) {
  if (!location) return;
  const POINT room = location->CurrentLoc.Room;
  const int type = GetCellType(room.x, room.y, cellX, cellY);
  if (type != VTT_Soft && !(type == VTT_Hard && strong)) return;

  // Applied at the next update: every caller in this step still sees the
  // old type.
  DestroyedTiles.push(DestroyedTile{room.x, room.y, cellX, cellY});

  if ((cellX & 1) != 0 || (cellY & 1) != 0) return;
  VorlikGame* game = OwningGame(*this);
  if (!game) return;
  NVec2 centre(float(cellX) * 8.0f + 8.0f, float(cellY) * 8.0f + 8.0f);
  if (NEntity* lootEntity = game->GetWorldLootEntity())
    if (LootComponent* loot = lootEntity->GetComponent<LootComponent>()) loot->DropLoot(&centre);
  SpawnSparkle(*game, centre);
}

void VorlikWorld::Crumble(NVec2 const& centre, NVec2 const& halfExtents) {
  if (!DestructionFinite(centre) || !DestructionFinite(halfExtents)) return;
  WorldComponent* location = LocationFor(*this, "Crumble");
  if (!location) return;
  const POINT room = location->CurrentLoc.Room;
  const BlockRange r = RangeOf(centre, halfExtents);
  const float clock = GameClock(OwningGame(*this));
  for (int32_t x = r.x0; x <= r.x1 + 1; ++x)
    for (int32_t y = r.y0; y <= r.y1 + 1; ++y) {
      if (GetCellType(room.x, room.y, x, y) != VTT_Crumbling) continue;
      bool held = false;
      for (const CrumblingTile& c : CrumblingTiles)
        if (c.RoomX == room.x && c.RoomY == room.y && c.CellX == x && c.CellY == y) {
          held = true;
          break;
        }
      if (!held) CrumblingTiles.push(CrumblingTile{room.x, room.y, x, y, clock, kCrumbleSteps});
    }
}

void VorlikWorld::ApplyDestructionRecord(int roomX, int roomY, int cellX, int cellY) {
  VorlikRoom* room = FindRoomForWrite(roomX, roomY);
  if (!room || cellX < 0 || cellX >= kDestructionWidth || cellY < 0 || cellY >= kDestructionHeight) {
    NLog("VorlikWorld: destruction record room (%d, %d) cell (%d, %d) is outside the map; skipped", roomX, roomY,
         cellX, cellY);
    return;
  }
  EmptyCell(room->Tiles[1][cellX][cellY]);
}

void VorlikWorld::Update(float /*stepSeconds*/) {
  VorlikGame* game = OwningGame(*this);
  WorldComponent* location = game ? game->GetWorldComponent() : nullptr;
  bool changed = false;

  if (!DestroyedTiles.empty()) {
    for (const DestroyedTile& cell : DestroyedTiles) {
      int32_t roomX = cell.RoomX, roomY = cell.RoomY, cellX = cell.CellX, cellY = cell.CellY;
      WrapCoords(roomX, roomY, cellX, cellY);
      VorlikRoom* room = FindRoomForWrite(roomX, roomY);
      if (!room) continue;
      EmptyCell(room->Tiles[1][cellX][cellY]);
      if (location) location->RecordDestructionForCurrentMap(roomX, roomY, cellX, cellY);
    }
    DestroyedTiles.clear();
    changed = true;
  }

  const float clock = GameClock(game);
  for (unsigned i = 0; i < CrumblingTiles.size();) {
    CrumblingTile& crumbling = CrumblingTiles[i];
    if (!(clock - crumbling.StepTime > kCrumbleInterval)) {
      ++i;
      continue;
    }
    changed = true;
    int32_t roomX = crumbling.RoomX, roomY = crumbling.RoomY, cellX = crumbling.CellX, cellY = crumbling.CellY;
    WrapCoords(roomX, roomY, cellX, cellY);
    // A cell of a room outside the region waits until the player is back.
    if (roomX < ActiveRegion.left || roomX >= ActiveRegion.right || roomY < ActiveRegion.top ||
        roomY >= ActiveRegion.bottom) {
      ++i;
      continue;
    }
    VorlikRoom* room = FindRoomForWrite(roomX, roomY);
    if (room && crumbling.StepsLeft > 0) {
      // The sheet's next column holds the next picture of the crumbling.
      VorlikTile& tile = room->Tiles[1][cellX][cellY];
      tile.Column = int32_t(uint32_t(tile.Column) + 1u);
      --crumbling.StepsLeft;
      crumbling.StepTime = clock;
      ++i;
      continue;
    }
    if (room) {
      EmptyCell(room->Tiles[1][cellX][cellY]);
      if (location) location->RecordDestructionForCurrentMap(roomX, roomY, cellX, cellY);
    }
    CrumblingTiles.erase(i);
  }

  // One rebuild per step, however many cells changed.
  if (RebuildRequested) {
    RebuildRequested = false;
    if (game) game->RebuildBackgroundLayer();
  } else if (changed && game) {
    game->RebuildBackgroundLayer();
  }
}
