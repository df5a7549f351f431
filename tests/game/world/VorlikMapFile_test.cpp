#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "game/world/VorlikWorld.h"
#include "tests/game/world/TinyMapImage.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/SourceFolder.h"

using namespace world_test;

namespace {

bool Open(VorlikWorld& world, const Bytes& bytes) {
  return world.OpenMapFromMemory(bytes.data(), bytes.size(), "test map");
}

Bytes TinyMap() { return Bytes(kTinyMap, kTinyMap + kTinySize); }

void PutI32(Bytes& bytes, unsigned at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + unsigned(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

// Two rooms with something in every field a version may hold: a tile of
// palette 1 with sub-palette 3, instances with a third text and extra bytes,
// edges with every optional part, a coloured region with metadata, a remap.
std::string MatrixSource() {
  return "map 5.0\n"
         "tile # static 1 0 palette 1 sub 3\n"
         "tile H static 9 0\n"
         "tile ~ animated 2 sub none\n"
         "tile C custom 1 sub 0\n"
         "tile x raw 255 4 0\n"
         "room 0 0\n"
         "instance 101 text \"Bat\" \"Def\" \"Third\" numbers 3 4 extra 9 9 9 9 9 9 9 9\n"
         "instance 102\n"
         "edge top kind 1 room 3 -4 map \"Cave\"\n"
         "edge bottom flagged\n"
         "edge left entry \"Door\" alt 7 8\n"
         "edge right kind 255 room -1 0 map \"Town\" entry \"Gate\" alt 1 2 flagged\n"
         "layer 1\n" +
         Grid('.', {{0, 0, '#'}, {31, 25, 'H'}, {5, 6, '~'}, {6, 5, 'C'}, {7, 7, 'x'}}) +
         "layer 0\n" + Grid('H', {{0, 0, '.'}}) +
         "room -2 9\n"
         "instance 4000000000\n"
         "layer 2\n" +
         Grid('#', {{10, 3, '.'}}) +
         "region 2 -1 3 2 color 102040 metadata <BGMusic Name=\"Cave Theme\"/><Underwater Toxic=\"TRUE\"/>\n"
         "region 0 0 1 1\n"
         "remap 0 5\n"
         "remap 0 6\n"
         "remap 7 -1\n";
}

// ---------------------------------------------------------------------------

TEST(VorlikMapFile, TheTinyImageReadsAsItsCommentsSay) {
  trov_test::RecordingMessageBoxSink boxes;
  VorlikWorld world;
  ASSERT_TRUE(Open(world, TinyMap()));

  // A 1 x 1 room is centred: (1 - 32) / 2 = -15 and (1 - 26) / 2 = -12, cut
  // toward zero, put the stored cell at (15, 12).
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "Warning");
  EXPECT_EQ(boxes.boxes[0].message, "Map dimensions mismatch.\nExpected (32, 26), got (1, 1).\nMay not load properly.");
  EXPECT_EQ(boxes.boxes[0].style, MBStyle_Warning);

  const VorlikRoom* room = world.FindRoom(5, -6);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(world.Rooms.size(), 1u);
  const VorlikTile& cell = room->Tiles[0][15][12];
  EXPECT_EQ(cell.Column, 7);
  EXPECT_EQ(cell.Row, -3);
  EXPECT_EQ(cell.Kind, TK_Static);
  EXPECT_EQ(cell.Palette, 2);
  EXPECT_EQ(cell.Subpalette, 10);
  // Every other cell keeps the new room's zeros.
  const VorlikTile& other = room->Tiles[0][14][12];
  EXPECT_EQ(other.Column, 0);
  EXPECT_EQ(other.Row, 0);
  EXPECT_EQ(other.Subpalette, 0);

  ASSERT_EQ(room->EntityInstances.size(), 1u);
  EXPECT_EQ(room->EntityInstances[0].GUID, 0x12345678u);
  EXPECT_TRUE(room->Edges[RoomEdge_Top].HasTargetMap);
  EXPECT_STREQ(room->Edges[RoomEdge_Top].TargetMap.getString(), "M");
  EXPECT_FALSE(room->Edges[RoomEdge_Top].HasTargetRoom);
  EXPECT_FALSE(room->Edges[RoomEdge_Bottom].HasTargetMap);

  ASSERT_EQ(world.ScrollRegions.size(), 1u);
  const ScrollRegion& region = world.ScrollRegions[0];
  EXPECT_EQ(region.Rect, (RECT{2, -1, 5, 1}));
  EXPECT_TRUE(region.HasColor);
  EXPECT_EQ(region.Color, NColor8(0x10, 0x20, 0x30, 0x40));
  EXPECT_EQ(region.MetadataXML, "<A/>");
  EXPECT_FALSE(region.Metadata.GetChildByName(NHashedString("A")).Null);

  EXPECT_EQ(world.SubpaletteRemap.size(), 1u);
  ASSERT_NE(world.SubpaletteRemap(1), nullptr);
  EXPECT_EQ(*world.SubpaletteRemap(1), 6);
}

// Every version the game reads gives the same rooms, tiles, instances, edges
// and regions; what a version has no room for reads as a new record's defaults.
TEST(VorlikMapFile, EveryVersionLoadsTheSameWorld) {
  struct Case {
    int major, minor;
  };
  const Case kVersions[] = {{2, 0}, {2, 7}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4},
                            {4, 2}, {4, 3}, {4, 4}, {5, 0}};
  const std::string source = MatrixSource();
  for (const Case& c : kVersions) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    const auto atLeast = [&c](int ma, int mi) { return c.major > ma || (c.major == ma && c.minor >= mi); };
    VorlikWorld world;
    ASSERT_TRUE(Open(world, CompiledMap(source, c.major, c.minor)));

    ASSERT_EQ(world.Rooms.size(), 2u);
    const VorlikRoom* a = world.FindRoom(0, 0);
    const VorlikRoom* b = world.FindRoom(-2, 9);
    ASSERT_TRUE(a && b);

    const VorlikTile& ground = a->Tiles[1][0][0];
    EXPECT_EQ(ground.Column, 1);
    EXPECT_EQ(ground.Row, 0);
    EXPECT_EQ(ground.Kind, TK_Static);
    EXPECT_EQ(ground.Palette, atLeast(3, 2) ? 1 : 0);
    EXPECT_EQ(ground.Subpalette, atLeast(4, 3) ? 4 : 0);
    EXPECT_EQ(a->Tiles[1][31][25].Column, 9);
    EXPECT_EQ(a->Tiles[1][5][6].Kind, TK_Animated);
    EXPECT_EQ(a->Tiles[1][5][6].Column, 2);
    EXPECT_EQ(a->Tiles[1][5][6].Subpalette, atLeast(4, 3) ? 255 : 0);
    EXPECT_EQ(a->Tiles[1][6][5].Kind, TK_Custom);
    EXPECT_EQ(a->Tiles[1][6][5].Subpalette, atLeast(4, 3) ? 1 : 0);
    // The column byte 0xFF makes the cell empty whatever the rest says.
    EXPECT_EQ(a->Tiles[1][7][7].Column, -1);
    EXPECT_EQ(a->Tiles[1][7][7].Row, 4);
    EXPECT_TRUE(a->Tiles[1][7][7].IsEmpty());
    EXPECT_TRUE(a->Tiles[1][1][0].IsEmpty());
    EXPECT_EQ(a->Tiles[0][1][0].Column, 9);
    EXPECT_TRUE(a->Tiles[0][0][0].IsEmpty());
    EXPECT_TRUE(a->Tiles[2][0][0].IsEmpty());
    EXPECT_EQ(b->Tiles[2][0][0].Column, 1);
    EXPECT_TRUE(b->Tiles[2][10][3].IsEmpty());
    EXPECT_TRUE(b->Tiles[1][10][3].IsEmpty());

    ASSERT_EQ(a->EntityInstances.size(), 2u);
    EXPECT_EQ(a->EntityInstances[0].GUID, 101u);
    EXPECT_EQ(a->EntityInstances[1].GUID, 102u);
    ASSERT_EQ(b->EntityInstances.size(), 1u);
    EXPECT_EQ(b->EntityInstances[0].GUID, 4000000000u);

    // Edge flags 3: the target room, then the target map.
    const EdgeTransition& top = a->Edges[RoomEdge_Top];
    EXPECT_EQ(top.Kind, 1);
    EXPECT_TRUE(top.HasTargetRoom && top.HasTargetMap);
    EXPECT_EQ(top.TargetRoom, (POINT{3, -4}));
    EXPECT_EQ(top.TargetMap, NHashedString("Cave"));
    EXPECT_FALSE(top.HasTargetEntry || top.HasAltTarget || top.EdgeFlagA || top.EdgeFlagB);
    // Edge flags 16: no data, both flags.
    const EdgeTransition& bottom = a->Edges[RoomEdge_Bottom];
    EXPECT_TRUE(bottom.EdgeFlagA && bottom.EdgeFlagB);
    EXPECT_FALSE(bottom.HasTargetRoom || bottom.HasTargetMap || bottom.HasTargetEntry || bottom.HasAltTarget);
    const EdgeTransition& left = a->Edges[RoomEdge_Left];
    EXPECT_TRUE(left.HasTargetEntry && left.HasAltTarget);
    EXPECT_EQ(left.TargetEntry, NHashedString("Door"));
    EXPECT_EQ(left.AltTarget, (POINT{7, 8}));
    const EdgeTransition& right = a->Edges[RoomEdge_Right];
    EXPECT_EQ(right.Kind, 255);
    EXPECT_EQ(right.TargetRoom, (POINT{-1, 0}));
    EXPECT_EQ(right.TargetMap, NHashedString("Town"));
    EXPECT_EQ(right.TargetEntry, NHashedString("Gate"));
    EXPECT_EQ(right.AltTarget, (POINT{1, 2}));
    EXPECT_TRUE(right.EdgeFlagA && right.EdgeFlagB);
    EXPECT_FALSE(b->Edges[RoomEdge_Right].HasTargetRoom);

    ASSERT_EQ(world.ScrollRegions.size(), 2u);
    const ScrollRegion& region = world.ScrollRegions[0];
    EXPECT_EQ(region.Rect, (RECT{2, -1, 5, 1}));
    EXPECT_EQ(world.ScrollRegions[1].Rect, (RECT{0, 0, 1, 1}));
    if (atLeast(3, 1)) {
      EXPECT_TRUE(region.HasColor);
      EXPECT_EQ(region.Color, NColor8(0x10, 0x20, 0x40, 0xFF));
      const NDefFileNode& music = region.Metadata.GetChildByName(NHashedString("BGMusic"));
      EXPECT_EQ(music.GetKeyValue(NHashedString("Name")), "Cave Theme");
      EXPECT_EQ(region.Metadata.GetChildByName(NHashedString("Underwater")).GetKeyValue(NHashedString("Toxic")),
                "TRUE");
    } else {
      EXPECT_FALSE(region.HasColor);
      EXPECT_EQ(region.Color, NColor8(0, 0, 0, 255));
      EXPECT_EQ(region.MetadataXML.length, 0);
      EXPECT_EQ(region.Metadata.Children.size(), 0u);
    }
    EXPECT_FALSE(world.ScrollRegions[1].HasColor);

    // Pairs (0, 5) and (0, 6): key 1 maps to 7; (7, -1): key 8 maps to 0.
    if (atLeast(4, 4)) {
      ASSERT_EQ(world.SubpaletteRemap.size(), 2u);
      EXPECT_EQ(*world.SubpaletteRemap(1), 7);
      EXPECT_EQ(*world.SubpaletteRemap(8), 0);
    } else {
      EXPECT_TRUE(world.SubpaletteRemap.empty());
    }
  }
}

