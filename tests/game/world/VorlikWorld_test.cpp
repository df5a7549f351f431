/*
 * Follows a cell address to the tile type a VorlikWorld gives it, and the type to its physics
 * material. WrapCoords moves a cell into the room it falls in, GetTileAt fetches the tile and
 * judges the room against ActiveRegion, and UnpackTile turns both into a type through the
 * palette's collision table. GetCellType gives the result of the whole path, with the back layer
 * under the main one. The tests fill Palettes, Rooms and ActiveRegion directly and check the steps
 * singly and together. Cell keys, neighbouring rooms and the clearing of map data come last.
 */
#include "game/world/VorlikWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "tests/game/world/TileTypeNamesElsewhere.h"
#include "tests/game/world/WorldTestSupport.h"

namespace {

// Every value a cell's byte can hold: the 21 tile types have their own
// materials, every other value (15, 127, 133, 254 ...) has none.
TEST(VorlikWorldTest, EachTileTypeHasItsOwnMaterialAndOtherValuesHaveNone) {
  const std::map<int, const char*> kMaterials = {
      {0, "PM_VTT_None"},       {1, "PM_VTT_Solid"},        {2, "PM_VTT_Deadly"},
      {3, "PM_VTT_Ledge"},      {4, "PM_VTT_Water"},        {5, "PM_VTT_Ice"},
      {6, "PM_VTT_Toxic"},      {7, "PM_VTT_NoClimb"},      {8, "PM_VTT_NoEffects"},
      {9, "PM_VTT_Ladder"},     {10, "PM_VTT_Soft"},        {11, "PM_VTT_Hard"},
      {12, "PM_VTT_VKill"},     {13, "PM_VTT_HKill"},       {14, "PM_VTT_Crumbling"},
      {128, "PM_VTT_Reserved"}, {129, "PM_VTT_Water_Exit"}, {130, "PM_VTT_HintEdge"},
      {131, "PM_VTT_HintWall"}, {132, "PM_VTT_VoidSolid"},  {255, "PM_VTT_Custom"},
  };
  std::set<int32_t> ids;
  // If two names had the same ID, a wrong material could pass the comparisons below, so the 21 are
  // first shown to differ.
  for (const auto& [value, name] : kMaterials) ids.insert(NHashedString(name).getID());
  ASSERT_EQ(ids.size(), 21u);

  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const NHashedString material = VorlikWorld::GetPhysMatForTileType(static_cast<VorlikTileType>(value));
    const auto known = kMaterials.find(value);
    if (known != kMaterials.end()) {
      EXPECT_EQ(material, NHashedString(known->second));
      EXPECT_STREQ(material.getString(), known->second);
    } else {
      // A value that is no tile type gives the default name, which prints as "NULL" and shares its
      // ID with none of the 21.
      EXPECT_EQ(material, NHashedString());
      EXPECT_STREQ(material.getString(), "NULL");
      EXPECT_EQ(ids.count(material.getID()), 0u);
    }
  }
}

