// The font baker: its source language, the packing of pictures on the
// sheet, and the glyph mapping and sheet it writes, read back by the
// engine's font.
#include "tools/fontbake/FontBake.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/present2d/NFont.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

fontbake::Font Baked(const std::string& text) {
  fontbake::Font f;
  std::string error;
  EXPECT_TRUE(fontbake::Parse(text, f, error)) << error;
  EXPECT_TRUE(fontbake::Pack(f, error)) << error;
  return f;
}

// A two-glyph font of height 3 on an 8 x 8 sheet.
const char* kSmall =
    "; a tiny font\n"
    "height 3\n"
    "sheet 8 8\n"
    "space 32 2\n"
    "glyph A\n"
    ".#.\n"
    "###\n"
    "#.#\n"
    "glyph U+00E9 -1 3\n"
    "#\n"
    ".\n"
    "#\n";

}  // namespace

TEST(FontBake, BadSourcesNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"height 2\nsheet 8 8\nglyph A\n##\n#\n", "line 5: rows of one glyph are equally wide"},
      {"height 2\nsheet 8 8\nglyph A\n#x\n", "line 4: a row holds only '#' and '.'"},
      {"height 1\nsheet 8 8\nglyph A\n#\nglyph A\n#\n", "line 5: code given twice"},
      {"height 2\nsheet 8 8\nglyph A\n#\n", "line 4: glyph cut short: 2 rows each"},
      {"height 1\nsheet 8 8\nglyph U+10000\n#\n", "line 3: code past U+FFFF"},
      {"height 1\nsheet 8 8\nglyph AB\n#\n", "line 3: glyph <character or U+XXXX> [before after]"},
      {"glyph A\n#\n", "line 1: height comes before the first glyph"},
      {"height 1\nwidth 3\n", "line 2: unknown directive \"width\""},
      {"height 1\n", "line 1: height and sheet are needed"},
      // Nothing to name a line by.
      {"", "empty source: a font needs height, sheet and its glyphs"},
      {"; a font to come\n\n", "empty source: a font needs height, sheet and its glyphs"},
      {"line 4 1\nheight 2\n", "line 1: height comes before line"},
      {"height 3\nline 4 2\n", "line 2: the line is lower than its rows"},
      {"height 3\nline 4\n", "line 2: line <pixels> <clear rows above>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    fontbake::Font f;
    std::string error;
    EXPECT_FALSE(fontbake::Parse(c.text, f, error));
    EXPECT_EQ(error, c.error);
  }
}

// A garbage source's words come back escaped, never as raw bytes.
TEST(FontBake, WordsOfAGarbageSourceAreShownEscaped) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case kCases[] = {
      {"height 1\n\x1b]0;title\a 3\n", "line 2: unknown directive \"\\x1B]0;title\\x07\""},
      {std::string("height 1\nsh") + '\0' + "eet 8 8\n", "line 2: unknown directive \"sh\\x00eet\""},
      {"\xff\xfe\n", "line 1: unknown directive \"\\xFF\\xFE\""},
      {std::string(70, 'z') + "\n", "line 1: unknown directive \"" + std::string(64, 'z') + "...\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    fontbake::Font f;
    std::string error;
    EXPECT_FALSE(fontbake::Parse(c.text, f, error));
    EXPECT_EQ(error, c.error);
  }
}

// The tool writes both files or says on standard error why not, naming the
// file and the line where there is one, with nothing a terminal would obey.
TEST(FontBake, TheToolSaysWhyItRefuses) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(at + name, std::ios::binary) << text;
  };
  put("Small.uv.txt", kSmall);
  put("Bad\x1b[2J.uv.txt", "height 1\nsheet 8 8\nglyph \xe2\x80\xae\xe2\x80\xae\n#\n");
  put("Tight.uv.txt", "height 3\nsheet 3 3\nglyph A\n###\n###\n###\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;  // part of standard error
  };
  const Case kCases[] = {
      {{at + "Missing.uv.txt", at + "Out.uv", at + "Out.dds"},
       1,
       "fontbake: cannot read \"" + at + "Missing.uv.txt\": No such file or directory"},
      {{folder.root(), at + "Out.uv", at + "Out.dds"},
       1,
       "fontbake: cannot read \"" + folder.root() + "\": Is a directory"},
      {{at + "Bad\x1b[2J.uv.txt", at + "Out.uv", at + "Out.dds"},
       1,
       "fontbake: " + at + "Bad\\x1B[2J.uv.txt: line 3: glyph <character or U+XXXX>"},
      {{at + "Tight.uv.txt", at + "Out.uv", at + "Out.dds"},
       1,
       "fontbake: " + at + "Tight.uv.txt: the glyphs do not fit a 3 x 3 sheet"},
      {{at + "Small.uv.txt", at + "no/folder/Out.uv", at + "Out.dds"},
       1,
       "fontbake: cannot write \"" + at + "no/folder/Out.uv\": No such file or directory"},
      {{at + "Small.uv.txt", at + "Out.uv"}, 2, "usage: fontbake"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said);
    const trov_test::ToolRun run = trov_test::RunInProcess(fontbake::Run, "fontbake", c.arguments);
    trov_test::ExpectRefusal(run, c.status, {c.said});
    EXPECT_FALSE(std::ifstream(at + "Out.uv").good());
    EXPECT_FALSE(std::ifstream(at + "Out.dds").good());
  }
}