TEST(VorlikMapFile, SubpaletteBytesCountFromOneWith255ForNone) {
  struct Case {
    int byte, expected;
  };
  const Case kCases[] = {{0, 1}, {1, 2}, {253, 254}, {254, 255}, {255, 255}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.byte);
    const std::string source = "map 4.3\ntile s static 1 1 sub " + std::to_string(c.byte) + "\nroom 0 0\nlayer 1\n" +
                               Grid('.', {{3, 4, 's'}});
    VorlikWorld world;
    ASSERT_TRUE(Open(world, Compiled(source)));
    EXPECT_EQ(world.FindRoom(0, 0)->Tiles[1][3][4].Subpalette, c.expected);
  }
}

// Rooms stored at another size are centred: stored column sx lands on
// sx - (width - 32) / 2, cut toward zero; cells that fall outside are dropped
// and cells nothing lands on keep the new room's zeros. A warning is shown.
TEST(VorlikMapFile, RoomsOfOtherSizesAreCentredAfterAWarning) {
  struct Case {
    int width, height;
    int dx, dy;  // room cell = stored cell - (dx, dy)
  };
  const Case kCases[] = {
      {34, 26, 1, 0}, {30, 26, -1, 0}, {32, 28, 0, 1}, {32, 24, 0, -1}, {33, 27, 0, 0}, {31, 25, 0, 0},
  };
  // One legend character per stored column, each a tile of that sheet column.
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::string source = "map 5.0\nsize " + std::to_string(c.width) + " " + std::to_string(c.height) + " 2\n";
    for (int sx = 0; sx < c.width; ++sx)
      source += std::string("tile ") + chars[size_t(sx)] + " static " + std::to_string(sx) + " 9\n";
    source += "room 0 0\nlayer 1\n";
    for (int sy = 0; sy < c.height; ++sy) source += chars.substr(0, size_t(c.width)) + "\n";

    trov_test::RecordingMessageBoxSink boxes;
    VorlikWorld world;
    ASSERT_TRUE(Open(world, Compiled(source)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message, "Map dimensions mismatch.\nExpected (32, 26), got (" + std::to_string(c.width) +
                                          ", " + std::to_string(c.height) + ").\nMay not load properly.");
    EXPECT_EQ(boxes.boxes[0].title, "Warning");

    const VorlikRoom& room = *world.FindRoom(0, 0);
    for (int x = 0; x < 32; ++x) {
      for (int y = 0; y < 26; ++y) {
        const int sx = x + c.dx, sy = y + c.dy;
        const bool stored = sx >= 0 && sx < c.width && sy >= 0 && sy < c.height;
        const VorlikTile& tile = room.Tiles[1][x][y];
        if (stored) {
          ASSERT_EQ(tile.Column, sx) << x << ", " << y;
          ASSERT_EQ(tile.Row, 9) << x << ", " << y;
        } else {
          ASSERT_EQ(tile.Column, 0) << x << ", " << y;
          ASSERT_EQ(tile.Row, 0) << x << ", " << y;
          ASSERT_EQ(tile.Subpalette, 0) << x << ", " << y;
        }
      }
    }
    // Two layers are stored: layer 0 is written empty, layer 2 keeps the zeros.
    EXPECT_TRUE(room.Tiles[0][16][13].IsEmpty());
    EXPECT_FALSE(room.Tiles[2][16][13].IsEmpty());
    EXPECT_EQ(room.Tiles[2][16][13].Subpalette, 0);
  }

  trov_test::RecordingMessageBoxSink boxes;
  VorlikWorld world;
  ASSERT_TRUE(Open(world, Compiled("map 5.0\nroom 0 0\n")));
  EXPECT_TRUE(boxes.boxes.empty()) << "no warning for rooms of 32 x 26";
}