TEST(VorlikWorldTest, EveryCopyOfANameIsOneNameWhateverItsLetterCase) {
  // This file's copies, the game library's and another file's, however the
  // files' static initialisers were ordered.
  EXPECT_EQ(PM_VTT_HintWall.getID(), HintWallIdFromAnotherFile());
  EXPECT_EQ(VorlikWorld::GetPhysMatForTileType(VTT_HintWall).getID(), HintWallIdFromAnotherFile());
  EXPECT_EQ(PM_VTT_Water_Exit.getID(), ThatFilesCopyOfWaterExit());

  struct Case {
    const char* text;
    NHashedString name;
  };
  const Case kCases[] = {
      {"pm_vtt_water_exit", PM_VTT_Water_Exit},
      {"PM_VTT_LADDER", PM_VTT_Ladder},
      {"Pm_Vtt_VoidSolid", PM_VTT_VoidSolid},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NHashedString(c.text), c.name);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Lookups

namespace {

using namespace world_test;

TEST(VorlikWorldLookups, WrapCoordsMovesCellsIntoTheRoomTheyFallIn) {
  struct Case {
    int cellX, cellY;
    int roomX, roomY, wrappedX, wrappedY;  // from room (5, 7)
  };
  // Rooms are 32 by 26 cells and the division rounds down: -65 is -3 * 32 + 31, so room 5 becomes
  // room 2 and the cell 31. In the same way 77 is 2 * 26 + 25, which turns room 7 into 9 and
  // leaves cell 25.
  const Case kCases[] = {
      {0, 0, 5, 7, 0, 0},       {31, 25, 5, 7, 31, 25},  {-1, 0, 4, 7, 31, 0},      {32, 26, 6, 8, 0, 0},
      {-65, 0, 2, 7, 31, 0},    {0, -1, 5, 6, 0, 25},    {0, -27, 5, 5, 0, 25},     {64, 52, 7, 9, 0, 0},
      {-32, -26, 4, 6, 0, 0},   {95, 77, 7, 9, 31, 25},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.cellX) + ", " + std::to_string(c.cellY));
    int32_t rx = 5, ry = 7, cx = c.cellX, cy = c.cellY;
    VorlikWorld::WrapCoords(rx, ry, cx, cy);
    EXPECT_EQ(rx, c.roomX);
    EXPECT_EQ(ry, c.roomY);
    EXPECT_EQ(cx, c.wrappedX);
    EXPECT_EQ(cy, c.wrappedY);
  }
  // The farthest cells span millions of rooms in one step; the room number
  // wraps rather than overflowing.
  int32_t rx = INT32_MIN, ry = INT32_MAX, cx = INT32_MIN, cy = INT32_MAX;
  VorlikWorld::WrapCoords(rx, ry, cx, cy);
  // INT32_MIN is a whole number of rooms, -2^26 times 32, and leaves cell 0; INT32_MAX leaves 23
  // of 26.
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, INT32_MAX % 26);
  // The expected room is worked out unsigned, because taking 2^26 from INT32_MIN would overflow a
  // signed integer, which C++ leaves undefined.
  EXPECT_EQ(rx, int32_t(uint32_t(INT32_MIN) - uint32_t(1u << 26)));
}

TEST(VorlikWorldLookups, CellTypesAreReadThroughTheWrap) {
  VorlikWorld world;
  world.Palettes.push(Palette({{1, 0, VTT_Solid}, {9, 0, VTT_Ladder}, {4, 0, VTT_Water}}));
  for (int x = 1; x <= 6; ++x)
    for (int y = 6; y <= 8; ++y) RoomAt(world, x, y);
  // The region covers each room made above, so the rooms reached by wrapping count as inside it
  // and an empty cell gives None instead of HintWall.
  world.ActiveRegion = RECT{1, 6, 7, 9};
  // Counted from room (5, 7), cell -1 lands here, in column 31 of room (4, 7); (32, 26) lands in
  // room (6, 8) and -65 in room (2, 7).
  RoomAt(world, 4, 7).Tiles[1][31][0] = Static(1, 0);
  RoomAt(world, 6, 8).Tiles[1][0][0] = Static(9, 0);
  RoomAt(world, 2, 7).Tiles[1][31][0] = Static(4, 0);

  struct Case {
    int cellX, cellY, type;
  };
  const Case kCases[] = {{-1, 0, VTT_Solid}, {32, 26, VTT_Ladder}, {-65, 0, VTT_Water}, {0, 0, VTT_None}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.cellX) + ", " + std::to_string(c.cellY));
    EXPECT_EQ(world.GetCellType(5, 7, c.cellX, c.cellY), c.type);
  }
}