// One file named as both the mapping and the sheet, by any spelling or
// link, is refused before anything is written: the file that stood there
// stays whole under every name it had, and the message names both.
TEST(FontBake, RefusesOneFileNamedAsTheMappingAndTheSheet) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  std::ofstream(at + "Small.uv.txt", std::ios::binary) << kSmall;
  const trov_test::OneFileNamedTwice places(folder.root(), "Font.uv", "Link.uv", "Hard.uv");
  ASSERT_FALSE(places.Cases().empty());
  for (const auto& c : places.Cases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(places.SetUp(c, "prev"));
    const trov_test::ToolRun run =
        trov_test::RunInProcess(fontbake::Run, "fontbake", {at + "Small.uv.txt", c.first, c.second});
    trov_test::ExpectRefusal(
        run, 1, {"fontbake: cannot write \"" + c.first + "\": it is the same file as the output \"" + c.second + "\""});
    if (c.standing) {
      EXPECT_EQ(trov_test::ReadFileBytes(places.file), trov_test::Bytes({'p', 'r', 'e', 'v'}));
      EXPECT_EQ(trov_test::ReadFileBytes(places.hard), trov_test::Bytes({'p', 'r', 'e', 'v'}));
    } else {
      EXPECT_FALSE(std::ifstream(places.file).good());
    }
    EXPECT_TRUE(trov_test::IsLink(places.link));
    EXPECT_TRUE(trov_test::WriteLeftovers(folder.root()).empty());
  }
}

// What the engine's font could only misdraw is refused, naming the file and
// the line: a code that moves the pen back, a height, line or sheet said
// twice (a second height would leave glyphs taller than their cells), and a
// U+ code with more than hex digits. Nothing is written.
TEST(FontBake, TheToolRefusesWhatTheFontWouldMisdrawAtItsLine) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const std::string head = "height 1\nsheet 8 8\n";
  struct Case {
    std::string text;
    std::string said;  // after "fontbake: <file>: "; empty: baked
  };
  const Case kCases[] = {
      {head + "space 32 -4\n", "line 3: a space moves the pen by 0 or more pixels, not -4"},
      {head + "; narrow\nglyph A -3 -1\n#\n",
       "line 4: before + width + after is -3: a glyph may not move the pen back"},
      {"height 2\nline 4 1\nsheet 3 6\nheight 8\nglyph A\n#\n#\n#\n#\n#\n#\n#\n#\n", "line 4: height given twice"},
      {head + "line 3 1\nline 4 1\n", "line 4: line given twice"},
      {head + "sheet 16 16\n", "line 3: sheet given twice"},
      {head + "glyph U+0x41\n#\n", "line 3: glyph <character or U+XXXX>"},
      {head + "glyph U+-41\n#\n", "line 3: glyph <character or U+XXXX>"},
      // Nothing moves: a space of 0 and a glyph drawn over the pen's place.
      {head + "space 32 0\nglyph A -1 0\n#\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said.empty() ? c.text : c.said);
    {
      std::ofstream(at + "Font.uv.txt", std::ios::binary) << c.text;
    }
    const trov_test::ToolRun run =
        trov_test::RunInProcess(fontbake::Run, "fontbake", {at + "Font.uv.txt", at + "Out.uv", at + "Out.dds"});
    trov_test::ExpectSourceOutcome(run, c.said.empty() ? "" : "fontbake: " + at + "Font.uv.txt: " + c.said,
                                   {at + "Out.uv", at + "Out.dds"});
  }
}