TEST(VorlikMapFile, ASecondRecordOfARoomAddsInstancesAndOverwritesCellsAndEdges) {
  const std::string source = "map 5.0\ntile # static 1 0\ntile o static 2 0\n"
                             "room 4 4\ninstance 1\nedge top kind 1 room 9 9\nedge left kind 3\nlayer 1\n" +
                             Grid('#', {}) +
                             "room 5 4\ninstance 7\n"
                             "room 6 4\ninstance 2\ninstance 3\nedge top kind 2\nlayer 0\n" +
                             Grid('.', {{1, 1, 'o'}});
  // The compiler refuses a second record at one place, so the third record
  // is moved onto the first room after parsing.
  mapc::Source parsed;
  std::string error;
  ASSERT_TRUE(mapc::Parse(source, "test source", parsed, error)) << error;
  parsed.map.rooms[2].x = 4;
  VorlikWorld world;
  ASSERT_TRUE(Open(world, mapc::WriteMap(parsed.map, parsed.map.version)));
  EXPECT_EQ(world.Rooms(4)->size(), 1u);
  const VorlikRoom& room = *world.FindRoom(4, 4);
  ASSERT_EQ(room.EntityInstances.size(), 3u);
  EXPECT_EQ(room.EntityInstances[0].GUID, 1u);
  EXPECT_EQ(room.EntityInstances[1].GUID, 2u);
  EXPECT_EQ(room.EntityInstances[2].GUID, 3u);
  // The second record's cells and edges replace the first's whole.
  EXPECT_TRUE(room.Tiles[1][0][0].IsEmpty());
  EXPECT_EQ(room.Tiles[0][1][1].Column, 2);
  EXPECT_EQ(room.Edges[RoomEdge_Top].Kind, 2);
  EXPECT_FALSE(room.Edges[RoomEdge_Top].HasTargetRoom);
  EXPECT_EQ(room.Edges[RoomEdge_Left].Kind, 0);
  ASSERT_NE(world.FindRoom(5, 4), nullptr);
  EXPECT_EQ(world.FindRoom(5, 4)->EntityInstances[0].GUID, 7u);
}