// Layer 1 first; layer 0 wherever layer 1 gives None; layer 2 never.
TEST(VorlikWorldLookups, TheMainLayerCollidesFirstAndTheBackLayerUnderIt) {
  struct Case {
    const char* name;
    VorlikTile layer0, layer1, layer2;
    int type;
  };
  const VorlikTile empty{-1, -1, TK_Empty, 0, 0};
  // The open tile has a picture but no collision entry. Its byte is 0, so the back layer counts
  // under it just as it does under an empty cell.
  const VorlikTile solid = Static(1, 0), ladder = Static(9, 0), open = Static(2, 0), water = Static(4, 0);
  const Case kCases[] = {
      {"layer 1 empty over Solid", solid, empty, empty, VTT_Solid},
      {"layer 1 byte 0 over Solid", solid, open, empty, VTT_Solid},
      {"Ladder over Solid", solid, ladder, empty, VTT_Ladder},
      {"Water over nothing", empty, water, empty, VTT_Water},
      {"only layer 2", empty, empty, solid, VTT_None},
      {"byte 0 over byte 0", open, open, solid, VTT_None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VorlikWorld world;
    world.Palettes.push(Palette({{1, 0, VTT_Solid}, {9, 0, VTT_Ladder}, {4, 0, VTT_Water}}));
    VorlikRoom& room = RoomAt(world, 0, 0);
    room.Tiles[0][3][4] = c.layer0;
    room.Tiles[1][3][4] = c.layer1;
    room.Tiles[2][3][4] = c.layer2;
    EXPECT_EQ(world.GetCellType(0, 0, 3, 4), c.type);
  }
}

// How rooms around an active region of one room, (1, 1), read: the map
// beside it, the void, pits below and the repeated row above.
class VorlikWorldAroundARegion : public testing::Test {
 protected:
  // Room (2, 1) stands beside the region and (3, 0) up to its right. The places left of the
  // region, above it and below it have no rooms until a test adds them.
  void SetUp() override {
    world.Palettes.push(Palette({{1, 0, VTT_Solid}, {9, 0, VTT_Ladder}, {2, 0, VTT_None}}));
    world.ActiveRegion = RECT{1, 1, 2, 2};
    for (const POINT& p : {POINT{1, 1}, POINT{2, 1}, POINT{3, 0}}) Clear(RoomAt(world, p.x, p.y));
  }
  static void Clear(VorlikRoom& room) {
    for (auto& layer : room.Tiles)
      for (auto& column : layer)
        for (VorlikTile& tile : column) tile = VorlikTile{-1, -1, TK_Empty, 0, 0};
  }
  // One cell is enough, since the answer is about the room; GetTileAt hands it back through its
  // last argument.
  RoomExistence ExistenceOf(int x, int y) const {
    RoomExistence existence = RE_Present;
    world.GetTileAt(POINT{x, y}, POINT{0, 0}, 1, existence);
    return existence;
  }

  VorlikWorld world;
};

TEST_F(VorlikWorldAroundARegion, ARoomBesideTheRegionIsAHintWallWhereItWouldBeOpen) {
  VorlikRoom& right = *world.FindRoomForWrite(2, 1);
  right.Tiles[1][0][0] = Static(1, 0);
  right.Tiles[1][1][0] = Static(2, 0);  // collision byte 0
  right.Tiles[1][2][0] = Static(9, 0);
  struct Case {
    int cellX;
    int type, locked;
  };
  // Beyond the region a tile keeps its own type and None turns into HintWall. Under the lock the
  // tile no longer matters, so even the ladder reads as VoidSolid.
  const Case kCases[] = {
      {0, VTT_Solid, VTT_VoidSolid},
      {1, VTT_HintWall, VTT_VoidSolid},
      {2, VTT_Ladder, VTT_VoidSolid},
      {3, VTT_HintWall, VTT_VoidSolid},  // empty
  };
  // The lambda captures nothing, so it can serve as a plain function. It still reaches the flag
  // because the flag is static.
  static bool locked = false;
  world.EventLockQuery = [] { return locked; };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cellX);
    locked = false;
    EXPECT_EQ(ExistenceOf(2, 1), RE_Beyond);
    EXPECT_EQ(world.GetCellType(2, 1, c.cellX, 0), c.type);
    // Counted from room (1, 1), column 32 + cellX wraps into the same cell.
    EXPECT_EQ(world.GetCellType(1, 1, 32 + c.cellX, 0), c.type);
    locked = true;
    EXPECT_EQ(ExistenceOf(2, 1), RE_Void);
    EXPECT_EQ(world.GetCellType(2, 1, c.cellX, 0), c.locked);
  }
  // The lock walls the sides only: the region's own column reads on.
  EXPECT_EQ(ExistenceOf(1, 1), RE_Present);
  EXPECT_EQ(world.GetCellType(1, 1, 0, 0), VTT_None);
  // Without a query nothing counts as locked, although the flag is still true here.
  world.EventLockQuery = nullptr;
  EXPECT_EQ(world.GetCellType(2, 1, 0, 0), VTT_Solid);
}

