// The tune compiler: what a tune text makes, the bytes of a ".nm2", and the
// mistakes it refuses with the line they are on.
#include "tools/nm2c/Nm2c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

nm2c::Tune Compiled(const std::string& text) {
  nm2c::Tune tune;
  std::string error;
  EXPECT_TRUE(nm2c::Compile(text, tune, error)) << error;
  return tune;
}

// The words of one channel, row by row.
std::vector<uint32_t> Channel(const nm2c::Tune& tune, int c) {
  std::vector<uint32_t> words;
  for (size_t r = 0; r < tune.Rows(); ++r) words.push_back(tune.words[r * 4 + size_t(c)]);
  return words;
}

using nm2c::Word;

TEST(Nm2c, WriterProducesTheExactImage) {
  const nm2c::Tune tune = Compiled("version 2.0\nloop 1.5\npulse1 d25 v12 C4:1 -:1\n");
  const uint8_t kImage[] = {
      0, 0, 0, 0,               // reserved
      2, 0, 0, 0,               // major version
      0, 0, 0, 0,               // minor version
      0, 0, 0, 0,               // reserved
      16, 0, 0, 0,              // bytes per row
      32, 0, 0, 0,              // data bytes: two rows
      1,                        // loop flag (from 1.1 on)
      0x00, 0x00, 0xC0, 0x3F,   // loop point 1.5
      // row 0: pulse 1 C4 (60) volume 12 duty 25 %; pulse 2 silent at duty
      // 50 %; triangle (kind 2) and noise (kind 3) silent
      0x00, 0x00, 0x3C, 0x1C,  0x00, 0x00, 0x00, 0x20,  0x00, 0x00, 0x00, 0x80,  0x00, 0x00, 0x00, 0xC0,
      // row 1: the rest keeps pulse 1's pitch and duty at volume 0
      0x00, 0x00, 0x3C, 0x10,  0x00, 0x00, 0x00, 0x20,  0x00, 0x00, 0x00, 0x80,  0x00, 0x00, 0x00, 0xC0,
  };
  EXPECT_EQ(nm2c::Encode(tune), std::vector<uint8_t>(kImage, kImage + sizeof(kImage)));
}

