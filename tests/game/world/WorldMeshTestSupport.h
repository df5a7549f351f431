#pragma once
// Worlds for the world-drawing tests: rooms whose cells start empty (a new
// room's cells are all static tile (0, 0), which would draw everywhere), a
// palette with known atlas values, custom and animated tiles, and a small
// sub-palette table.

#include <gtest/gtest.h>

#include "engine/deffile/NDefFile.h"
#include "game/world/VorlikWorld.h"
#include "game/world/WorldMesh.h"

namespace world_draw_test {

inline NHashedString H(const char* text) { return NHashedString(text); }

// Room (x, y) with every cell of every layer empty.
inline VorlikRoom& EmptyRoom(VorlikWorld& world, int x, int y) {
  VorlikRoom& room = world.Rooms[x][y];
  for (auto& layer : room.Tiles)
    for (auto& column : layer)
      for (VorlikTile& tile : column) tile = VorlikTile{-1, -1, TK_Empty, 0, 255};
  return room;
}

inline VorlikTile Tile(int column, int row, TileKind kind, int palette, int subpalette) {
  return VorlikTile{column, row, kind, palette, subpalette};
}

// Atlas values that keep every coordinate exact in binary: u = px / 64 +
// 0.5, v = py / 32 + 0.25.
inline PerPaletteDatum AtlasPalette() {
  PerPaletteDatum palette;
  palette.AtlasScaleU = 1.0f / 64.0f;
  palette.AtlasScaleV = 1.0f / 32.0f;
  palette.AtlasOffsetU = 0.5f;
  palette.AtlasOffsetV = 0.25f;
  return palette;
}

// A custom tile with states (0, 0), (1, 1), (3, 2) and the given children
// of its definition: "Replace" with keys, or marker children.
inline CustomTile Custom(std::initializer_list<std::pair<const char*, const char*>> replaceKeys,
                         std::initializer_list<const char*> markers = {}, bool withReplace = true) {
  CustomTile tile;
  if (withReplace) {
    NDefFileNode replace;
    replace.Name = H("Replace");
    for (const auto& key : replaceKeys) replace.SetKeyValue(H(key.first), key.second);
    tile.Definition.AddChild(replace);
  }
  for (const char* marker : markers) {
    NDefFileNode child;
    child.Name = H(marker);
    tile.Definition.AddChild(child);
  }
  const int states[3][2] = {{0, 0}, {1, 1}, {3, 2}};
  for (const auto& s : states) {
    CustomTileState state;
    state.Column = s[0];
    state.Row = s[1];
    tile.States.push(state);
  }
  return tile;
}

// Sub-palettes 0 and 1 at exact positions; the table is global, so a test
// that fills it empties it again.
class SubPalTable {
 public:
  SubPalTable() {
    WorldMesh::SubPalAtlasCoords_Indexed.clear();
    WorldMesh::SubPalAtlasCoords_Indexed.push(NVec2(0.125f, 0.5f));
    WorldMesh::SubPalAtlasCoords_Indexed.push(NVec2(0.25f, 0.75f));
  }
  ~SubPalTable() { WorldMesh::SubPalAtlasCoords_Indexed.clear(); }
};

inline void ExpectVec(const NVec3& actual, const NVec3& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}
inline void ExpectVec(const NVec2& actual, const NVec2& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
}

}  // namespace world_draw_test