TEST_F(VorlikWorldAroundARegion, TheOutsideBesideTheRegionIsVoidUnlessItsEdgeLeadsOn) {
  struct Case {
    const char* name;
    bool targetRoom, targetMap;
    POINT target;
    RoomExistence existence;
    int type;
  };
  // For room (-7, 1) the target map makes the difference. With it, the room belongs to another map
  // and need not exist here; without it, the edge leads to a room this map lacks and the outside
  // stays void. A target map without a target room does not open the edge.
  const Case kCases[] = {
      {"no target room", false, false, {}, RE_Void, VTT_VoidSolid},
      {"only a target map", false, true, {}, RE_Void, VTT_VoidSolid},
      {"a target room the map lacks", true, false, {-7, 1}, RE_Void, VTT_VoidSolid},
      {"a target room and a target map", true, true, {-7, 1}, RE_Present, VTT_None},
      {"a target room the map has", true, false, {2, 1}, RE_Present, VTT_None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EdgeTransition& edge = world.FindRoomForWrite(1, 1)->Edges[RoomEdge_Left];
    // Each case starts from an edge without targets, so that no flag carries over from the one
    // before.
    edge = EdgeTransition();
    edge.HasTargetRoom = c.targetRoom;
    edge.TargetRoom = c.target;
    edge.HasTargetMap = c.targetMap;
    EXPECT_EQ(ExistenceOf(0, 1), c.existence);
    EXPECT_EQ(world.GetCellType(0, 1, 5, 5), c.type);
    // Below the region's rows the region's bottom room's edge decides too.
    EXPECT_EQ(ExistenceOf(-3, 4), c.existence);
  }
  // The right side asks the right edge.
  EXPECT_EQ(ExistenceOf(5, 1), RE_Void);
}

TEST_F(VorlikWorldAroundARegion, AMissingRoomBelowIsAPitAndOneAboveRepeatsTheTopRow) {
  // The top row gets one tile on each of the two layers that collide, so the repeat is checked
  // through both.
  RoomAt(world, 1, 1).Tiles[1][3][0] = Static(9, 0);
  RoomAt(world, 1, 1).Tiles[0][4][0] = Static(1, 0);
  RoomAt(world, 1, 1).Tiles[1][3][1] = Static(1, 0);
  struct Case {
    const char* name;
    int roomY, cellX, cellY;
    RoomExistence existence;
    int type;
  };
  // Whatever the cell's row, 25, 0 or 10, a missing room right above the region reads row 0 of the
  // room under it. Two rooms up, the room beneath is missing as well, so there is no row to repeat
  // and the cell is open.
  const Case kCases[] = {
      {"pit below", 2, 3, 0, RE_Pit, VTT_VKill},
      {"pit far below", 40, 31, 25, RE_Pit, VTT_VKill},
      {"above, over the ladder", 0, 3, 25, RE_Above, VTT_Ladder},
      {"above, top row of it too", 0, 3, 0, RE_Above, VTT_Ladder},
      {"above, over layer 0", 0, 4, 10, RE_Above, VTT_Solid},
      {"above, row 1 does not repeat", 0, 5, 10, RE_Above, VTT_None},
      {"two above, over a missing room", -1, 3, 10, RE_Above, VTT_None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExistenceOf(1, c.roomY), c.existence);
    EXPECT_EQ(world.GetCellType(1, c.roomY, c.cellX, c.cellY), c.type);
  }
}

TEST_F(VorlikWorldAroundARegion, ARoomBesideAndAboveTheRegionIsVoidUnlessTheRegionColumnHasItsRow) {
  // (2, 0) is beside and above the region; the region's column 1 has no row 0.
  RoomAt(world, 2, 0).Tiles[1][0][0] = Static(1, 0);
  Clear(*world.FindRoomForWrite(2, 0));
  // The room is there and still reads as void: its row is looked for in the region's nearest
  // column, 1, and that column has no room at row 0.
  EXPECT_EQ(ExistenceOf(2, 0), RE_Void);
  EXPECT_EQ(world.GetCellType(2, 0, 0, 0), VTT_VoidSolid);
  // Far right of the region, (3, 0), clamps to column 1 as well.
  EXPECT_EQ(ExistenceOf(3, 0), RE_Void);
  // Once column 1 has row 0, the rooms beside it at that height are beside the region.
  Clear(RoomAt(world, 1, 0));
  EXPECT_EQ(ExistenceOf(2, 0), RE_Beyond);
  EXPECT_EQ(world.GetCellType(2, 0, 0, 0), VTT_HintWall);
  // A region column the map has no rooms in at all leaves them beside it too.
  world.Rooms.remove(1);
  // Column 1 is gone altogether, the region's own room with it, and the lack of a row 0 there no
  // longer makes (3, 0) void.
  EXPECT_EQ(ExistenceOf(3, 0), RE_Beyond);
}

TEST_F(VorlikWorldAroundARegion, AMissingRoomBesideAndAboveIsAboveWhenTheRoomBesideTheTopExists) {
  // (2, 1) stands beside the region's top row, so the missing room above it
  // repeats its top row; (0, 1) is missing, so above it is void.
  world.FindRoomForWrite(2, 1)->Tiles[1][6][0] = Static(1, 0);
  EXPECT_EQ(ExistenceOf(2, 0), RE_Above);
  EXPECT_EQ(world.GetCellType(2, 0, 6, 9), VTT_Solid);
  // The repeated row comes from room (2, 1), which is itself beyond the region, so an open cell in
  // it reads as HintWall and not as None.
  EXPECT_EQ(world.GetCellType(2, 0, 7, 9), VTT_HintWall);
  EXPECT_EQ(ExistenceOf(0, 0), RE_Void);
  EXPECT_EQ(world.GetCellType(0, 0, 6, 9), VTT_VoidSolid);
}

TEST(VorlikWorldLookups, AnAnimatedTileCollidesAsItsFirstFrame) {
  VorlikWorld world;
  PerPaletteDatum palette = Palette({{1, 0, VTT_Solid}, {4, 0, VTT_Water}});
  AnimatedTile animated;
  animated.Frames.push(AnimatedTileFrame{1, 0});
  animated.Frames.push(AnimatedTileFrame{4, 0});
  palette.AnimatedTiles.push(animated);
  // The push above kept its own copy, so the variable can be filled again with the frames the
  // other way round. A tile's column then picks the entry in this list.
  animated.Frames.clear();
  animated.Frames.push(AnimatedTileFrame{4, 0});
  animated.Frames.push(AnimatedTileFrame{1, 0});
  palette.AnimatedTiles.push(animated);
  world.Palettes.push(palette);
  EXPECT_EQ(world.UnpackTile(VorlikTile{0, 0, TK_Animated, 0, 0}, RE_Present), VTT_Solid);
  EXPECT_EQ(world.UnpackTile(VorlikTile{1, 0, TK_Animated, 0, 0}, RE_Present), VTT_Water);
}

// A custom tile draws and collides in the state its definition picks.
TEST(VorlikWorldLookups, ACustomTileTakesTheStateItsDefinitionPicks) {
  struct Case {
    const char* definition;
    int visual, collision;
  };
  // With no definition, or none of the known elements, state 0 serves for both. Replace names a
  // state for each, with 1 where the attribute is missing. NoClimb, VKill, HKill and NoEffects
  // give state 1 for both, and the first two do so even beside a Replace.
  const Case kCases[] = {
      {"<Replace Visual=\"2\" Collision=\"0\"/>", 2, 0},
      {"<Replace Visual=\"2\" Collision=\"0\"/><NoClimb/>", 1, 1},
      {"<Replace Visual=\"2\" Collision=\"3\"/><VKill/>", 1, 1},
      {"<HKill/>", 1, 1},
      {"<NoEffects/>", 1, 1},
      {"<Replace Visual=\"3\"/>", 3, 1},
      {"<Replace/>", 1, 1},
      {"", 0, 0},
      {"<Other Visual=\"2\"/>", 0, 0},
      // An index past the states falls back on state 0.
      {"<Replace Visual=\"9\" Collision=\"-1\"/>", 0, 0},
  };
  // State i shows sheet tile (i, 5); column 0 is Solid, 1 Ladder, 2 Water, 3 Ledge.
  PerPaletteDatum palette = Palette({{0, 5, VTT_Solid}, {1, 5, VTT_Ladder}, {2, 5, VTT_Water}, {3, 5, VTT_Ledge}});
  const int kTypes[] = {VTT_Solid, VTT_Ladder, VTT_Water, VTT_Ledge};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.definition);
    const std::string source = std::string("customs 1.0\ncustom Tile") + (*c.definition ? " definition " : "") +
                               c.definition + "\nstate A 0 5\nstate B 1 5\nstate C 2 5\nstate D 3 5\n";
    const Bytes bytes = Compiled(source);
    // Each case reads its tile into a fresh copy of the palette, so the tile is entry 0 of
    // CustomTiles each time.
    PerPaletteDatum datum = palette;
    ASSERT_TRUE(VorlikWorld::ReadCustoms(bytes.data(), bytes.size(), "test", datum));
    const CustomTile& tile = datum.CustomTiles[0];
    ASSERT_NE(tile.ChooseState(CustomTileSwitch{0}), nullptr);
    // Switch 0 asks for the state to draw and switch 1 for the state to collide as. State i shows
    // column i, so the column gives away which state was picked.
    EXPECT_EQ(tile.ChooseState(CustomTileSwitch{0})->Column, c.visual);
    EXPECT_EQ(tile.ChooseState(CustomTileSwitch{1})->Column, c.collision);
    VorlikWorld world;
    world.Palettes.push(datum);
    EXPECT_EQ(world.UnpackTile(VorlikTile{0, 0, TK_Custom, 0, 0}, RE_Present), kTypes[c.collision]);
  }
}

