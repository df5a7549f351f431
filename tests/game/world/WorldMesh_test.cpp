// The static world mesh's vertices worked out on the CPU: positions in the
// current room's frame, tile-atlas and sub-palette coordinates, custom tile
// states, the cells left out, the area cap; the sub-palette table read from
// its definition; and the state a custom tile is drawn and collides in.
#include <gtest/gtest.h>

#include <vector>

#include "game/frame/VorlikGame.h"
#include "game/world/WorldMesh.h"
#include "tests/game/world/WorldMeshTestSupport.h"

using namespace world_draw_test;

namespace {

struct Quad {
  NVec3 topLeft;
  NVec2 atlasTopLeft, atlasBottomRight;
  NVec2 subpal;
};

void ExpectQuads(const WorldMeshVertices& v, const std::vector<Quad>& expected) {
  ASSERT_EQ(v.Positions.size(), expected.size() * 4);
  ASSERT_EQ(v.AtlasCoords.size(), expected.size() * 4);
  ASSERT_EQ(v.SubPalCoords.size(), expected.size() * 4);
  for (size_t q = 0; q < expected.size(); ++q) {
    SCOPED_TRACE(testing::Message() << "quad " << q);
    const Quad& e = expected[q];
    const NVec3 p = e.topLeft;
    // Top-left, top-right, bottom-left, bottom-right.
    ExpectVec(v.Positions[q * 4 + 0], p);
    ExpectVec(v.Positions[q * 4 + 1], NVec3(p.x + 8, p.y, p.z));
    ExpectVec(v.Positions[q * 4 + 2], NVec3(p.x, p.y + 8, p.z));
    ExpectVec(v.Positions[q * 4 + 3], NVec3(p.x + 8, p.y + 8, p.z));
    const NVec2 a = e.atlasTopLeft, b = e.atlasBottomRight;
    ExpectVec(v.AtlasCoords[q * 4 + 0], a);
    ExpectVec(v.AtlasCoords[q * 4 + 1], NVec2(b.x, a.y));
    ExpectVec(v.AtlasCoords[q * 4 + 2], NVec2(a.x, b.y));
    ExpectVec(v.AtlasCoords[q * 4 + 3], b);
    for (int k = 0; k < 4; ++k) ExpectVec(v.SubPalCoords[q * 4 + size_t(k)], e.subpal);
  }
}

// Current room (1, 0) with room (0, 0) to its left. Layer 1 holds three
// drawn cells and every kind of cell that must be left out; layers 0 and 2
// hold a cell each that a layer-1 build must not see.
class TinyRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    PerPaletteDatum palette = AtlasPalette();
    palette.CustomTiles.push(Custom({{"Visual", "2"}, {"Collision", "3"}}));
    palette.CustomTiles.push(CustomTile());  // no states
    world.Palettes.push(palette);
    world.SubpaletteRemap.insert(255, 1);

    VorlikRoom& left = EmptyRoom(world, 0, 0);
    VorlikRoom& current = EmptyRoom(world, 1, 0);
    // Sub-palette 7 is past the table: drawn as none.
    left.Tiles[1][0][0] = Tile(0, 0, TK_Static, 0, 7);
    current.Tiles[1][2][3] = Tile(5, 1, TK_Static, 0, 0);
    // Custom tile 0 in state 2, sheet (3, 2); sub-palette 1 remapped to 255.
    current.Tiles[1][4][0] = Tile(0, 0, TK_Custom, 0, 1);
    // Left out: animated, a palette past the list, no tile, a custom tile
    // past the list, a custom tile without states, the empty kind.
    current.Tiles[1][5][5] = Tile(0, 0, TK_Animated, 0, 0);
    current.Tiles[1][6][5] = Tile(1, 1, TK_Static, 1, 0);
    current.Tiles[1][7][5] = Tile(-1, 3, TK_Static, 0, 0);
    current.Tiles[1][8][5] = Tile(2, 0, TK_Custom, 0, 0);
    current.Tiles[1][9][5] = Tile(1, 0, TK_Custom, 0, 0);
    current.Tiles[1][10][5] = Tile(1, 1, TK_Empty, 0, 0);
    current.Tiles[0][2][3] = Tile(9, 9, TK_Static, 0, 0);
    current.Tiles[2][2][3] = Tile(9, 9, TK_Static, 0, 0);
  }

  VorlikWorld world;
  SubPalTable table;
};

}  // namespace