// The mapping holds 16-bit codes: a space or a glyph takes any of them, and
// none past U+FFFF however it is written (never wrapped onto a lower one).
TEST(FontBake, TakesEveryCodeTheMappingHoldsAndNoneBeyond) {
  struct Case {
    const char* statement;  // the third line on
    uint32_t code;          // the code written when taken
    const char* error;      // empty: taken
  };
  const Case kCases[] = {
      {"space 4097 3", 4097, ""},
      {"space 12288 3", 0x3000, ""},
      {"space U+3000 3", 0x3000, ""},
      {"space 65535 3", 0xFFFF, ""},
      {"space 0 3", 0, ""},
      {"space 65536 3", 0, "line 3: code past U+FFFF"},
      {"space 18446744073709551657 3", 0, "line 3: code past U+FFFF"},  // 2^64 + 41
      {"space U+100000020 3", 0, "line 3: code past U+FFFF"},
      {"space -1 3", 0, "line 3: space <code> <advance>"},
      {"space 0x20 3", 0, "line 3: space <code> <advance>"},
      {"glyph U+FFFF\n#", 0xFFFF, ""},
      {"glyph U+10041\n#", 0, "line 3: code past U+FFFF"},
      {"glyph U+100000041\n#", 0, "line 3: code past U+FFFF"},  // 2^32 + 'A'
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    fontbake::Font font;
    std::string error;
    const bool taken = fontbake::Parse(std::string("height 1\nsheet 8 8\n") + c.statement + "\n", font, error);
    EXPECT_EQ(error, c.error);
    if (!taken || *c.error) {
      EXPECT_FALSE(taken);
      continue;
    }
    const std::vector<uint8_t> mapping = fontbake::BuildMapping(font);
    ASSERT_EQ(mapping.size(), 12u + 56u + 30u);
    EXPECT_EQ(mapping[68] | mapping[69] << 8, int(c.code));
  }
}

TEST(FontBake, PacksPicturesOnePixelApartAndRefusesASheetTooSmall) {
  const fontbake::Font f = Baked(kSmall);
  ASSERT_EQ(f.glyphs.size(), 3u);
  EXPECT_EQ(f.glyphs[1].x, 1);
  EXPECT_EQ(f.glyphs[1].y, 1);
  EXPECT_EQ(f.glyphs[2].x, 5);  // after A's 3 pixels and a gap
  EXPECT_EQ(f.glyphs[2].y, 1);

  fontbake::Font tight;
  std::string error;
  ASSERT_TRUE(fontbake::Parse("height 3\nsheet 4 4\nglyph A\n###\n###\n###\n", tight, error));
  EXPECT_FALSE(fontbake::Pack(tight, error));
  EXPECT_EQ(error, "the glyphs do not fit a 4 x 4 sheet");

  // Ink is opaque white; everything else is clear white.
  const std::vector<uint8_t> sheet = fontbake::BuildSheet(f);
  auto alpha = [&](int x, int y) { return sheet[(size_t(y) * 8 + size_t(x)) * 4 + 3]; };
  EXPECT_EQ(alpha(2, 1), 255);  // A's top middle
  EXPECT_EQ(alpha(1, 1), 0);
  EXPECT_EQ(alpha(5, 2), 0);  // the middle of the 1-wide glyph
  EXPECT_EQ(sheet[0], 255);
}