// Tiles whose indices point outside their palette's records read as
// collision byte 0: None in the region, HintWall beside it.
TEST(VorlikWorldLookups, TilesPointingOutsideTheirPaletteReadAsByteZero) {
  VorlikWorld world;
  // The table has 8 rows and 4 columns, which makes (3, 7) its last entry; row 8 and column 4 lie
  // just outside.
  PerPaletteDatum palette = Palette({{0, 0, VTT_Solid}, {3, 7, VTT_Ladder}}, 8, 4);
  palette.AnimatedTiles.push(AnimatedTile());  // no frames
  AnimatedTile offSheet;
  offSheet.Frames.push(AnimatedTileFrame{4, 0});
  palette.AnimatedTiles.push(offSheet);
  palette.CustomTiles.push(CustomTile());  // no states
  world.Palettes.push(palette);
  world.Palettes.push(PerPaletteDatum());  // no collision table at all

  struct Case {
    const char* name;
    VorlikTile tile;
    int type;
  };
  const Case kCases[] = {
      {"the last tile of the table", {3, 7, TK_Static, 0, 0}, VTT_Ladder},
      {"row past the stride", {2, 8, TK_Static, 0, 0}, VTT_None},
      {"column past the columns", {4, 0, TK_Static, 0, 0}, VTT_None},
      {"negative row", {1, -2, TK_Static, 0, 0}, VTT_None},
      {"negative column", {-5, 1, TK_Static, 0, 0}, VTT_None},
      {"palette past the palettes", {3, 7, TK_Static, 2, 0}, VTT_None},
      {"negative palette", {3, 7, TK_Static, -1, 0}, VTT_None},
      {"palette without a table", {0, 0, TK_Static, 1, 0}, VTT_None},
      {"animated tile without frames", {0, 0, TK_Animated, 0, 0}, VTT_None},
      {"animated frame off the sheet", {1, 0, TK_Animated, 0, 0}, VTT_None},
      {"animated index past the list", {2, 0, TK_Animated, 0, 0}, VTT_None},
      {"custom tile without states", {0, 0, TK_Custom, 0, 0}, VTT_None},
      {"custom index past the list", {1, 0, TK_Custom, 0, 0}, VTT_None},
      {"another kind reads entry 0", {3, 7, 9, 0, 0}, VTT_Solid},
      {"the empty kind with a tile reads entry 0", {3, 7, TK_Empty, 0, 0}, VTT_Solid},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.UnpackTile(c.tile, RE_Present), c.type);
    EXPECT_EQ(world.UnpackTile(c.tile, RE_Above), c.type);
    // What an open tile gives depends on where the room lies: None inside or above, HintWall
    // beyond. In the void and in a pit the tile is not looked at.
    EXPECT_EQ(world.UnpackTile(c.tile, RE_Beyond), c.type == VTT_None ? VTT_HintWall : c.type);
    EXPECT_EQ(world.UnpackTile(c.tile, RE_Void), VTT_VoidSolid);
    EXPECT_EQ(world.UnpackTile(c.tile, RE_Pit), VTT_VKill);
  }
}