TEST_F(TinyRoom, TheGoldenVerticesOfLayerOne) {
  WorldMeshVertices v;
  ASSERT_TRUE(WorldMesh::BuildVertices(world, RECT{0, 0, 2, 1}, 1, POINT(1, 0), v));
  // Room by room from the left, column by column, row by row within a room.
  ExpectQuads(v, {
                     // Room on the left: x - 256; sub-palette 7 is none.
                     {NVec3(-256, 0, 14), NVec2(0.5f, 0.25f), NVec2(0.625f, 0.5f), NVec2(0, 0)},
                     // Cell (2, 3), sheet (5, 1), sub-palette 0.
                     {NVec3(16, 24, 14), NVec2(1.125f, 0.5f), NVec2(1.25f, 0.75f), NVec2(0.125f, 0.5f)},
                     // Custom: drawn state 2 at sheet (3, 2); remapped to 255.
                     {NVec3(32, 0, 14), NVec2(0.875f, 0.75f), NVec2(1.0f, 1.0f), NVec2(0, 0)},
                 });
}

TEST_F(TinyRoom, LayersKeepTheirDepthsAndOnlyTheirOwnCells) {
  struct Case {
    int layer;
    float z;
  };
  const Case kCases[] = {{0, 15.0f}, {2, -5.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layer);
    WorldMeshVertices v;
    ASSERT_TRUE(WorldMesh::BuildVertices(world, RECT{1, 0, 2, 1}, c.layer, POINT(1, 0), v));
    ExpectQuads(v, {{NVec3(16, 24, c.z), NVec2(1.625f, 2.5f), NVec2(1.75f, 2.75f), NVec2(0.125f, 0.5f)}});
  }
  EXPECT_EQ(WorldMesh::LayerDepth(1), 14.0f);
  EXPECT_EQ(WorldMesh::LayerDepth(3), 0.0f);
  EXPECT_EQ(WorldMesh::LayerDepth(-1), 0.0f);
}