TEST(VorlikMapFile, EdgeFlagBitsAboveTheFifthCarryNoData) {
  Bytes bytes = TinyMap();
  bytes[kTinyBottomEdgeFlags] = 0xE0;
  trov_test::RecordingMessageBoxSink boxes;
  VorlikWorld world;
  ASSERT_TRUE(Open(world, bytes));
  const EdgeTransition& bottom = world.FindRoom(5, -6)->Edges[RoomEdge_Bottom];
  EXPECT_FALSE(bottom.HasTargetRoom || bottom.HasTargetMap || bottom.HasTargetEntry || bottom.HasAltTarget ||
               bottom.EdgeFlagA);
  EXPECT_EQ(world.ScrollRegions.size(), 1u);
}

// A load replaces rooms, regions and remap, and empties the destroyed and
// crumbling lists; palettes and map texts are not the map file's.
TEST(VorlikMapFile, ALoadReplacesWhatTheFileHolds) {
  trov_test::RecordingMessageBoxSink boxes;
  VorlikWorld world;
  ASSERT_TRUE(Open(world, Compiled(MatrixSource())));
  world.DestroyedTiles.push(DestroyedTile{0, 0, 1, 1});
  world.CrumblingTiles.push(CrumblingTile{0, 0, 1, 1, 0.5f, 3});
  world.Palettes.push(Palette({}));
  world.Name = "Kept";

  ASSERT_TRUE(Open(world, TinyMap()));
  EXPECT_EQ(world.FindRoom(0, 0), nullptr);
  EXPECT_NE(world.FindRoom(5, -6), nullptr);
  EXPECT_EQ(world.ScrollRegions.size(), 1u);
  EXPECT_EQ(world.SubpaletteRemap.size(), 1u);
  EXPECT_TRUE(world.DestroyedTiles.empty());
  EXPECT_TRUE(world.CrumblingTiles.empty());
  EXPECT_GE(world.DestroyedTiles.capacity, 64u);
  EXPECT_EQ(world.Palettes.size(), 1u);
  EXPECT_EQ(world.Name, "Kept");
}

