#include "tools/mapc/MapCompiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/game/world/TinyMapImage.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compile(const std::string& source, const mapc::Version* version = nullptr,
              std::vector<std::string>* dropped = nullptr) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(mapc::Compile(source, "src", out, error, version, dropped)) << error;
  return out;
}

TEST(MapCompiler, WritesTheExactImageOfAMap) {
  EXPECT_EQ(Compile(kTinyMapSource), Bytes(kTinyMap, kTinyMap + kTinySize));
}

// Each version holds its own set of fields; the tiny map's image shrinks by
// exactly the bytes of the fields a version lacks.
TEST(MapCompiler, EachVersionLeavesOutTheFieldsItCannotHold) {
  struct Case {
    int major, minor;
    size_t size;
    std::vector<std::string> dropped;
  };
  // 5.0 has everything (144 bytes); 4.3 lacks the remap (4 + 8); 4.2 also the
  // sub-palette byte (1); 3.3 the third instance text (5); 3.2 the extra
  // bytes (8); 3.1 the palette byte (1); 3.0 the region's colour and
  // metadata (1 + 4 + 8); 2.x adds 3072 bytes of padding.
  const Case kCases[] = {
      {5, 0, 144, {}},
      {4, 4, 144, {}},
      {4, 3, 132, {"the sub-palette remap (4.4)"}},
      {4, 2, 131, {"sub-palettes (4.3)", "the sub-palette remap (4.4)"}},
      {3, 4, 131, {"sub-palettes (4.3)", "the sub-palette remap (4.4)"}},
      {3, 3, 126, {"the third text of instances (3.4)", "sub-palettes (4.3)", "the sub-palette remap (4.4)"}},
      {3, 2, 118,
       {"the third text of instances (3.4)", "the extra bytes of instances (3.3)", "sub-palettes (4.3)",
        "the sub-palette remap (4.4)"}},
      {3, 1, 117,
       {"the third text of instances (3.4)", "the extra bytes of instances (3.3)", "palettes other than 0 (3.2)",
        "sub-palettes (4.3)", "the sub-palette remap (4.4)"}},
      {3, 0, 104,
       {"the third text of instances (3.4)", "the extra bytes of instances (3.3)", "palettes other than 0 (3.2)",
        "sub-palettes (4.3)", "region colours and metadata (3.1)", "the sub-palette remap (4.4)"}},
      {2, 9, 104 + 3072,
       {"the third text of instances (3.4)", "the extra bytes of instances (3.3)", "palettes other than 0 (3.2)",
        "sub-palettes (4.3)", "region colours and metadata (3.1)", "the sub-palette remap (4.4)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    const mapc::Version version{c.major, c.minor};
    std::vector<std::string> dropped;
    const Bytes bytes = Compile(kTinyMapSource, &version, &dropped);
    EXPECT_EQ(bytes.size(), c.size);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], c.major);
    EXPECT_EQ(bytes[1], c.minor);
    EXPECT_EQ(dropped, c.dropped);
  }
}