TEST(FontBake, WritesTheCurrentMappingFormExactly) {
  const std::vector<uint8_t> bytes = fontbake::BuildMapping(Baked(kSmall));
  std::vector<uint8_t> expected = {'f', 'o', 'n', 't', 1, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
  expected.resize(12 + 56, 0);
  // clang-format off
  const std::vector<uint8_t> records = {
      0x20, 0x00, 0, 0, 0, 0,                    // space: no picture
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // and no cell
      0, 0, 0, 0, 2, 0, 0, 0,                    // before 0, after 2
      0x41, 0x00, 3, 0, 0, 0,                    // 'A', 3 wide
      0, 0, 0x00, 0x3E,                          // uMin 1/8
      0, 0, 0x00, 0x3E,                          // vMin 1/8
      0, 0, 0x00, 0x3F,                          // uMax 4/8
      0, 0, 0x00, 0x3F,                          // vMax 4/8
      0, 0, 0, 0, 1, 0, 0, 0,                    // before 0, after 1
      0xE9, 0x00, 1, 0, 0, 0,                    // U+00E9, 1 wide
      0, 0, 0x20, 0x3F,                          // uMin 5/8
      0, 0, 0x00, 0x3E,                          // vMin 1/8
      0, 0, 0x40, 0x3F,                          // uMax 6/8
      0, 0, 0x00, 0x3F,                          // vMax 4/8
      0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0};       // before -1, after 3
  // clang-format on
  expected.insert(expected.end(), records.begin(), records.end());
  EXPECT_EQ(bytes, expected);
}

namespace {
class FontBakeReadBack : public RecordedRenderer {};
}  // namespace

// A line higher than the rows: every cell is as high as the line, the
// picture sits below the clear rows asked for, and the mapping reports the
// line's height, so text keeps that much room between lines.
TEST_F(FontBakeReadBack, ALineHigherThanTheRowsPadsEveryCell) {
  std::string source = kSmall;
  source.replace(source.find("sheet 8 8"), 9, "line 5 1\nsheet 8 16");
  const fontbake::Font f = Baked(source);
  ASSERT_EQ(f.LineHeight(), 5);
  EXPECT_EQ(f.glyphs[2].x, 5);
  EXPECT_EQ(f.glyphs[2].y, 1);

  const std::vector<uint8_t> sheet = fontbake::BuildSheet(f);
  auto alpha = [&](int x, int y) { return sheet[(size_t(y) * 8 + size_t(x)) * 4 + 3]; };
  EXPECT_EQ(alpha(2, 1), 0);    // the clear row above A
  EXPECT_EQ(alpha(2, 2), 255);  // A's top middle, one row down
  EXPECT_EQ(alpha(1, 4), 255);  // A's bottom left
  EXPECT_EQ(alpha(1, 5), 0);    // the clear row below

  const std::vector<uint8_t> mapping = fontbake::BuildMapping(f);
  NFont font;
  ASSERT_TRUE(font.LoadMappingFromBytes(mapping.data(), mapping.size(), "padded"));
  EXPECT_EQ(font.GetLineHeight(), 5);
  const NFontMapping* a = font.glyphMap(uint16_t('A'));
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->vMin, 1.0f / 16);
  EXPECT_FLOAT_EQ(a->vMax, 6.0f / 16);

  // A cell takes the line's height on the sheet.
  fontbake::Font tight;
  std::string error;
  ASSERT_TRUE(fontbake::Parse("height 2\nline 4 1\nsheet 8 6\nglyph A\n###\n###\n", tight, error));
  EXPECT_TRUE(fontbake::Pack(tight, error)) << error;
  ASSERT_TRUE(fontbake::Parse("height 2\nline 5 1\nsheet 8 6\nglyph A\n###\n###\n", tight, error));
  EXPECT_FALSE(fontbake::Pack(tight, error));
}

TEST_F(FontBakeReadBack, TheShippedSourceBakesIntoAFontTheEngineReads) {
  std::ifstream in(trov_test::SourceDir() + "/data/fonts/Font_Tahoma_8_256.uv.txt", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const fontbake::Font baked = Baked(text.str());
  std::vector<uint8_t> dds;
  EXPECT_TRUE(fontbake::BuildSheetDDS(baked, dds));

  const std::vector<uint8_t> mapping = fontbake::BuildMapping(baked);
  NFont font;
  ASSERT_TRUE(font.LoadMappingFromBytes(mapping.data(), mapping.size(), "shipped"));
  // Eight drawn rows on a line of 14.
  EXPECT_EQ(font.GetLineHeight(), 14);
  // Every printable ASCII character has a glyph; capitals are 5 wide and
  // move the pen 6.
  for (int c = 32; c < 127; ++c) EXPECT_TRUE(font.glyphMap.exists(uint16_t(c))) << c;
  const NFontMapping* m = font.glyphMap(uint16_t('M'));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->B, 5.0f);
  EXPECT_EQ(m->A + m->B + m->C, 6.0f);
  EXPECT_FLOAT_EQ(m->vMax - m->vMin, 14.0f / 128.0f);
  float w = 0, h = 0;
  font.MeasureText_Legacy("Menu", -1, w, h, 1, 1, 0, 0, 1, false);
  EXPECT_FLOAT_EQ(h, 14.0f);
  EXPECT_GT(w, 0.0f);
  // At the menus' scale 1 (56 units a line) a letter advances 24 units.
  EXPECT_FLOAT_EQ((m->A + m->B + m->C) * 56.0f / float(font.GetLineHeight()), 24.0f);
}
