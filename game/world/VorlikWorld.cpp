/*
 * Answers what a cell of the map collides as, including cells where the map has no room.
 * GetCellType carries the cell through three steps: WrapCoords finds the room it falls in,
 * GetTileAt fetches the tile and judges the room against ActiveRegion, and UnpackTile turns both
 * into a type through the palette's collision table. The judgement travels beside the tile as a
 * RoomExistence, because the same empty tile means open air, a wall or a deadly pit depending on
 * where it lies. The lookups change nothing in the world, while ClearMapData takes away the
 * palettes they read.
 */
#include "game/world/VorlikWorld.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kWorldWidth = VorlikRoom::Width;
constexpr int kWorldHeight = VorlikRoom::Height;

// Room coordinates come from files and from callers stepping past the edge
// of the grid; sums wrap instead of overflowing.
int32_t WorldWrappingAdd(int32_t a, int64_t b) { return int32_t(uint32_t(a) + uint32_t(uint64_t(b))); }

// Floor division and its remainder, for any sign.
void FloorDivide(int32_t value, int32_t size, int64_t& quotient, int32_t& remainder) {
  // C++ division rounds toward zero, so a negative remainder is moved up by one size and the
  // quotient down by one. For -33 and size 32, -1 remainder -1 becomes -2 remainder 31.
  int64_t q = int64_t(value) / size;
  int64_t r = int64_t(value) % size;
  if (r < 0) {
    r += size;
    --q;
  }
  quotient = q;
  remainder = int32_t(r);
}

// The empty tile answered for cells of rooms that do not exist. Read-only:
// no caller can change what the next caller sees.
const VorlikTile kNoTile{-1, -1, TK_Empty, 0, 0};

}  // namespace

// ---------------------------------------------------------------------------
// Records

int32_t CustomTile::ChooseStateIndex(const CustomTileSwitch& which) const {
  static const NHashedString kReplace("Replace");
  static const NHashedString kVisual("Visual");
  static const NHashedString kCollision("Collision");
  static const NHashedString kForcing[] = {NHashedString("NoClimb"), NHashedString("NoEffects"),
                                           NHashedString("VKill"), NHashedString("HKill")};
  // A forcing name wins over "Replace" and holds for every aspect, so it is tested first.
  for (const NHashedString& name : kForcing)
    if (!Definition.GetChildByName(name).Null) return 1;
  const NDefFileNode& replace = Definition.GetChildByName(kReplace);
  if (replace.Null) return 0;
  if (which.Aspect != 0 && which.Aspect != 1) return 1;
  const NString* value = replace.Keys(which.Aspect == 0 ? kVisual : kCollision);
  if (!value) return 1;
  // Text that does not start with a number reads as 0 and so picks state 0.
  const long index = std::strtol(value->text, nullptr, 10);
  // A number too large for the result becomes -1, which ChooseState answers with state 0, just as
  // it does an index past the list.
  if (index < INT32_MIN || index > INT32_MAX) return -1;
  return int32_t(index);
}

const CustomTileState* CustomTile::ChooseState(const CustomTileSwitch& which) const {
  if (States.empty()) return nullptr;
  const int32_t index = ChooseStateIndex(which);
  // A forced index of 1 on a tile with a single state lands here and gives that state.
  if (index < 0 || unsigned(index) >= States.size()) return &States[0];
  return &States[unsigned(index)];
}

// The table runs down one column after another: with a stride of 10, column 3, row 4 is entry 3 *
// 10 + 4 = 34. On false, type is left untouched, and UnpackTile relies on that to keep its preset
// 0.
bool PerPaletteDatum::GetCollisionType(int32_t column, int32_t row, uint8_t& type) const {
  if (!CollisionTypes || column < 0 || row < 0 || column >= CollisionColumns || row >= CollisionStride)
    return false;
  type = CollisionTypes[size_t(column) * size_t(CollisionStride) + size_t(row)];
  return true;
}

// ---------------------------------------------------------------------------
// Construction and clearing

VorlikWorld::VorlikWorld() {
  DestroyedTiles.setMinCapacity(64);
  DestroyedTiles.noShrink = true;
  CrumblingTiles.setMinCapacity(64);
  CrumblingTiles.noShrink = true;
}

// Goes through ClearMapData so that the hook also runs before the palettes die with the world.
VorlikWorld::~VorlikWorld() { ClearMapData(); }

void VorlikWorld::ClearMapData() {
  // No mesh may keep a reference into the animations about to be freed.
  if (BeforePalettesCleared) BeforePalettesCleared();
  // Gives up this datum's share of the table only; a copy held elsewhere keeps its bytes alive.
  // Rooms are not cleared, so their tiles may name palettes that are gone, which UnpackTile's
  // range check catches.
  for (PerPaletteDatum& palette : Palettes) palette.CollisionTypes.reset();
  Palettes.clear();
  DestroyedTiles.clear();
  CrumblingTiles.clear();
}