TEST(VorlikWorldLookups, CellsAndLayersOutsideARoomGiveTheSharedEmptyTile) {
  VorlikWorld world;
  VorlikRoom& room = RoomAt(world, 0, 0);
  room.Tiles[2][31][25] = Static(1, 1);
  struct Case {
    POINT room, cell;
    int layer;
    bool found;
  };
  // GetTileAt does not wrap: column 32 of room (0, 0) is simply outside, where GetCellType would
  // have gone on to the next room.
  const Case kCases[] = {
      {{0, 0}, {31, 25}, 2, true}, {{0, 0}, {32, 0}, 1, false},   {{0, 0}, {0, 26}, 1, false},
      {{0, 0}, {-1, 0}, 1, false}, {{0, 0}, {0, -1}, 1, false},   {{0, 0}, {0, 0}, 3, false},
      {{0, 0}, {0, 0}, -1, false}, {{7, 7}, {0, 0}, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.cell.x) + ", " + std::to_string(c.cell.y) + " layer " + std::to_string(c.layer));
    RoomExistence existence;
    const VorlikTile& tile = world.GetTileAt(c.room, c.cell, c.layer, existence);
    if (c.found) {
      // The addresses are compared, which shows that the caller gets the room's own tile and not a
      // copy.
      EXPECT_EQ(&tile, &room.Tiles[2][31][25]);
    } else {
      EXPECT_EQ(tile.Column, -1);
      EXPECT_EQ(tile.Row, -1);
      EXPECT_EQ(tile.Kind, TK_Empty);
      EXPECT_EQ(tile.Palette, 0);
      EXPECT_EQ(tile.Subpalette, 0);
    }
  }
}

