/*
 * Checks the readers of a palette's three binary side files, which hold collision types, animated
 * tiles and custom tiles. Most inputs are either compiled from a short text or laid out byte by
 * byte, then read into a PerPaletteDatum whose parts are inspected. Each reader replaces its own
 * part of the datum and leaves the other two alone, and a refused file must leave the whole datum
 * as it was; Filled and ExpectFilled check this as a pair around a read. Broken XML inside a
 * customs file is the milder case: it is logged and the file is still accepted. The last test goes
 * through VorlikWorld's loaders, which find the files by name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NByteCursor.h"
#include "game/world/VorlikWorld.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/SourceFolder.h"

using namespace world_test;

namespace {

using Reader = bool (*)(const uint8_t*, size_t, const char*, PerPaletteDatum&);

// The fixed source name reappears in the readers' log lines, where the customs tests look for it.
bool Read(Reader reader, const Bytes& bytes, PerPaletteDatum& datum) {
  return reader(bytes.data(), bytes.size(), "test side file", datum);
}

// Overwrites four existing bytes, lowest first, and does not grow the buffer, so at + 4 must not
// exceed its size. The cast to unsigned makes the shift of a negative value plain: -2 is stored as
// FE FF FF FF.
void PutI32(Bytes& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

// A datum with something in every part, to show what a refused file leaves.
PerPaletteDatum Filled() {
  // The arguments 4 and 2 are the stride and the column count; they differ, so a reader that
  // swapped them would show up in ExpectFilled.
  PerPaletteDatum datum = Palette({{1, 1, VTT_Solid}}, 4, 2);
  AnimatedTile animated;
  animated.Name = "Before";
  animated.Frames.push(AnimatedTileFrame{1, 1});
  datum.AnimatedTiles.push(animated);
  CustomTile custom;
  custom.Name = "Before";
  datum.CustomTiles.push(custom);
  return datum;
}

// The caller takes the table pointer before the read, so this detects a table that was replaced
// even by one with equal contents. A failing ASSERT here leaves only this helper; the calling test
// runs on.
void ExpectFilled(const PerPaletteDatum& datum, const uint8_t* table) {
  EXPECT_EQ(datum.CollisionStride, 4);
  EXPECT_EQ(datum.CollisionColumns, 2);
  EXPECT_EQ(datum.CollisionTypes.get(), table);
  ASSERT_EQ(datum.AnimatedTiles.size(), 1u);
  EXPECT_EQ(datum.AnimatedTiles[0].Name, "Before");
  ASSERT_EQ(datum.CustomTiles.size(), 1u);
  EXPECT_EQ(datum.CustomTiles[0].Name, "Before");
}

// ---------------------------------------------------------------------------
// Collision files

TEST(VorlikCollisionFile, TheTypeOfSheetTileCRStandsAtCTimesStridePlusR) {
  // Stride 16, 8 columns: 128 type bytes; tile (3, 5) is byte 10 + 3 * 16 + 5 = 63.
  const Bytes bytes = Compiled("collision 1.0\nsize 16 8\ntype L Ladder\ntype # 1\ngrid\n" +
                               Grid('.', {{3, 5, 'L'}, {0, 0, '#'}, {7, 15, '#'}}, 8, 16));
  // The header is 10 bytes: two for the version and four each for stride and columns. One byte per
  // tile follows.
  ASSERT_EQ(bytes.size(), 10u + 128u);
  EXPECT_EQ(bytes[63], VTT_Ladder);

  PerPaletteDatum datum;
  ASSERT_TRUE(Read(VorlikWorld::ReadCollision, bytes, datum));
  EXPECT_EQ(datum.CollisionStride, 16);
  EXPECT_EQ(datum.CollisionColumns, 8);
  // A marker that is none of the types expected here, so a getter that returns true without
  // writing the type is noticed.
  uint8_t type = 0xEE;
  ASSERT_TRUE(datum.GetCollisionType(3, 5, type));
  EXPECT_EQ(type, VTT_Ladder);
  ASSERT_TRUE(datum.GetCollisionType(7, 15, type));
  EXPECT_EQ(type, VTT_Solid);
  // The ladder's coordinates swapped: (5, 3) is byte 10 + 5 * 16 + 3 = 93, which the grid leaves
  // as None.
  ASSERT_TRUE(datum.GetCollisionType(5, 3, type));
  EXPECT_EQ(type, VTT_None);
  // Each axis is checked by itself. Row 16 of column 0 would land on index 16, which lies inside
  // the table but belongs to column 1, row 0.
  EXPECT_FALSE(datum.GetCollisionType(8, 0, type));
  EXPECT_FALSE(datum.GetCollisionType(0, 16, type));
}

// The text lists the grid row by row and the file stores it column by column, so the rows ".Hc"
// and "w.k" become the pairs (., w), (H, .) and (c, k).
TEST(VorlikCollisionFile, TheCompilerWritesTheExactImage) {
  const uint8_t kImage[] = {
      1, 2,        // version 1.2, not read
      2, 0, 0, 0,  // stride 2
      3, 0, 0, 0,  // 3 columns
      0, 131,      // column 0: rows 0 and 1
      9, 0,        // column 1
      255, 12,     // column 2
  };
  EXPECT_EQ(Compiled("collision 1.2\nsize 2 3\ntype H Ladder\ntype w HintWall\ntype c Custom\ntype k VKill\n"
                     "grid\n.Hc\nw.k\n"),
            Bytes(kImage, kImage + sizeof kImage));
}

TEST(VorlikCollisionFile, AShortTableKeepsWhatIsThereAndTheRestReadsNone) {
  Bytes bytes = Compiled("collision 1.0\nsize 4 4\ntype # Solid\ngrid\n####\n####\n####\n####\n");
  // Leaves the header and six of the sixteen entries: all of column 0 and the first two rows of
  // column 1.
  bytes.resize(10 + 6);
  trov_test::LoggedOutput log;
  PerPaletteDatum datum;
  ASSERT_TRUE(Read(VorlikWorld::ReadCollision, bytes, datum));
  EXPECT_EQ(log.Lines("the table of 4 x 4 entries holds only 6; the rest read as None"), 1) << log.Text();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      uint8_t type = 0xEE;
      ASSERT_TRUE(datum.GetCollisionType(c, r, type));
      // Index c * 4 + r is the entry's place in the table. Entry (1, 1) is number 5 and still
      // Solid; (1, 2) is number 6 and reads None.
      EXPECT_EQ(type, c * 4 + r < 6 ? VTT_Solid : VTT_None) << c << ", " << r;
    }
}

// A table that is merely short is accepted, as the test above shows, so these cases cover sizes
// that must be turned down whatever follows them, along with the zero sizes that are allowed.
TEST(VorlikCollisionFile, ForgedSizesAreRefusedWithoutAllocating) {
  struct Case {
    const char* name;
    int32_t stride, columns;
    size_t tableBytes;
    bool accepted;
  };
  // Some pairs are chosen for their product. -1 times -1 is 1, which the single byte would
  // satisfy, and 0x10000 times 0x10000 is 2 to the 32nd, which becomes 0 when cut to 32 bits.
  const Case kCases[] = {
      {"negative stride", -16, 8, 128, false},
      {"negative columns", 16, -8, 128, false},
      {"both negative", -1, -1, 1, false},
      {"product past 32 bits", 0x10000, 0x10000, 16, false},
      {"huge with nothing behind it", INT32_MAX, INT32_MAX, 0, false},
      {"huge stride of one column", INT32_MAX, 1, 8, false},
      {"no columns", 16, 0, 0, true},
      {"no rows", 0, 5, 3, true},
      {"the whole file backs it", 3000, 100, 300000, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NByteWriter w;
    w.write<uint8_t>(1);
    w.write<uint8_t>(0);
    w.write<int32_t>(c.stride);
    w.write<int32_t>(c.columns);
    for (size_t i = 0; i < c.tableBytes; ++i) w.write<uint8_t>(VTT_Solid);
    PerPaletteDatum datum = Filled();
    // Taken before the read, since it is the identity of the old table that a refusal has to
    // preserve.
    const uint8_t* table = datum.CollisionTypes.get();
    ASSERT_EQ(Read(VorlikWorld::ReadCollision, w.bytes(), datum), c.accepted);
    if (!c.accepted) {
      ExpectFilled(datum, table);
    } else {
      EXPECT_EQ(datum.CollisionStride, c.stride);
      EXPECT_EQ(datum.CollisionColumns, c.columns);
      uint8_t type = 0;
      // Asks for the last tile of the sheet. With a size of zero one index becomes -1, and the
      // lookup has to return false.
      EXPECT_EQ(datum.GetCollisionType(c.columns - 1, c.stride - 1, type), c.stride > 0 && c.columns > 0);
      // An empty sheet also drops the table the datum held before, so no stale types stay behind
      // the new sizes.
      EXPECT_EQ(bool(datum.CollisionTypes), c.stride > 0 && c.columns > 0);
    }
  }
}

// Copies of a datum share its table: a copy made before a new table is read
// keeps the old one, and the new one replaces it in the datum read into.
TEST(VorlikCollisionFile, ANewTableReplacesTheOldOneWhichCopiesStillHold) {
  PerPaletteDatum datum = Palette({{0, 0, VTT_Water}}, 1, 1);
  // Only the pointer to the table is copied, so a reader that wrote into the existing table would
  // turn this copy's Water into Solid as well.
  const PerPaletteDatum copy = datum;
  const Bytes bytes = Compiled("collision 1.0\nsize 1 1\ntype # Solid\ngrid\n#\n");
  ASSERT_TRUE(Read(VorlikWorld::ReadCollision, bytes, datum));
  uint8_t type = 0;
  ASSERT_TRUE(datum.GetCollisionType(0, 0, type));
  EXPECT_EQ(type, VTT_Solid);
  ASSERT_TRUE(copy.GetCollisionType(0, 0, type));
  EXPECT_EQ(type, VTT_Water);
}

// ---------------------------------------------------------------------------
// Animations files

TEST(VorlikAnimationsFile, RecordsReadInFileOrder) {
  // Numbers are stored lowest byte first, so the float 0.5, 0x3F000000, appears as 0, 0, 0, 0x3F.
  // Names carry a length and no terminator.
  const uint8_t kImage[] = {
      1, 0,                    // version
      2, 0, 0, 0,              // two animated tiles
      2, 0, 0, 0, 'W', 'a',    // name "Wa"
      2, 0, 0, 0,              // two frames
      4, 0, 0, 0, 1, 0, 0, 0,  // (4, 1)
      5, 0, 0, 0, 1, 0, 0, 0,  // (5, 1)
      0, 0, 0, 0x3F,           // duration 0.5
      2,                       // random phase byte 2: set
      0, 0, 0, 0,              // no name
      0, 0, 0, 0,              // no frames
      0, 0, 0x80, 0x3F,        // duration 1
      0,                       // random phase off
  };
  const Bytes image(kImage, kImage + sizeof kImage);
  // Ties the two sides together: the compiler has to produce the same bytes that the reader is
  // given below.
  EXPECT_EQ(Compiled("animations 1.0\nanimation Wa duration 0.5 phase 2 frames 4 1 5 1\nanimation \"\" duration 1\n"),
            image);

  PerPaletteDatum datum = Filled();
  ASSERT_TRUE(Read(VorlikWorld::ReadAnimations, image, datum));
  // Two and not three: the records replace the entry that Filled put there instead of being added
  // to it.
  ASSERT_EQ(datum.AnimatedTiles.size(), 2u);
  const AnimatedTile& water = datum.AnimatedTiles[0];
  EXPECT_EQ(water.Name, "Wa");
  ASSERT_EQ(water.Frames.size(), 2u);
  EXPECT_EQ(water.Frames[0].Column, 4);
  EXPECT_EQ(water.Frames[1].Column, 5);
  EXPECT_EQ(water.Frames[1].Row, 1);
  EXPECT_EQ(water.Duration, 0.5f);
  // Any nonzero byte counts as set; the file holds 2 here.
  EXPECT_TRUE(water.RandomPhase);
  EXPECT_TRUE(datum.AnimatedTiles[1].Frames.empty());
  EXPECT_FALSE(datum.AnimatedTiles[1].RandomPhase);
  EXPECT_EQ(datum.CustomTiles.size(), 1u) << "the other side files' parts stay";

  // A valid file with no records differs from a refused one: it empties the list instead of
  // keeping it.
  const Bytes none = Compiled("animations 1.0\n");
  ASSERT_TRUE(Read(VorlikWorld::ReadAnimations, none, datum));
  EXPECT_TRUE(datum.AnimatedTiles.empty()) << "count 0 leaves the palette without animated tiles";
}

// ---------------------------------------------------------------------------
// Customs files

TEST(VorlikCustomsFile, TilesAndStatesKeepTheirDefinitions) {
  // A tile is its name, its definition and a counted list of states; a state is its name, its
  // definition and a sheet column and row. An absent text is a length of 0.
  const uint8_t kImage[] = {
      1, 0,                       // version
      1, 0, 0, 0,                 // one custom tile
      1, 0, 0, 0, 'S',            // name "S"
      5, 0, 0, 0, '<', 'V', 'K', '/', '>',  // definition "<VK/>"
      2, 0, 0, 0,                 // two states
      1, 0, 0, 0, 'a',            // state name "a"
      0, 0, 0, 0,                 // no definition
      3, 0, 0, 0, 7, 0, 0, 0,     // sheet tile (3, 7)
      1, 0, 0, 0, 'b',            // state name "b"
      6, 0, 0, 0, '<', 'X', ' ', '/', '>', ' ',  // definition "<X /> "
      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,  // sheet tile (-1, 0)
  };
  const Bytes image(kImage, kImage + sizeof kImage);
  PerPaletteDatum datum = Filled();
  ASSERT_TRUE(Read(VorlikWorld::ReadCustoms, image, datum));
  ASSERT_EQ(datum.CustomTiles.size(), 1u);
  const CustomTile& tile = datum.CustomTiles[0];
  EXPECT_EQ(tile.Name, "S");
  EXPECT_EQ(tile.DefinitionXML, "<VK/>");
  // The parsed definition is an outer node with the text's elements as its children, so VK is
  // looked up beneath it. An empty text gives a node without children.
  EXPECT_FALSE(tile.Definition.GetChildByName(NHashedString("VK")).Null);
  ASSERT_EQ(tile.States.size(), 2u);
  EXPECT_EQ(tile.States[0].Name, "a");
  EXPECT_EQ(tile.States[0].Column, 3);
  EXPECT_EQ(tile.States[0].Row, 7);
  EXPECT_EQ(tile.States[0].Definition.Children.size(), 0u);
  // The reader keeps the text exactly as stored, trailing blank included.
  EXPECT_EQ(tile.States[1].DefinitionXML, "<X /> ");
  EXPECT_FALSE(tile.States[1].Definition.GetChildByName(NHashedString("X")).Null);
  // The reader passes a negative column through unchanged; it is no reason to refuse the file.
  EXPECT_EQ(tile.States[1].Column, -1);
  EXPECT_EQ(datum.AnimatedTiles.size(), 1u) << "the other side files' parts stay";

  // The compiler trims the definition it takes from the rest of the line.
  Bytes compiled(image.begin(), image.end() - 18);
  // Replaces the 18 bytes cut off above, a length of 4, a text of 6 and a tile of 8, with 17, as
  // the trimmed text is one byte shorter.
  const Bytes tail = {5, 0, 0, 0, '<', 'X', ' ', '/', '>', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  compiled.insert(compiled.end(), tail.begin(), tail.end());
  EXPECT_EQ(Compiled("customs 1.0\ncustom S definition <VK/>\nstate a 3 7\nstate b -1 0 definition <X /> \n"),
            compiled);
}

// Customs file images laid out field by field, definitions as given, so a
// test can hold texts the compiler would refuse.
struct StateImage {
  std::string name, definition;
  int32_t column, row;
};
struct TileImage {
  std::string name, definition;
  std::vector<StateImage> states;
};

// Writes the same layout as the image in the test above. Counts and lengths are taken from the
// vectors and strings, so the framing is always consistent and only the texts can be faulty.
Bytes CustomsFileImage(const std::vector<TileImage>& tiles) {
  Bytes bytes = {1, 0};
  // Grows the buffer first, because PutI32 writes only over bytes that already exist.
  const auto putI32 = [&bytes](int32_t value) {
    bytes.resize(bytes.size() + 4);
    PutI32(bytes, bytes.size() - 4, value);
  };
  const auto putText = [&](const std::string& text) {
    putI32(int32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  };
  putI32(int32_t(tiles.size()));
  for (const TileImage& tile : tiles) {
    putText(tile.name);
    putText(tile.definition);
    putI32(int32_t(tile.states.size()));
    for (const StateImage& state : tile.states) {
      putText(state.name);
      putText(state.definition);
      putI32(state.column);
      putI32(state.row);
    }
  }
  return bytes;
}

// One custom tile "S" with one state "a" at sheet tile (0, 0), each with the
// definition text given.
Bytes CustomsImage(const std::string& tileDefinition, const std::string& stateDefinition) {
  // The one-letter names fix the offsets that the expected log lines quote, so a longer name would
  // shift them.
  return CustomsFileImage({{"S", tileDefinition, {{"a", stateDefinition, 0, 0}}}});
}

// A definition the XML reader refuses is logged with its place and kept as
// far as the reader got, as every definition is read; the tile and its
// states stay in their places.
TEST(VorlikCustomsFile, ADefinitionTheXMLReaderRefusesIsLoggedAndKept) {
  std::string deep256, deep300;
  // Each level adds "<a>" in front, three bytes. Level 257 therefore opens at byte 768 and its
  // name stands at 769, the offset in the expected message.
  for (int i = 0; i < 256; ++i) deep256 = "<a>" + deep256 + "</a>";
  for (int i = 0; i < 300; ++i) deep300 = "<a>" + deep300 + "</a>";
  // This text is 21 bytes long, which puts the state's definition at 11 + 4 + 21 + 9 = 45.
  const std::string good = "<Replace Visual=\"1\"/>";
  struct Case {
    const char* what;
    std::string tile, state;
    const char* line;  // null: nothing logged
  };
  // The tile's definition starts at byte 11, the state's at 11 + 4 + tile's + 9.
  const Case kCases[] = {
      {"a tile's element left open", "<VKil", "",
       "byte 11: custom tile 0: the definition is not well-formed XML (element <VKil> at offset 1 is not closed"},
      {"a tile's element named with terminal controls", "<\x1b[2J\x07", "",
       "byte 11: custom tile 0: the definition is not well-formed XML (element <\\x1B[2J\\x07> at offset 1 is not "
       "closed"},
      {"a state's element left open", good, "<A><B>",
       "byte 45: custom tile 0, state 0: the definition is not well-formed XML (element <B> at offset 4 is not "
       "closed"},
      {"a comment left open", "<A/><!-- note", "",
       "byte 11: custom tile 0: the definition is not well-formed XML (comment at offset 4 is not closed"},
      {"nested 300 deep", deep300, "",
       "byte 11: custom tile 0: the definition is not well-formed XML (elements nested deeper than 256 levels at "
       "offset 769)"},
      {"nested 256 deep", deep256, good, nullptr},
      {"no definitions", "", "", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Created before the read and anew for each case, so the counts below cover one file only.
    trov_test::LoggedOutput log;
    PerPaletteDatum datum = Filled();
    ASSERT_TRUE(Read(VorlikWorld::ReadCustoms, CustomsImage(c.tile, c.state), datum));
    ASSERT_EQ(datum.CustomTiles.size(), 1u);
    EXPECT_EQ(datum.CustomTiles[0].Name, "S");
    EXPECT_EQ(datum.CustomTiles[0].DefinitionXML, c.tile.empty() ? NString() : NString(c.tile.c_str()));
    ASSERT_EQ(datum.CustomTiles[0].States.size(), 1u);
    EXPECT_EQ(datum.CustomTiles[0].States[0].Name, "a");
    // Counts every complaint about the file, so a second one fails the test even if the expected
    // line is there. In the case with control bytes the log must show them as escapes such as
    // \x1B.
    EXPECT_EQ(log.Lines("Customs file test side file, byte"), c.line ? 1 : 0) << log.Text();
    if (c.line) {
      EXPECT_EQ(log.Lines((std::string("Customs file test side file, ") + c.line).c_str()), 1) << log.Text();
    }
  }
}

// One tile with a broken definition takes no other tile out of the palette:
// the spikes after it still draw raised and collide as deadly.
TEST(VorlikCustomsFile, OneBadDefinitionLeavesTheOtherTilesAsTheyAre) {
  // The first tile's definition never closes its element, and neither does that of the state
  // "Deadly"; the text of "Spikes" itself is well-formed.
  const Bytes bytes = CustomsFileImage({
      {"Broken", "<Replace Visual=\"1\"", {{"x", "", 5, 5}}},
      {"Spikes", "<Replace Visual=\"1\" Collision=\"0\"/>", {{"Deadly", "<A>", 0, 2}, {"Raised", "", 2, 2}}},
  });
  trov_test::LoggedOutput log;
  PerPaletteDatum datum;
  ASSERT_TRUE(Read(VorlikWorld::ReadCustoms, bytes, datum));
  // One line for the tile "Broken" and one for the state "Deadly".
  EXPECT_EQ(log.Lines("is not well-formed XML"), 2) << log.Text();
  ASSERT_EQ(datum.CustomTiles.size(), 2u);
  const CustomTile& spikes = datum.CustomTiles[1];
  EXPECT_EQ(spikes.Name, "Spikes");
  ASSERT_EQ(spikes.States.size(), 2u);
  // The definition gives Visual="1" and Collision="0", so switch 0 picks state 1, "Raised", and
  // switch 1 picks state 0, "Deadly".
  EXPECT_EQ(spikes.ChooseStateIndex(CustomTileSwitch{0}), 1);
  EXPECT_EQ(spikes.ChooseStateIndex(CustomTileSwitch{1}), 0);
  EXPECT_EQ(spikes.States[1].Column, 2);
  EXPECT_EQ(spikes.States[1].Row, 2);
  // Texts are framed by their lengths, so bad XML does not shift the fields after it and the
  // broken tile's own state is read too.
  EXPECT_EQ(datum.CustomTiles[0].States[0].Column, 5);
}

// A state's own definition is kept but never changes the choice.
TEST(VorlikCustomsFile, AStatesDefinitionChangesNothing) {
  // State B carries Visual="0"; if states' definitions counted, switch 0 could come out as 0
  // instead of the tile's 1.
  const Bytes bytes = Compiled("customs 1.0\ncustom T definition <Replace Visual=\"1\" Collision=\"0\"/>\n"
                               "state A 0 0 definition <NoClimb/>\nstate B 1 0 definition <Replace Visual=\"0\"/>\n");
  PerPaletteDatum datum;
  ASSERT_TRUE(Read(VorlikWorld::ReadCustoms, bytes, datum));
  const CustomTile& tile = datum.CustomTiles[0];
  EXPECT_FALSE(tile.States[0].Definition.GetChildByName(NHashedString("NoClimb")).Null);
  EXPECT_EQ(tile.ChooseStateIndex(CustomTileSwitch{0}), 1);
  EXPECT_EQ(tile.ChooseStateIndex(CustomTileSwitch{1}), 0);
  EXPECT_EQ(tile.ChooseStateIndex(CustomTileSwitch{2}), 1);
}

// ---------------------------------------------------------------------------
// Damaged animations and customs files

struct SideFile {
  const char* name;
  Reader reader;
  Bytes bytes;
};

// The offsets in ForgedCountsAndLengthsAreRefused are counted from these exact texts, so changing
// a name, a frame or a definition here means recounting them there. The order matters too, because
// its cases pick a file by index.
std::vector<SideFile> ValidSideFiles() {
  return {
      {"animations", VorlikWorld::ReadAnimations,
       Compiled("animations 1.0\nanimation A duration 0.25 random frames 1 2 3 4\nanimation B duration 1\n")},
      {"customs", VorlikWorld::ReadCustoms,
       Compiled("customs 1.0\ncustom A definition <Replace Visual=\"1\"/>\nstate s 1 2 definition <NoClimb/>\n"
                "custom B\n")},
  };
}

// Tries each length from 0 up to one byte short of the whole file. A record that was read
// completely before the cut must not reach the datum either.
TEST(VorlikSideFiles, AFileCutAtAnyLengthIsRefusedAndChangesNothing) {
  for (const SideFile& file : ValidSideFiles()) {
    SCOPED_TRACE(file.name);
    for (size_t length = 0; length < file.bytes.size(); ++length) {
      SCOPED_TRACE(length);
      PerPaletteDatum datum = Filled();
      const uint8_t* table = datum.CollisionTypes.get();
      EXPECT_FALSE(Read(file.reader, Bytes(file.bytes.begin(), file.bytes.begin() + long(length)), datum));
      ExpectFilled(datum, table);
      // Stops at the first bad length, because a failed check in ExpectFilled does not end this
      // test and each further length would add its own failures.
      if (HasFailure()) return;
    }
  }
  // The collision header too; a cut table is kept (see above).
  for (size_t length = 0; length < 10; ++length) {
    PerPaletteDatum datum = Filled();
    const uint8_t* table = datum.CollisionTypes.get();
    // Parentheses make this a count and a value: length bytes, each holding 1. At fewer than 10
    // bytes the header itself is incomplete, which is refused, unlike a short table.
    EXPECT_FALSE(Read(VorlikWorld::ReadCollision, Bytes(length, 1), datum));
    ExpectFilled(datum, table);
  }
}

TEST(VorlikSideFiles, ForgedCountsAndLengthsAreRefused) {
  // Offsets in the valid files above: the count at 2, the first name's length
  // at 6; the first frame count at 11; the first definition's length at 11
  // and, after its 21 bytes, the state count at 36.
  struct Case {
    const char* name;
    // Index into the list that ValidSideFiles returns.
    int file;  // 0 animations, 1 customs
    size_t at;
    int32_t value;
  };
  // Two values sit close to a limit. 0x20000000 frames of 8 bytes make 2 to the 32nd, which is 0
  // in 32 bits. Four frames from byte 15 take 32 of the file's remaining 35 bytes, leaving 3 where
  // the duration and phase need 5.
  const Case kCases[] = {
      {"negative animation count", 0, 2, -1},
      {"huge animation count", 0, 2, INT32_MAX},
      {"animation count past the end", 0, 2, 3},
      {"negative name length", 0, 6, -2},
      {"name length past the end", 0, 6, 999},
      {"negative frame count", 0, 11, -1},
      {"huge frame count", 0, 11, 0x20000000},
      {"frame count past the end", 0, 11, 4},
      {"negative custom count", 1, 2, INT32_MIN},
      {"huge custom count", 1, 2, INT32_MAX},
      {"definition length past the end", 1, 11, 1 << 30},
      {"negative state count", 1, 36, -1},
      {"huge state count", 1, 36, INT32_MAX},
  };
  const std::vector<SideFile> files = ValidSideFiles();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A copy, so each case damages one field of an otherwise valid file.
    Bytes bytes = files[size_t(c.file)].bytes;
    PutI32(bytes, c.at, c.value);
    PerPaletteDatum datum = Filled();
    const uint8_t* table = datum.CollisionTypes.get();
    EXPECT_FALSE(Read(files[size_t(c.file)].reader, bytes, datum));
    ExpectFilled(datum, table);
  }
}

// ---------------------------------------------------------------------------
// Through the stream manager

TEST(VorlikSideFiles, FilesAreFoundByNameAndMissingOnesAreLogged) {
  trov_test::SourceFolder folder;
  // Row 0 of the sheet is None and row 1 is Solid. The animation's frame and the custom tile's
  // state both name sheet tile (0, 1), the Solid one.
  folder.write("Tiles.col", Compiled("collision 1.0\nsize 2 1\ntype # Solid\ngrid\n.\n#\n"));
  folder.write("Tiles.anim", Compiled("animations 1.0\nanimation A duration 1 frames 0 1\n"));
  folder.write("Tiles.cust", Compiled("customs 1.0\ncustom C\nstate s 0 1\n"));
  VorlikWorld world;
  PerPaletteDatum datum;
  ASSERT_TRUE(world.LoadCollisionFile("Tiles.col", datum));
  ASSERT_TRUE(world.LoadCustomsFile("Tiles.cust", datum));
  ASSERT_TRUE(world.LoadAnimationsFile("Tiles.anim", datum));
  // UnpackTile looks palettes up in the world, so the datum goes in once all three files have been
  // read into it.
  world.Palettes.push(datum);
  // Solid is reached only through the frame or the state; falling back to sheet tile (0, 0) would
  // give None.
  EXPECT_EQ(world.UnpackTile(VorlikTile{0, 0, TK_Animated, 0, 0}, RE_Present), VTT_Solid);
  EXPECT_EQ(world.UnpackTile(VorlikTile{0, 0, TK_Custom, 0, 0}, RE_Present), VTT_Solid);

  struct Case {
    const char* name;
    // A std::function, because the lambdas capture the world and so cannot become plain function
    // pointers like Reader.
    std::function<bool(PerPaletteDatum&)> load;
    const char* line;
  };
  const Case kCases[] = {
      {"collision", [&](PerPaletteDatum& d) { return world.LoadCollisionFile("No.col", d); },
       "Collision file No.col: not found"},
      {"customs", [&](PerPaletteDatum& d) { return world.LoadCustomsFile("No.cust", d); },
       "Customs file No.cust: not found"},
      {"animations", [&](PerPaletteDatum& d) { return world.LoadAnimationsFile("No.anim", d); },
       "Animations file No.anim: not found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    trov_test::LoggedOutput log;
    PerPaletteDatum kept = Filled();
    // A name that cannot be found must leave the datum as untouched as a refused file does, with
    // one log line naming the kind of file and the name.
    const uint8_t* table = kept.CollisionTypes.get();
    EXPECT_FALSE(c.load(kept));
    ExpectFilled(kept, table);
    EXPECT_EQ(log.Lines(c.line), 1) << log.Text();
  }
}

}  // namespace