// ---------------------------------------------------------------------------
// Lookups

const VorlikRoom* VorlikWorld::FindRoom(int32_t x, int32_t y) const {
  // A missing column and a missing room within a column both give null.
  const RoomColumn* column = Rooms(x);
  return column ? (*column)(y) : nullptr;
}

VorlikRoom* VorlikWorld::FindRoomForWrite(int32_t x, int32_t y) {
  RoomColumn* column = Rooms(x);
  return column ? (*column)(y) : nullptr;
}

bool VorlikWorld::HasRoom(POINT room) const { return FindRoom(room.x, room.y) != nullptr; }

// Only computes the position; whether the map has a room there is for HasRoom to say.
POINT VorlikWorld::GetNextRoomOver(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  return POINT{WorldWrappingAdd(x, dx), WorldWrappingAdd(y, dy)};
}

void VorlikWorld::WrapCoords(int32_t& roomX, int32_t& roomY, int32_t& cellX, int32_t& cellY) {
  // One division instead of a step per room: a far cell costs the same as a near one.
  int64_t rooms;
  // The cell is passed by value and receives its own remainder. Cell 70 of room 5 gives 70 = 2 *
  // 32 + 6, so cell 6 of room 7; cell -1 gives cell 31 of room 4.
  FloorDivide(cellX, kWorldWidth, rooms, cellX);
  roomX = WorldWrappingAdd(roomX, rooms);
  FloorDivide(cellY, kWorldHeight, rooms, cellY);
  roomY = WorldWrappingAdd(roomY, rooms);
}

const VorlikTile& VorlikWorld::GetTileAt(POINT room, POINT cell, int layer, RoomExistence& existence) const {
  existence = RE_Present;
  // Held in 64 bits so that R - 1 and B - 1 cannot overflow, whatever the region holds.
  const int64_t L = ActiveRegion.left, T = ActiveRegion.top, R = ActiveRegion.right, B = ActiveRegion.bottom;
  const int64_t x = room.x, y = room.y;
  const bool inColumns = L <= x && x < R;
  const VorlikRoom* found = FindRoom(room.x, room.y);

  if (found) {
    // With the lock shut, a room within the region's columns stays present at any height, and one
    // beside them becomes void.
    if (EventLockQuery && EventLockQuery()) {
      existence = inColumns ? RE_Present : RE_Void;
    } else if (inColumns) {
      existence = RE_Present;
    } else if (y >= T) {
      existence = RE_Beyond;
    } else {
      // Beside and above the region: open only where the region's own
      // column has a room at that height, or no rooms at all. The nearest
      // column; an empty region gives its left edge.
      const int32_t c = int32_t(std::max(L, std::min(x, R - 1)));
      // With region columns 2 to 4, a room in column 7 is judged by column 4.
      existence = (!Rooms.exists(c) || FindRoom(c, room.y)) ? RE_Beyond : RE_Void;
    }
    // Checked only after existence is settled, so a caller with a cell or layer out of range still
    // learns how the room stands.
    if (layer < 0 || layer >= VorlikRoom::Layers || cell.x < 0 || cell.x >= kWorldWidth || cell.y < 0 ||
        cell.y >= kWorldHeight)
      return kNoTile;
    return found->Tiles[layer][cell.x][cell.y];
  }

  if (inColumns) {
    // A gap in the region's columns kills unless it lies above the top row. That covers holes
    // inside the region as well as everything below it.
    existence = y < T ? RE_Above : RE_Pit;
    return kNoTile;
  }
  // Left or right of the region: open when the edge room's edge leads on.
  const int32_t c = int32_t(std::max(L, std::min(x, R - 1)));
  // The same clamping for rows, so a position beside the region but higher or lower is judged by
  // the nearest corner room.
  const int32_t r = int32_t(std::max(T, std::min(y, B - 1)));
  if (const VorlikRoom* edgeRoom = FindRoom(c, r)) {
    const EdgeTransition& edge = edgeRoom->Edges[x < L ? RoomEdge_Left : RoomEdge_Right];
    // A target in another map cannot be looked up here and is taken as leading on; a target in
    // this map must exist. The open edge then answers present with the empty tile, which unpacks
    // to None and can be walked through.
    if (edge.HasTargetRoom && (edge.HasTargetMap || HasRoom(edge.TargetRoom))) {
      existence = RE_Present;
      return kNoTile;
    }
  }
  // Above the region but outside its columns, the space is open only over a room level with the
  // region's top row. Everywhere else is solid.
  existence = (y < T && FindRoom(room.x, int32_t(T))) ? RE_Above : RE_Void;
  return kNoTile;
}

