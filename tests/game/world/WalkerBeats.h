#pragma once
// Where the shipped campaign's walkers can be, worked out from an area's
// cells as the game reads them: a walker paces its floor between the cells
// that stop it (walls and hint lines; soft and crumbling blocks may be
// broken, so they do not), raised by its jump when its behaviours jump.
// Shared by the tests that keep players clear of what walkers reach.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/math/NVecMath.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/VorlikTileType.h"
#include "game/world/VorlikWorld.h"

namespace walker_beats {

// A box in an area's pixels.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
  Box Grown(float x, float y) const { return Box{left - x, top - y, right + x, bottom + y}; }
  // Boxes that touch count as meeting: a body's edge on the player's hurts.
  bool Meets(const Box& o) const {
    return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
  // The room between the two across: 0 where they overlap.
  float Gap(const Box& o) const { return std::max({0.0f, o.left - right, left - o.right}); }
};

inline std::string Describe(const Box& b) {
  char text[96];
  std::snprintf(text, sizeof text, "x %g..%g, y %g..%g", b.left, b.right, b.top, b.bottom);
  return text;
}

// One area as the game plays it, its cells read through the world with the
// area active, its pixels counted from its top-left room.
struct AreaCells {
  VorlikWorld* world;
  RECT rooms;
  int Columns() const { return int(rooms.right - rooms.left) * kRoomCellsX; }
  int Rows() const { return int(rooms.bottom - rooms.top) * kRoomCellsY; }
  int Type(int column, int row) const { return world->GetCellType(rooms.left, rooms.top, column, row); }
  static int Cell(float pixels) { return int(std::floor(pixels / float(kCellPixels))); }
};

// What a walker stands on.
inline bool IsGround(int type) { return IsWallType(type) || type == VTT_Ledge; }
// What stops a walker for good: walls that nothing breaks, and the hints
// (a leaping walker passes an edge hint, never a wall hint).
inline bool StopsWalker(int type, bool leaps) {
  if (type == VTT_Soft || type == VTT_Crumbling) return false;
  return IsWallType(type) || type == VTT_HintWall || (!leaps && type == VTT_HintEdge);
}

// A walker's floor: the run of cells its body fits along, between the
// cells that stop it, over ground all the way; its body's reach over it.
inline bool WalkerBeat(const AreaCells& cells, NVec2 at, NVec2 half, bool leaps, float jump, Box& beat,
                       std::string& why) {
  const int column = AreaCells::Cell(at.x);
  const int height = int(std::ceil(2 * half.y / kCellPixels));
  int floor = AreaCells::Cell(at.y + half.y - 0.5f) + 1;
  while (floor < cells.Rows() && !IsGround(cells.Type(column, floor))) ++floor;
  if (floor >= cells.Rows()) {
    why = "has no floor below it";
    return false;
  }
  auto blocked = [&](int c) {
    for (int row = floor - height; row < floor; ++row)
      if (StopsWalker(cells.Type(c, row), leaps)) return true;
    return false;
  };
  int left = column, right = column;
  while (!blocked(left - 1)) {
    if (!IsGround(cells.Type(left - 1, floor))) {
      why = "walks off its floor at x " + std::to_string((left - 1) * kCellPixels);
      return false;
    }
    --left;
  }
  while (!blocked(right + 1)) {
    if (!IsGround(cells.Type(right + 1, floor))) {
      why = "walks off its floor at x " + std::to_string((right + 2) * kCellPixels);
      return false;
    }
    ++right;
  }
  beat = Box{float(left * kCellPixels), float(floor * kCellPixels) - 2 * half.y - (leaps ? jump : 0.0f),
             float((right + 1) * kCellPixels), float(floor * kCellPixels)};
  return true;
}

}  // namespace walker_beats