TEST_F(TinyRoom, AreasWithNothingToDrawOrTooLargeGiveNoQuads) {
  struct Case {
    const char* what;
    RECT area;
    int layer;
    bool accepted;
  };
  const Case kCases[] = {
      {"rooms the map lacks", RECT{5, 5, 7, 6}, 1, true},
      {"an empty area", RECT{1, 0, 1, 1}, 1, true},
      {"a turned-over area", RECT{2, 1, 0, 0}, 1, true},
      {"a layer that does not exist", RECT{0, 0, 2, 1}, 3, true},
      {"65 rooms", RECT{0, 0, 65, 1}, 1, false},
      {"an area whose product overflows 32 bits", RECT{-2000000000, -2000000000, 2000000000, 2000000000}, 1,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WorldMeshVertices v;
    v.Positions.push_back(NVec3(1, 2, 3));  // what was there goes
    EXPECT_EQ(WorldMesh::BuildVertices(world, c.area, c.layer, POINT(1, 0), v), c.accepted);
    EXPECT_EQ(v.QuadCount(), 0u);
    EXPECT_TRUE(v.AtlasCoords.empty());
  }
  // At the cap the area is built.
  WorldMeshVertices v;
  EXPECT_TRUE(WorldMesh::BuildVertices(world, RECT{0, 0, 64, 1}, 1, POINT(1, 0), v));
  EXPECT_EQ(v.QuadCount(), 3u);
}

TEST(WorldMeshIndices, EveryQuadIsTwoTrianglesOfItsOwnFourVertices) {
  uint16_t indices[18];
  WorldMesh::FillQuadIndices(indices, 3);
  const uint16_t kExpected[18] = {0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7, 8, 10, 9, 9, 10, 11};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(indices[i], kExpected[i]) << i;
  // The last quad a 16-bit buffer reaches.
  uint16_t last[6];
  std::vector<uint16_t> all(size_t(WorldMesh::kQuadsPerBuffer) * 6);
  WorldMesh::FillQuadIndices(all.data(), WorldMesh::kQuadsPerBuffer);
  std::copy(all.end() - 6, all.end(), last);
  EXPECT_EQ(last[0], 65532);
  EXPECT_EQ(last[5], 65535);
}

TEST(WorldMeshSubPalettes, NumbersAreRemappedAndUnknownOnesDrawAsNone) {
  SubPalTable table;
  NUtilMap<int, int> remap;
  remap.insert(1, 0);    // 0 -> 1
  remap.insert(255, 1);  // 1 -> 255
  remap.insert(9, 2);    // 2 -> 9, past the table
  struct Case {
    int subpalette;
    NVec2 expected;
  };
  const Case kCases[] = {{0, NVec2(0.25f, 0.75f)}, {1, NVec2(0, 0)},  {2, NVec2(0, 0)},
                         {255, NVec2(0, 0)},       {-4, NVec2(0, 0)}, {3, NVec2(0, 0)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.subpalette);
    ExpectVec(WorldMesh::SubPalCoordsFor(c.subpalette, remap), c.expected);
  }
}

namespace {

NDefFileNode Entry(const char* name, const char* x, const char* y) {
  NDefFileNode entry;
  entry.Name = H("Subpalette");
  if (name) entry.SetKeyValue(H("Name"), name);
  if (x) entry.SetKeyValue(H("X"), x);
  if (y) entry.SetKeyValue(H("Y"), y);
  return entry;
}

NDefFileNode Definition(const char* width, const char* height, std::initializer_list<NDefFileNode> entries) {
  NDefFileNode list;
  list.Name = H("Subpalettes");
  if (width) list.SetKeyValue(H("Width"), width);
  if (height) list.SetKeyValue(H("Height"), height);
  for (const NDefFileNode& e : entries) list.AddChild(e);
  NDefFileNode root;
  root.AddChild(list);
  return root;
}

class SubPalUpload : public ::testing::Test {
 protected:
  void TearDown() override {
    WorldMesh::SubPalAtlasCoords_Indexed.clear();
    WorldMesh::RcpSubPalAtlasWidth = 0.0f;
    WorldMesh::RcpSubPalAtlasHeight = 0.0f;
  }
};

}  // namespace

TEST_F(SubPalUpload, PositionsAreTexelsOverTheAtlasSizeAndEntriesWithoutANameTakeNoNumber) {
  WorldMesh::UploadSubPalAtlas(Definition(
      "64", "32",
      {Entry("a", "8", "4"), Entry(nullptr, "1", "1"), Entry("b", nullptr, "1"), Entry("c", "16", "0")}));
  EXPECT_EQ(WorldMesh::RcpSubPalAtlasWidth, 1.0f / 64.0f);
  EXPECT_EQ(WorldMesh::RcpSubPalAtlasHeight, 1.0f / 32.0f);
  ASSERT_EQ(WorldMesh::SubPalAtlasCoords_Indexed.size(), 2u);
  ExpectVec(WorldMesh::SubPalAtlasCoords_Indexed[0], NVec2(0.125f, 0.125f));
  ExpectVec(WorldMesh::SubPalAtlasCoords_Indexed[1], NVec2(0.25f, 0.0f));
}

TEST_F(SubPalUpload, AMissingOrUnusableSizeKeepsTheLastAndNoListEmptiesTheTable) {
  WorldMesh::UploadSubPalAtlas(Definition("64", "32", {Entry("a", "8", "4")}));
  // No size keys, then sizes that are no sizes: the last good size stays.
  for (auto sizes : {std::pair<const char*, const char*>{nullptr, nullptr}, {"0", "-2"}}) {
    WorldMesh::UploadSubPalAtlas(Definition(sizes.first, sizes.second, {Entry("a", "16", "8")}));
    EXPECT_EQ(WorldMesh::RcpSubPalAtlasWidth, 1.0f / 64.0f);
    EXPECT_EQ(WorldMesh::RcpSubPalAtlasHeight, 1.0f / 32.0f);
    ASSERT_EQ(WorldMesh::SubPalAtlasCoords_Indexed.size(), 1u);
    ExpectVec(WorldMesh::SubPalAtlasCoords_Indexed[0], NVec2(0.25f, 0.25f));
  }
  NDefFileNode other;
  other.Name = H("Palettes");
  NDefFileNode root;
  root.AddChild(other);
  WorldMesh::UploadSubPalAtlas(root);
  EXPECT_EQ(WorldMesh::SubPalAtlasCoords_Indexed.size(), 0u);
}

TEST(ChooseCustomTileState, TheDefinitionPicksTheStateOfEachAspect) {
  struct Case {
    const char* what;
    CustomTile tile;
    POINT drawn, collides;
  };
  const Case kCases[] = {
      {"Replace Visual 2, Collision 3 (past the states: state 0)",
       Custom({{"Visual", "2"}, {"Collision", "3"}}), POINT(3, 2), POINT(0, 0)},
      {"Replace Visual 1, Collision 2", Custom({{"Visual", "1"}, {"Collision", "2"}}), POINT(1, 1),
       POINT(3, 2)},
      {"a VKill child forces state 1", Custom({{"Visual", "2"}, {"Collision", "0"}}, {"VKill"}), POINT(1, 1),
       POINT(1, 1)},
      {"an HKill child without Replace", Custom({}, {"HKill"}, false), POINT(1, 1), POINT(1, 1)},
      {"Replace without keys", Custom({}), POINT(1, 1), POINT(1, 1)},
      {"neither Replace nor a forcing child", Custom({}, {}, false), POINT(0, 0), POINT(0, 0)},
      {"a negative index", Custom({{"Visual", "-5"}, {"Collision", "99999999999"}}), POINT(0, 0),
       POINT(0, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VorlikGame::ChooseCustomTileState(c.tile, CustomTileSwitch{0}), c.drawn);
    EXPECT_EQ(VorlikGame::ChooseCustomTileState(c.tile, CustomTileSwitch{1}), c.collides);
  }
  EXPECT_EQ(VorlikGame::ChooseCustomTileState(CustomTile(), CustomTileSwitch{0}), POINT(-1, -1));
}