int VorlikWorld::UnpackTile(const VorlikTile& tile, const RoomExistence& existence) const {
  // Void and pit are decided before the tile is looked at, since the empty tile that comes with
  // them would otherwise read as None.
  if (existence == RE_Void) return VTT_VoidSolid;
  if (existence == RE_Pit) return VTT_VKill;
  // An all-zero cell of a new room is not empty by this test: it reads sheet tile (0, 0) of
  // palette 0.
  if (tile.IsEmpty()) return existence == RE_Beyond ? VTT_HintWall : VTT_None;

  // Stays 0, which is None, whenever a range check below fails.
  uint8_t type = 0;
  if (tile.Palette >= 0 && unsigned(tile.Palette) < Palettes.size()) {
    const PerPaletteDatum& palette = Palettes[unsigned(tile.Palette)];
    switch (tile.Kind) {
      case TK_Static:
        palette.GetCollisionType(tile.Column, tile.Row, type);
        break;
      case TK_Animated:
        // Collides as its first frame, whichever frame is shown.
        if (tile.Column >= 0 && unsigned(tile.Column) < palette.AnimatedTiles.size()) {
          const AnimatedTile& animated = palette.AnimatedTiles[unsigned(tile.Column)];
          if (!animated.Frames.empty())
            palette.GetCollisionType(animated.Frames[0].Column, animated.Frames[0].Row, type);
        }
        break;
      case TK_Custom:
        if (tile.Column >= 0 && unsigned(tile.Column) < palette.CustomTiles.size()) {
          // Aspect 1 asks for the state to collide as, which may differ from the one drawn.
          const CustomTileState* state =
              palette.CustomTiles[unsigned(tile.Column)].ChooseState(CustomTileSwitch{1});
          if (state) palette.GetCollisionType(state->Column, state->Row, type);
        }
        break;
      default:
        // Any other kind reads the table's first entry.
        palette.GetCollisionType(0, 0, type);
        break;
    }
  }
  // A table entry of None in a room beside the region becomes a hint wall, just as an empty tile
  // does there.
  if (type == VTT_None && existence == RE_Beyond) return VTT_HintWall;
  return type;
}

int VorlikWorld::GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) const {
  WrapCoords(roomX, roomY, cellX, cellY);
  // Layer 1 is asked first and layer 0 only when it gives None. Layer 2 is not read.
  for (int layer = 1; layer >= 0; --layer) {
    RoomExistence existence;
    const VorlikTile* tile = &GetTileAt(POINT{roomX, roomY}, POINT{cellX, cellY}, layer, existence);
    // Above the region the top row of the room below repeats upward, one room high.
    if (existence == RE_Above)
      tile = &GetTileAt(POINT{roomX, WorldWrappingAdd(roomY, 1)}, POINT{cellX, 0}, layer, existence);
    // The second lookup has overwritten existence, so the tile is judged by the room below. With
    // the region's top at 2, room row 1 repeats the top cells of row 2, while row 0 finds only the
    // missing row 1 and stays open.
    const int type = UnpackTile(*tile, existence);
    if (type != VTT_None || layer == 0) return type;
  }
  return VTT_None;
}

int32_t VorlikWorld::CellKey(int32_t cellX, int32_t cellY) {
  // The mask keeps the sign bits of a negative x out of y's half: x = -1, y = 2 gives 0x0002FFFF.
  // Shifting unsigned values keeps a negative y well defined.
  return int32_t((uint32_t(cellY) << 16) | (uint32_t(cellX) & 0xFFFFu));
}

// A type added to the enum needs its own case here, or it falls through to the null name.
NHashedString VorlikWorld::GetPhysMatForTileType(VorlikTileType type) {
  switch (type) {
    case VTT_None:
      return PM_VTT_None;
    case VTT_Solid:
      return PM_VTT_Solid;
    case VTT_Deadly:
      return PM_VTT_Deadly;
    case VTT_Ledge:
      return PM_VTT_Ledge;
    case VTT_Water:
      return PM_VTT_Water;
    case VTT_Ice:
      return PM_VTT_Ice;
    case VTT_Toxic:
      return PM_VTT_Toxic;
    case VTT_NoClimb:
      return PM_VTT_NoClimb;
    case VTT_NoEffects:
      return PM_VTT_NoEffects;
    case VTT_Ladder:
      return PM_VTT_Ladder;
    case VTT_Soft:
      return PM_VTT_Soft;
    case VTT_Hard:
      return PM_VTT_Hard;
    case VTT_VKill:
      return PM_VTT_VKill;
    case VTT_HKill:
      return PM_VTT_HKill;
    case VTT_Crumbling:
      return PM_VTT_Crumbling;
    case VTT_Reserved:
      return PM_VTT_Reserved;
    case VTT_Water_Exit:
      return PM_VTT_Water_Exit;
    case VTT_HintEdge:
      return PM_VTT_HintEdge;
    case VTT_HintWall:
      return PM_VTT_HintWall;
    case VTT_VoidSolid:
      return PM_VTT_VoidSolid;
    case VTT_Custom:
      return PM_VTT_Custom;
  }
  return NHashedString();
}