TEST(MapCompiler, SourceErrorsNameTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case kCases[] = {
      {"", "src:1: empty source"},
      {"# only a comment\n\n", "src:1: empty source"},
      {"maps 5.0\n", "src:1: unknown kind \"maps\""},
      {"map 5\n", "src:1: the first statement is"},
      {"map 6.0\n", "src:1: map versions run from 2.0 to 5.0"},
      {"map 5.0\nroom 0\n", "src:2: expected room y"},
      {"map 5.0\nroom 0 x\n", "src:2: room y \"x\" is not a number"},
      {"map 5.0\nlayer 1\n", "src:2: layer outside a room"},
      {"map 5.0\nroom 0 0\nlayer 3\n", "src:3: layer \"3\" is not a number from 0 to 2"},
      {"map 5.0\nsize 2 1 1\nroom 0 0\nlayer 0\n..\nlayer 0\n..\n", "src:6: layer 0 given twice"},
      {"map 5.0\nsize 2 2 1\nroom 0 0\nlayer 0\n..\n", "src:4: the grid has 1 lines of 2"},
      {"map 5.0\nsize 2 2 1\nroom 0 0\nlayer 0\n..\n...\n", "src:6: a grid line of 3 characters where 2"},
      {"map 5.0\nsize 2 2 1\nroom 0 0\nlayer 0\n..\n.Q\n", "src:6: no tile is named 'Q'"},
      {"map 5.0\nroom 0 0\nsize 2 2\n", "src:3: size must come before the first room"},
      // The rooms may set aside 2048 x 32 x 26 x 3 = 5111808 cells: one room
      // of 1024 x 1024 x 3 fits, a second does not.
      {"map 5.0\nsize 1024 1024 3\nroom 0 0\nroom 1 0\n",
       "src:4: the rooms would hold more than 5111808 cells"},
      {"map 5.0\ntile ab empty\n", "src:2: a tile is named by one character"},
      {"map 5.0\ntile a static 200 0\n", "src:2: sheet column \"200\" is not a number from -1 to 127"},
      {"map 5.0\ntile a static 1 0 sub 256\n", "src:2: sub-palette \"256\" is not none or 0 to 255"},
      {"map 5.0\ntile a wall 1 0\n", "src:2: unknown tile \"wall\""},
      {"map 5.0\nroom 0 0\nedge middle\n", "src:3: unknown edge \"middle\""},
      {"map 5.0\nroom 0 0\nedge top map \"Cave\n", "src:3: a quote is left open"},
      {"map 5.0\nroom 0 0\ninstance 1 name x\n", "src:3: unknown instance option \"name\""},
      {"map 5.0\nregion 0 0 1 1 color 12345\n", "src:2: colour \"12345\" is not RRGGBB or RRGGBBAA"},
      {"map 5.0\nremap 1\n", "src:2: expected to"},
      {"map 5.0\nroom 0 0 extra\n", "src:2: unexpected words after room"},
      {"map 5.0\nportal 1 1\n", "src:2: unknown map statement \"portal\""},
      {"collision 1.0\ngrid\n", "src:2: grid before size"},
      {"collision 1.0\nsize 1 1\ngrid\n.\nsize 3 3\n", "src:5: size given twice"},
      {"collision 1.0\nsize 1 1\nsize 3 3\n", "src:3: size given twice"},
      {"collision 1.0\nsize 1 1\ntype x Wall\n", "src:3: \"Wall\" is no tile type"},
      {"collision 1.0\nsize 1 2\ngrid\n.Z\n", "src:4: no type is named 'Z'"},
      {"animations 1.0\nanimation A duration fast\n", "src:2: duration \"fast\" is not a number"},
      {"animations 1.0\nanimation A frames 1\n", "src:2: expected frame row"},
      {"animations 1.0\nanimation A duration 1 frames\n", "src:2: frames with no frame after it"},
      {"animations 1.0\nanimation A frames 0 0\nanimation B random frames  \t\r\n",
       "src:3: frames with no frame after it"},
      {"customs 1.0\nstate s 0 0\n", "src:2: a state before the first custom tile"},
      {"customs 1.0\ncustom A data <x/>\n", "src:2: unknown custom option \"data\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    Bytes out;
    std::string error;
    EXPECT_FALSE(mapc::Compile(c.source, "src", out, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// A garbage source's words and grid characters come back escaped, never as
// raw bytes on the terminal.
TEST(MapCompiler, WordsOfAGarbageSourceAreShownEscaped) {
  struct Case {
    std::string source;
    std::string error;
  };
  const Case kCases[] = {
      {"map 5.0\ntile a wa\x1bll 1 0\n", "src:2: unknown tile \"wa\\x1Bll\""},
      {std::string("map 5.0\nsize 2 1 1\nroom 0 0\nlayer 0\n.") + '\0' + "\n",
       "src:5: no tile is named '\\x00'"},
      {"customs 1.0\ncustom A definition <\xff\xfe>\n",
       "src:2: the definition is not well-formed XML: element <\\xFF\\xFE> at offset 1 is not closed"},
      {"\x9b" + std::string(80, 'k') + " 1.0\n",
       "src:1: unknown kind \"\\x9B" + std::string(63, 'k') + "...\""},
      // A C1 control is well-formed UTF-8 and still a control; so are the
      // marks that turn or hide the text after them.
      {"map 5.0\ntile a wa\xc2\x9b"
       "2Jll 1 0\n",
       "src:2: unknown tile \"wa\\xC2\\x9B2Jll\""},
      {"map 5.0\nroom 0 0\nedge sideways\xe2\x80\xae\n", "src:3: unknown edge \"sideways\\xE2\\x80\\xAE\""},
      {"collision 1.0\nsize 1 1\ntype x \xe2\x81\xa6Wall\xe2\x81\xa9\n",
       "src:3: \"\\xE2\\x81\\xA6Wall\\xE2\\x81\\xA9\" is no tile type"},
      {"map 5.0\ntile a caf\xc3\xa9 1 0\n", "src:2: unknown tile \"caf\xc3\xa9\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    Bytes out;
    std::string error;
    EXPECT_FALSE(mapc::Compile(c.source, "src", out, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// Side-file values the game could only misuse are refused where they stand:
// a negative pass or sheet tile of an animation, and a custom tile's
// definition that the game's XML reader refuses (an element left open,
// nesting past its 256 levels).
TEST(MapCompiler, SideFileValuesTheGameCannotUseAreRefusedAtTheirLine) {
  std::string deep256, deep300;
  for (int i = 0; i < 256; ++i) deep256 = "<a>" + deep256 + "</a>";
  for (int i = 0; i < 300; ++i) deep300 = "<a>" + deep300 + "</a>";
  struct Case {
    std::string source;
    const char* error;  // empty: compiled
  };
  const Case kCases[] = {
      {"animations 1.0\nanimation A duration -0.5 frames 0 0\n",
       "src:2: duration \"-0.5\" is not a number of 0 or more seconds"},
      {"animations 1.0\n\nanimation A duration 1 frames 1 0 -1 0\n",
       "src:3: frame column \"-1\" is not a number from 0 to 127"},
      {"animations 1.0\nanimation A duration 1 frames 0 -3\n",
       "src:2: frame row \"-3\" is not a number from 0"},
      {"animations 1.0\nanimation A duration 0 frames 0 0\n", ""},
      // No tile of a sheet lies past the 127th column or row a map cell can name.
      {"animations 1.0\nanimation A duration 1 frames 0 0\nanimation B duration 1 frames 2000000000 0\n",
       "src:3: frame column \"2000000000\" is not a number from 0 to 127"},
      {"animations 1.0\nanimation A duration 1 frames 3 128\n",
       "src:2: frame row \"128\" is not a number from 0 to 127"},
      {"animations 1.0\nanimation A duration 1 frames 127 127\n", ""},
      {"customs 1.0\ncustom A\nstate s 128 0\n",
       "src:3: sheet column \"128\" is not a number from -1 to 127"},
      {"customs 1.0\ncustom A\nstate s 0 -2\n", "src:3: sheet row \"-2\" is not a number from -1 to 127"},
      {"customs 1.0\ncustom A\nstate s -1 127\n", ""},
      {"customs 1.0\ncustom A definition <Replace Visual=\"1\">\n",
       "src:2: the definition is not well-formed XML: element <Replace> at offset 1 is not closed"},
      {"customs 1.0\ncustom A\n# the state\nstate s 0 0 definition <NoClimb/><!-- left open\n",
       "src:4: the definition is not well-formed XML: comment at offset 10 is not closed"},
      {"customs 1.0\ncustom A definition " + deep300 + "\n",
       "src:2: the definition is not well-formed XML: elements nested deeper than 256 levels at offset 769"},
      {"customs 1.0\ncustom A definition " + deep256 + "\nstate s 0 0 definition " + deep256 + "\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source.substr(0, 80));
    Bytes out;
    std::string error;
    EXPECT_EQ(mapc::Compile(c.source, "src", out, error), !*c.error);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// A scroll region covers at least one room each way, and the game keeps its
// far sides in 32-bit numbers; a remap pair names sub-palettes as a cell's
// byte does, which the game reads one higher, 255 (254 here) being none, and
// may lead to the atlas's first one (-1 here, 0 in the game). Anything else
// is refused at its line; the edges of each range compile.
TEST(MapCompiler, RegionsAndRemapsTheMapCannotHoldAreRefusedAtTheirLine) {
  struct Case {
    std::string statement;  // the third line of a map
    const char* error;      // empty: compiled
  };
  const Case kCases[] = {
      {"region 0 0 0 1", "src:3: width \"0\" is not a number from 1 to 2147483647"},
      {"region 0 0 1 0", "src:3: height \"0\" is not a number from 1 to 2147483647"},
      {"region 0 0 -2 1", "src:3: width \"-2\" is not a number from 1 to 2147483647"},
      {"region 0 0 1 -1 color 102040", "src:3: height \"-1\" is not a number from 1 to 2147483647"},
      {"region 2147483647 0 1 1", "src:3: x + width is 2147483648, past 2147483647"},
      {"region 0 2147483000 1 1000", "src:3: y + height is 2147484000, past 2147483647"},
      {"region 2147483646 -5 1 1", ""},
      {"region -2147483648 -2147483648 2147483647 2147483647", ""},
      {"remap -1 5", "src:3: from \"-1\" is not a number from 0 to 254"},
      {"remap 255 5", "src:3: from \"255\" is not a number from 0 to 254"},
      {"remap 4 255", "src:3: to \"255\" is not a number from -1 to 254"},
      {"remap 4 -2", "src:3: to \"-2\" is not a number from -1 to 254"},
      {"remap 4 4294967301", "src:3: to \"4294967301\" is not a number from -1 to 254"},
      {"remap 0 254", ""},
      {"remap 254 -1", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    Bytes out;
    std::string error;
    EXPECT_EQ(mapc::Compile("map 5.0\n# a region or a remap\n" + c.statement + "\n", "src", out, error), !*c.error);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// The game keeps 2048 rooms of its own size; a source may fill exactly that
// many.
TEST(MapCompiler, RoomsFillTheGamesRoomLimitAndNoMore) {
  struct Case {
    int rooms;
    bool accepted;
  };
  const Case kCases[] = {{2048, true}, {2049, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rooms);
    std::string source = "map 5.0\n";
    for (int i = 0; i < c.rooms; ++i) source += "room " + std::to_string(i) + " 0\n";
    mapc::Source parsed;
    std::string error;
    EXPECT_EQ(mapc::Parse(source, "src", parsed, error), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_EQ(error.rfind("src:" + std::to_string(c.rooms + 1) + ": the rooms would hold", 0), 0u) << error;
    }
  }
}

TEST(MapCompiler, GridsCommentsAndWordsFollowTheSourceRules) {
  // '#' starts a comment only at the start of a line; grid lines are taken
  // as they stand; quoted words keep blanks and escapes; CR LF ends lines.
  const std::string source =
      "  # a comment\r\n"
      "map 5.0\r\n"
      "size 2 2 1\r\n"
      "tile # static 3 4 sub 7\r\n"
      "room 1 2\r\n"
      "instance 9 text \"a \\\"b\\\"\" \"\\\\\" \"\"\r\n"
      "edge left map \"Two Words\"\r\n"
      "layer 0\r\n"
      "  #.  \r\n"
      "\t.#\r\n";
  mapc::Source parsed;
  std::string error;
  ASSERT_TRUE(mapc::Parse(source, "src", parsed, error)) << error;
  ASSERT_EQ(parsed.kind, mapc::Kind::Map);
  const mapc::MapSource& map = parsed.map;
  ASSERT_EQ(map.rooms.size(), 1u);
  const mapc::Room& room = map.rooms[0];
  EXPECT_EQ(room.instances[0].texts[0], "a \"b\"");
  EXPECT_EQ(room.instances[0].texts[1], "\\");
  EXPECT_EQ(room.instances[0].texts[2], "");
  EXPECT_EQ(room.edges[2].map, "Two Words");
  EXPECT_EQ(room.edges[2].flags, 2);
  // Cells run x outermost, then y: (0, 0), (0, 1), (1, 0), (1, 1).
  ASSERT_EQ(room.cells.size(), 4u);
  EXPECT_EQ(room.cells[0].column, 3);
  EXPECT_EQ(room.cells[0].subpalette, 7);
  EXPECT_EQ(room.cells[1].column, 0xFF);
  EXPECT_EQ(room.cells[2].column, 0xFF);
  EXPECT_EQ(room.cells[3].row, 4);
}

TEST(MapCompiler, TheToolCompilesFilesAndRefusesBadOnes) {
  trov_test::TempUserFolder folder;
  const std::string source = folder.root() + "/Tiny.map.txt";
  const std::string output = folder.root() + "/Tiny.map";
  {
    std::ofstream out(source, std::ios::binary);
    out << kTinyMapSource;
  }
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto mapc = [](const std::vector<std::string>& arguments) {
    return trov_test::RunTool(trov_test::BuildPath(MAPC_TOOL), arguments).status;
  };
  ASSERT_EQ(mapc({source, output}), 0);
  EXPECT_EQ(read(output), Bytes(kTinyMap, kTinyMap + kTinySize));
  ASSERT_EQ(mapc({"--version", "3.0", source, output}), 0);
  EXPECT_EQ(read(output).size(), 104u);

  // A refused source or version leaves the last good output in place.
  EXPECT_NE(mapc({"--version", "7.0", source, output}), 0);
  {
    std::ofstream out(source, std::ios::binary);
    out << "map 5.0\nroom 0\n";
  }
  EXPECT_NE(mapc({source, output}), 0);
  EXPECT_EQ(read(output).size(), 104u);
  EXPECT_NE(mapc({source}), 0);
  EXPECT_NE(mapc({folder.root() + "/missing.txt", output}), 0);
}

// What the game would take otherwise than it was written is refused, naming
// the file and the line: an escape other than \" \\ \n \t in quoted text
// (wherever a word may be quoted), a second room at one place (whose record
// would overwrite every cell and edge of the first) and a room's edge given
// twice. The output is not written.
TEST(MapCompiler, TheToolRefusesTextTheGameWouldTakeOtherwiseAtItsLine) {
  trov_test::ScopedCore core{"MapCompilerTest", false};
  trov_test::TempUserFolder folder;
  const std::string source = folder.root() + "/Rooms.map.txt";
  const std::string output = folder.root() + "/Rooms.map";
  const std::string head = "map 5.0\nsize 2 1 1\n";
  struct Case {
    std::string text;
    std::string said;  // after "mapc: <file>:"; empty: compiled
  };
  const Case kCases[] = {
      {head + "room 0 0\nedge left map \"Ca\\qve\"\n",
       "4: unknown escape \"\\q\" in quoted text; the escapes are \\\" \\\\ \\n \\t"},
      {head + "room 0 0\ninstance 1 text \"a\" \"b\\\x1b\" \"c\"\n", "4: unknown escape \"\\\\x1B\""},
      {head + "tile \"\\#\" empty\n", "3: unknown escape \"\\#\""},
      {"customs 1.0\ncustom \"Spike\\s\"\n", "2: unknown escape \"\\s\""},
      {head + "room 0 0\nroom 1 0\n# again\nroom 0 0\n", "6: room 0 0 given twice; it was started at line 3"},
      {head + "room -1 2\nroom 0x0 0\nroom -1 0x2\n", "5: room -1 2 given twice; it was started at line 3"},
      {head + "room 0 0\nedge left kind 1\nedge right\nedge left kind 2\n", "6: this room's left edge given twice"},
      // Each room keeps its own edges; every escape of the rules is taken.
      {head + "room 0 0\nedge left\nroom 0 1\nedge left\ninstance 1 text \"\\\" \\\\ \\n \\t\" \"\" \"\"\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(trov_test::WriteFileText(source, c.text));
    const trov_test::ToolRun run = trov_test::RunInProcess(mapc::Run, "mapc", {source, output});
    trov_test::ExpectSourceOutcome(run, c.said.empty() ? "" : "mapc: " + source + ":" + c.said, {output});
  }
}

// Every refusal of the tool says why on standard error, naming the source
// and its line, with nothing a terminal would obey, and writes no output.
TEST(MapCompiler, TheToolRefusesBadSourcesSayingWhereAndWhy) {
  trov_test::TempUserFolder folder;
  const std::string tool = trov_test::BuildPath(MAPC_TOOL);
  const std::string output = folder.root() + "/Out.bin";
  struct Case {
    const char* file;  // under the folder; null: the folder itself
    std::string source;
    std::vector<std::string> options;
    int status;
    std::string said;  // after the folder's path where the source is named
  };
  const Case kCases[] = {
      {"Frames.anim.txt",
       "animations 1.0\nanimation Water duration 1 frames\n",
       {},
       1,
       "Frames.anim.txt:2: frames with no frame after it"},
      {"Escape.map.txt",
       "map 5.0\ntile a \x1b]0;title\x07 1 0\n",
       {},
       1,
       "Escape.map.txt:2: unknown tile \"\\x1B]0;title\\x07\""},
      {"Na\x1bme\xc2\x85.map.txt",
       "map 5.0\nroom 0\n",
       {},
       1,
       "Na\\x1Bme\\xC2\\x85.map.txt:2: expected room y"},
      {"Empty.map.txt", "", {}, 1, "Empty.map.txt:1: empty source"},
      {"Missing.map.txt", "", {}, 1, "Missing.map.txt\": No such file or directory"},
      {nullptr, "", {}, 1, "\": Is a directory"},
      {"Tiny.map.txt",
       kTinyMapSource,
       {"--version", "7.\x1b"},
       2,
       "map versions run from 2.0 to 5.0, not \"7.\\x1B\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file ? c.file : "(the folder)");
    std::string source = folder.root();
    if (c.file) {
      source += "/" + std::string(c.file);
      if (std::string(c.file) != "Missing.map.txt") {
        std::ofstream out(source, std::ios::binary);
        out << c.source;
      }
    }
    std::vector<std::string> arguments = c.options;
    arguments.push_back(source);
    arguments.push_back(output);
    const trov_test::ToolRun run = trov_test::RunTool(tool, arguments);
    const std::string where = c.status == 1 ? folder.root() + (c.file ? "/" : "") : "";
    trov_test::ExpectRefusal(run, c.status, {where + c.said});
    EXPECT_EQ(run.err.rfind("mapc: ", 0), 0u) << run.err;
    std::ifstream written(output);
    EXPECT_FALSE(written.good());
  }
}

}  // namespace