TEST(VorlikWorldLookups, CellKeysHoldYHighAndXLowForEitherSign) {
  struct Case {
    int x, y;
    uint32_t key;
  };
  // y fills the upper 16 bits and x the lower, so each can run from -32768 to 32767. The sign of x
  // must not spill into y's half: (-1, 0) gives 0x0000FFFF, because 0xFFFFFFFF belongs to (-1,
  // -1).
  const Case kCases[] = {
      {0, 0, 0u},           {1, 2, 0x00020001u},      {-1, 0, 0x0000FFFFu},      {0, -1, 0xFFFF0000u},
      {-1, -1, 0xFFFFFFFFu}, {-32768, 32767, 0x7FFF8000u}, {32767, -32768, 0x80007FFFu},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(uint32_t(VorlikWorld::CellKey(c.x, c.y)), c.key);
  }
  std::set<int32_t> keys;
  for (int x = -40; x < 40; ++x)
    for (int y = -30; y < 30; ++y) keys.insert(VorlikWorld::CellKey(x, y));
  EXPECT_EQ(keys.size(), 80u * 60u);
}

TEST(VorlikWorldLookups, NeighbouringRoomsAndRoomPresence) {
  VorlikWorld world;
  RoomAt(world, -3, 4);
  EXPECT_TRUE(world.HasRoom(POINT{-3, 4}));
  EXPECT_FALSE(world.HasRoom(POINT{-3, 5}));
  EXPECT_FALSE(world.HasRoom(POINT{4, -3}));
  EXPECT_EQ(VorlikWorld::GetNextRoomOver(-3, 4, 1, -1), (POINT{-2, 3}));
  // One room right of INT32_MAX wraps round to INT32_MIN instead of overflowing.
  EXPECT_EQ(VorlikWorld::GetNextRoomOver(INT32_MAX, 0, 1, 0), (POINT{INT32_MIN, 0}));
}