// ---------------------------------------------------------------------------
// Refused files

class VorlikMapFileRefusal : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Open(world, Compiled(MatrixSource())));
    world.DestroyedTiles.push(DestroyedTile{1, 2, 3, 4});
    before = Fingerprint(world);
  }
  void TearDown() override { EXPECT_TRUE(Fingerprint(world) == before) << "the previous world changed"; }

  // The containers are checked by identity on each refusal and by content
  // once at the end, which keeps thousands of refusals quick.
  void ExpectRefusedAndUnchanged(const Bytes& bytes) {
    const auto* rooms = world.Rooms.root;
    const auto* regions = world.ScrollRegions.data;
    const auto* remap = world.SubpaletteRemap.root;
    EXPECT_FALSE(Open(world, bytes));
    EXPECT_TRUE(world.Rooms.root == rooms && world.ScrollRegions.data == regions &&
                world.SubpaletteRemap.root == remap && world.DestroyedTiles.size() == 1)
        << "the previous world changed";
    EXPECT_TRUE(boxes.boxes.empty()) << "a refused file shows no warning";
  }

  trov_test::RecordingMessageBoxSink boxes;
  VorlikWorld world;
  std::string before;
};

TEST_F(VorlikMapFileRefusal, AFileCutAtAnyLengthIsRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Short rooms keep the files small enough to cut at every length; one has
  // every field of 5.0, one the padding of 2.x.
  const std::string small = "map 5.0\nsize 3 2 2\ntile # static 1 0\n"
                            "room 0 0\ninstance 5 text \"a\" \"b\" \"c\"\nedge right room 1 0 map \"M\" entry \"E\" alt 1 1\n"
                            "layer 1\n###\n#.#\n"
                            "room 1 0\n"
                            "region 0 0 2 1 color 112233 metadata <BGMusic Name=\"x\"/>\nremap 1 2\n";
  const Case kCases[] = {
      {"tiny", TinyMap()},
      {"small 5.0", CompiledMap(small, 5, 0)},
      {"small 2.0", CompiledMap(small, 2, 0)},
      {"small 3.3", CompiledMap(small, 3, 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t length = 0; length < c.bytes.size(); ++length) {
      SCOPED_TRACE(length);
      // A heap block of exactly the cut length, so any read past it is caught.
      ExpectRefusedAndUnchanged(Bytes(c.bytes.begin(), c.bytes.begin() + long(length)));
      if (HasFailure()) return;
    }
  }
}

TEST_F(VorlikMapFileRefusal, ForgedHeadersCountsAndLengthsAreRefused) {
  struct Case {
    const char* name;
    unsigned at;
    int32_t value;
    bool byte;
  };
  const Case kCases[] = {
      {"major version 1", kTinyMajor, 1, true},
      {"major version 6", kTinyMajor, 6, true},
      {"major version 255", kTinyMajor, 255, true},
      {"width 0", kTinyWidth, 0, false},
      {"negative width", kTinyWidth, -32, false},
      {"huge width", kTinyWidth, INT32_MAX, false},
      {"huge height", kTinyHeight, 0x40000000, false},
      {"no layers", kTinyLayers, 0, false},
      {"4 layers", kTinyLayers, 4, false},
      {"negative layers", kTinyLayers, -1, false},
      {"negative room count", kTinyRoomCount, -1, false},
      {"room count past the end", kTinyRoomCount, 2, false},
      {"huge room count", kTinyRoomCount, INT32_MAX, false},
      {"negative instance count", kTinyInstanceCount, -1, false},
      {"huge instance count", kTinyInstanceCount, INT32_MAX, false},
      {"negative text length", kTinyText1, -1, false},
      {"text length past the end", kTinyText1, 1000, false},
      {"huge text length", kTinyText1, INT32_MAX, false},
      {"edge map length past the end", kTinyTopEdgeMap, 200, false},
      {"negative edge map length", kTinyTopEdgeMap, INT32_MIN, false},
      {"edge flags asking for data that is not there", kTinyTopEdgeFlags, 0x0F, true},
      {"negative region count", kTinyRegionCount, -5, false},
      {"huge region count", kTinyRegionCount, INT32_MAX, false},
      {"metadata length past the end", kTinyMetadata, 9, false},
      {"negative remap count", kTinyRemapCount, -1, false},
      {"remap count past the end", kTinyRemapCount, 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = TinyMap();
    if (c.byte)
      bytes[c.at] = uint8_t(c.value);
    else
      PutI32(bytes, c.at, c.value);
    ExpectRefusedAndUnchanged(bytes);
  }
}

// Counts each within the bytes left can still ask for more rooms than a map
// holds; each costs a whole room however short its record.
TEST_F(VorlikMapFileRefusal, MoreRoomsThanAMapHoldsAreRefused) {
  const int kRooms = 2049;
  NByteWriter w;
  w.write<uint8_t>(5);
  w.write<uint8_t>(0);
  for (int32_t v : {1, 1, 1}) w.write<int32_t>(v);
  for (int i = 0; i < 16; ++i) w.write<uint8_t>(0);
  w.write<int32_t>(kRooms);
  for (int i = 0; i < kRooms; ++i) {
    w.write<int32_t>(i);                           // x
    w.write<int32_t>(0);                           // y
    w.write<int32_t>(0);                           // no instances
    for (int k = 0; k < 5; ++k) w.write<uint8_t>(0);  // one cell
    for (int k = 0; k < 8; ++k) w.write<uint8_t>(0);  // four bare edges
  }
  w.write<int32_t>(0);  // regions
  w.write<int32_t>(0);  // remap
  ExpectRefusedAndUnchanged(w.bytes());

  // One room fewer is a map.
  Bytes fewer = w.bytes();
  PutI32(fewer, kTinyRoomCount, kRooms - 1);
  const size_t record = 12 + 5 + 8;
  fewer.erase(fewer.begin() + long(34 + (kRooms - 1) * record), fewer.begin() + long(34 + kRooms * record));
  VorlikWorld other;
  EXPECT_TRUE(Open(other, fewer));
  EXPECT_EQ(other.Rooms.size(), size_t(kRooms - 1));
  boxes.boxes.clear();
}

// ---------------------------------------------------------------------------
// Through the stream manager

TEST(VorlikMapFile, AMissingFileIsLoggedAndLeavesTheWorldAsItWas) {
  trov_test::SourceFolder folder;
  folder.write("Tiny.map", TinyMap());
  trov_test::RecordingMessageBoxSink boxes;
  VorlikWorld world;
  ASSERT_TRUE(world.OpenMapFile("Tiny.map"));
  world.DestroyedTiles.push(DestroyedTile{});
  const std::string before = Fingerprint(world);

  trov_test::LoggedOutput log;
  EXPECT_FALSE(world.OpenMapFile("Missing.map"));
  EXPECT_FALSE(world.OpenMapFile(""));
  EXPECT_FALSE(world.OpenMapFile(nullptr));
  EXPECT_EQ(log.Lines("Map file Missing.map: not found"), 1);
  EXPECT_TRUE(Fingerprint(world) == before);
}

TEST(VorlikMapFile, ADamagedFileIsLoggedWithItsNameAndOffset) {
  trov_test::SourceFolder folder;
  Bytes bytes = TinyMap();
  bytes[kTinyLayers] = 4;
  folder.write("Layers.map", bytes);
  trov_test::LoggedOutput log;
  VorlikWorld world;
  EXPECT_FALSE(world.OpenMapFile("Layers.map"));
  EXPECT_EQ(log.Lines("Map file Layers.map, byte 10: 4 layers where a room has 1 to 3; not loaded"), 1)
      << log.Text();
}

}  // namespace