TEST(Nm2c, VersionOneHasNoLoopByte) {
  const std::vector<uint8_t> bytes = nm2c::Encode(Compiled("version 1.0\ntriangle A4:1\n"));
  ASSERT_EQ(bytes.size(), 24u + 4u + 16u);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[8], 0);
  // The loop point follows the header directly.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 28), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Nm2c, WordsOfTheLanguageMakeTheirRows) {
  struct Case {
    const char* text;
    int channel;
    std::vector<uint32_t> words;
  };
  const Case kCases[] = {
      // Note names: A4 is 69, C-1 is 0; sharps and flats.
      {"pulse1 A4:1 C-1:1 C#4:1 Db4:1 n255:1", 0,
       {Word(69, 10, 2, 0), Word(0, 10, 2, 0), Word(61, 10, 2, 0), Word(61, 10, 2, 0), Word(255, 10, 2, 0)}},
      // A default length, a volume and a duty for what follows.
      {"pulse2 l2 v15 d75 E4 d12 E4:1", 1,
       {Word(64, 15, 3, 0), Word(64, 15, 3, 0), Word(64, 15, 0, 0)}},
      // The gate silences the last rows of a note, at least one sounding.
      {"triangle g2 C3:4 C3:1", 2,
       {Word(48, 10, 0, 2), Word(48, 10, 0, 2), Word(48, 0, 0, 2), Word(48, 0, 0, 2), Word(48, 10, 0, 2)}},
      // The fade lowers each row of a note, never below 0.
      {"noise v5 f2 short n100:4", 3,
       {Word(100, 5, 1, 3), Word(100, 3, 1, 3), Word(100, 1, 1, 3), Word(100, 0, 1, 3)}},
      // Groups repeat; the noise mode changes mid-group.
      {"noise [ long n90:1 short n120:1 ]2", 3,
       {Word(90, 10, 0, 3), Word(120, 10, 1, 3), Word(90, 10, 0, 3), Word(120, 10, 1, 3)}},
      {"pulse1 [ [ C4:1 ]x2 D4:1 ]2", 0,
       {Word(60, 10, 2, 0), Word(60, 10, 2, 0), Word(62, 10, 2, 0), Word(60, 10, 2, 0), Word(60, 10, 2, 0),
        Word(62, 10, 2, 0)}},
      // Comments; a '#' after a letter is a sharp.
      {"# a comment\npulse1 F#4:1 # and another\n", 0, {Word(66, 10, 2, 0)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const nm2c::Tune tune = Compiled(c.text);
    EXPECT_EQ(Channel(tune, c.channel), c.words);
  }
}

TEST(Nm2c, ShortChannelsArePaddedWithSilenceAndRowsCutOrPad) {
  const nm2c::Tune tune = Compiled("pulse1 C4:3\ntriangle G2:1\n");
  ASSERT_EQ(tune.Rows(), 3u);
  EXPECT_EQ(Channel(tune, 2), (std::vector<uint32_t>{Word(43, 10, 0, 2), Word(43, 0, 0, 2), Word(43, 0, 0, 2)}));
  EXPECT_EQ(Compiled("rows 2\npulse1 C4:3\n").Rows(), 2u);
  EXPECT_EQ(Compiled("rows 5\npulse1 C4:3\n").Rows(), 5u);
  // Naming a channel again continues its part.
  EXPECT_EQ(Channel(Compiled("pulse1 C4:1\ntriangle C2:1\npulse1 D4:1\n"), 0),
            (std::vector<uint32_t>{Word(60, 10, 2, 0), Word(62, 10, 2, 0)}));
}

std::string Repeated(const std::string& word, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += word;
  return text;
}

// A pulse part of `depth` groups, each inside the one before.
std::string Nested(size_t depth) {
  return "pulse1" + Repeated(" [", depth) + " C4:1" + Repeated(" ]1", depth);
}

TEST(Nm2c, MistakesAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case kCases[] = {
      {"pulse1 C4:1 H4:1", "line 1: 'H4:1': not a note"},
      {"pulse1\n  C4:0", "line 2: 'C4:0': a length is 1 to 100000 rows"},
      {"triangle d50 C4", "line 1: 'd50': only the pulse channels have a duty"},
      {"pulse1 short", "line 1: 'short': only the noise channel has a mode"},
      {"pulse1 v16", "line 1: 'v16': a volume is 0 to 15"},
      {"pulse1 d33", "line 1: 'd33': a duty is 12, 25, 50 or 75"},
      {"pulse1 n256:1", "a note number is 0 to 255"},
      {"pulse1 C21:1", "not a note"},
      {"C4:1", "line 1: 'C4:1': notes come after a channel name"},
      {"pulse1 [ C4:1", "line 1: '[' without its ']'"},
      {"pulse1 C4:1 ]2", "']' without its '['"},
      {"pulse1 [ C4:1 ]0", "a group ends with ']' and a count of 1 to 1000"},
      {"pulse1 [ [ [ C4:1 ]100 ]100 ]101", "more than 1000000 words"},
      {"pulse1 C4:1\n" + Nested(65), "line 2: groups nest deeper than 64"},
      // A line of nothing but '[' is refused before it can use up the stack.
      {"pulse1" + Repeated(" [", 125000), "line 1: groups nest deeper than 64"},
      {"loop 4\npulse1 C4:4", "line 1: the loop point lies past the last row (4 rows)"},
      {"loop -1\npulse1 C4:4", "line 1: a loop point is a row"},
      {"version 1.0\nloop off\npulse1 C4:4", "line 2: a version 1.0 tune always loops"},
      {"version two\npulse1 C4:4", "line 1: a version is written as 2.0"},
      {"rows 0\npulse1 C4:4", "line 1: rows is a count of 1 to 500000"},
      {"# nothing\n", "the tune has no rows"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    nm2c::Tune tune;
    std::string error;
    EXPECT_FALSE(nm2c::Compile(c.text, tune, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(Nm2c, TunesPastTheGivenLimitsAreRefusedAndTunesAtThemCompile) {
  // By default a channel may run to 500000 rows; a caller may ask for less.
  struct Case {
    const char* text;
    const char* message;  // null: compiles, to the rows given
    size_t rows;
  };
  const nm2c::Limits small{100, 40};
  const Case kCases[] = {
      {"pulse1 C4:100", nullptr, 100},
      {"pulse1 C4:60 C4:41", "line 1: the channel runs past 100 rows", 0},
      {"rows 100\npulse1 C4:1", nullptr, 100},
      {"rows 101\npulse1 C4:1", "line 1: rows is a count of 1 to 100", 0},
      {"pulse1 [ C4:1 C4:1 ]20", nullptr, 40},
      {"pulse1 C4:1 [ [ C4:1 ]8 ]5", "line 1: the repeats make more than 40 words", 0},
      {"pulse1 [ [ C4:1 ]7 ]6", "line 1: the repeats make more than 40 words", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    nm2c::Tune tune;
    std::string error;
    const bool compiled = nm2c::Compile(c.text, tune, error, small);
    if (!c.message) {
      EXPECT_TRUE(compiled) << error;
      EXPECT_EQ(tune.Rows(), c.rows);
    } else {
      EXPECT_FALSE(compiled);
      EXPECT_EQ(error, c.message);
    }
  }
  // The same texts are tunes under the tool's own limits.
  nm2c::Tune tune;
  std::string error;
  EXPECT_TRUE(nm2c::Compile("pulse1 C4:60 C4:41", tune, error)) << error;
  EXPECT_TRUE(nm2c::Compile("rows 101\npulse1 C4:1", tune, error)) << error;
  EXPECT_TRUE(nm2c::Compile("pulse1 [ [ C4:1 ]7 ]6", tune, error)) << error;
  // Groups may nest as deep as the limit.
  EXPECT_TRUE(nm2c::Compile(Nested(64), tune, error)) << error;
  EXPECT_EQ(tune.Rows(), 1u);
}

TEST(Nm2c, TheDataTunesCompile) {
  struct Case {
    const char* file;
    size_t rows;
    bool loop;
    float loopPoint;
  };
  const Case kCases[] = {
      {"scale.nm2.txt", 576, true, 192.0f},
      {"bass.nm2.txt", 576, true, 192.0f},
      {"drums.nm2.txt", 384, true, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(trov_test::SourceDir() + "/data/tunes/Tunes/" + c.file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    const nm2c::Tune tune = Compiled(text);
    EXPECT_EQ(tune.Rows(), c.rows);
    EXPECT_EQ(tune.loop, c.loop);
    EXPECT_FLOAT_EQ(tune.loopPoint, c.loopPoint);
  }
}

// The tool says why it refuses on standard error, naming the file and the
// line, with the source's words escaped and cut, and writes nothing.
TEST(Nm2c, TheToolSaysWhyItRefuses) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(at + name, std::ios::binary) << text;
  };
  put("Escape.nm2.txt", "pulse1 C4:1\npulse2 C4\x1b]0;title\x07\n");
  put("Override.nm2.txt", "noise d\xe2\x80\xae" + std::string(80, '5') + "\n");
  put("Od\xc2\x9b.nm2.txt", "version 1.0\nloop off\npulse1 C4:4\n");
  put("Fine.nm2.txt", "pulse1 C4:4\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;  // part of standard error
  };
  const Case kCases[] = {
      {{at + "Escape.nm2.txt", at + "Out.nm2"},
       1,
       "nm2c: " + at + "Escape.nm2.txt: line 2: 'C4\\x1B]0;title\\x07': not a note, rest or setting"},
      {{at + "Override.nm2.txt", at + "Out.nm2"},
       1,
       "nm2c: " + at + "Override.nm2.txt: line 1: 'd\\xE2\\x80\\xAE" + std::string(60, '5') +
           "...': only the pulse channels have a duty"},
      {{at + "Od\xc2\x9b.nm2.txt", at + "Out.nm2"},
       1,
       "nm2c: " + at + "Od\\xC2\\x9B.nm2.txt: line 2: a version 1.0 tune always loops"},
      {{at + "Missing.nm2.txt", at + "Out.nm2"},
       1,
       "nm2c: cannot read \"" + at + "Missing.nm2.txt\": No such file or directory"},
      {{at + "Fine.nm2.txt", at + "no/folder/Out.nm2"},
       1,
       "nm2c: cannot write \"" + at + "no/folder/Out.nm2\": No such file or directory"},
      {{at + "Fine.nm2.txt"}, 2, "usage: nm2c"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said);
    const trov_test::ToolRun run = trov_test::RunInProcess(nm2c::Run, "nm2c", c.arguments);
    trov_test::ExpectRefusal(run, c.status, {c.said});
    EXPECT_FALSE(std::ifstream(at + "Out.nm2").good());
  }
}

// A source that opens but cannot be read through (here a folder) is a read
// failure, not an empty tune, and leaves no output behind.
TEST(Nm2c, TheToolRefusesASourceItCannotReadThrough) {
  trov_test::TempUserFolder folder;
  std::string source = folder.root();
  std::string output = folder.root() + "/out.nm2";
  char tool[] = "nm2c";
  char* argv[] = {tool, source.data(), output.data()};
  testing::internal::CaptureStderr();
  const int status = nm2c::Run(3, argv);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("nm2c: cannot read \"" + source + "\": Is a directory"), std::string::npos)
      << message;
  EXPECT_FALSE(std::ifstream(output).good());
}

}  // namespace