TEST(VorlikWorldLookups, ANewWorldAndClearingMapData) {
  VorlikWorld world;
  EXPECT_EQ(world.ClearColor, NColor8(0, 0, 0, 255));
  EXPECT_FALSE(world.RebuildRequested);
  EXPECT_GE(world.DestroyedTiles.capacity, 64u);
  EXPECT_GE(world.CrumblingTiles.capacity, 64u);
  for (float bound : world.CameraBounds) EXPECT_EQ(bound, 0.0f);

  RoomAt(world, 0, 0);
  world.ScrollRegions.push(ScrollRegion());
  world.SubpaletteRemap.insert(2, 1);
  PerPaletteDatum palette = Palette({{0, 0, VTT_Solid}});
  // The weak pointer watches the table without keeping it alive.
  const std::weak_ptr<uint8_t[]> table = palette.CollisionTypes;
  world.Palettes.push(palette);
  // The local palette shares the table with the world's copy, so it lets go here. Otherwise its
  // reference would keep the table alive after ClearMapData.
  palette = PerPaletteDatum();
  // Seventy entries go past the 64 that a new list is sure to have room for, so the capacity
  // compared below covers growth too.
  for (int i = 0; i < 70; ++i) world.DestroyedTiles.push(DestroyedTile{});
  world.CrumblingTiles.push(CrumblingTile{});
  const uint32_t capacity = world.DestroyedTiles.capacity;

  world.ClearMapData();
  EXPECT_TRUE(table.expired()) << "the collision table is freed";
  EXPECT_TRUE(world.Palettes.empty());
  EXPECT_TRUE(world.DestroyedTiles.empty());
  EXPECT_TRUE(world.CrumblingTiles.empty());
  EXPECT_EQ(world.DestroyedTiles.capacity, capacity) << "the lists keep their storage";
  // Rooms, scroll regions and the remap stay in place; the palettes and the two work lists are
  // what ClearMapData drops.
  EXPECT_TRUE(world.HasRoom(POINT{0, 0}));
  EXPECT_EQ(world.ScrollRegions.size(), 1u);
  EXPECT_EQ(world.SubpaletteRemap.size(), 1u);
}

}  // namespace
