// Every tool reads its words one way (tools/common/Usage.h): an option it
// does not take, and an empty word, are refused before anything is read or
// written, "--" ends the options, and "--help" or "-h" before it prints the
// usage on standard output with status 0; a call it cannot take gets the same
// text on standard error, with status 2.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"
#include "tools/common/Usage.h"

// A namespace of its own: the tools' common tests are built together in one unit.
namespace usage_test {

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* name;
  const char* path;  // from the build folder
};

const Program kPrograms[] = {
    {"nddcook", NDDCOOK_TOOL},   {"mapc", MAPC_TOOL}, {"ddsconv", DDSCONV_TOOL},
    {"crtmesh", CRTMESH_TOOL},   {"nm2c", NM2C_TOOL}, {"sfxgen", SFXGEN_TOOL},
    {"fontbake", FONTBAKE_TOOL}, {"npk", NPK_TOOL},   {"attractrec", ATTRACTREC_TOOL},
};

// The program run with the folder as its working folder, where a word taken
// for a file's name would land.
trov_test::ToolRun RunIn(const std::string& folder, const char* program,
                         const std::vector<std::string>& words,
                         const std::function<void()>& streams = nullptr) {
  return trov_test::RunTool(trov_test::BuildPath(program), words, [&] {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (streams) streams();
  });
}

std::string UsageOf(const char* program) {
  const trov_test::TempUserFolder folder;
  return RunIn(folder.root(), program, {"--help"}).out;
}

// A picture ddsconv reads: one pixel of an uncompressed 24-bit TGA.
trov_test::Bytes OnePixelTga() {
  trov_test::Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  trov_test::PutU16(tga, 1);
  trov_test::PutU16(tga, 1);
  tga.insert(tga.end(), {24, 0, 10, 20, 30});
  return tga;
}

}  // namespace

TEST(ToolArguments, OptionsOperandsAndHelpAreToldApart) {
  struct Case {
    std::vector<const char*> words;  // after the tool's name
    bool help;
    std::string refusal;
    std::vector<std::string> operands;
    std::string value;  // the last "--value" given
    int flags;          // how often "--flag" was given
  };
  const Case kCases[] = {
      {{"a", "--flag", "b", "--value", "v", "--flag"}, false, "", {"a", "b"}, "v", 2},
      {{"--value", "one", "--value", "two", "a"}, false, "", {"a"}, "two", 0},
      // "-" alone is an operand (standard output where an output goes).
      {{"-", "a"}, false, "", {"-", "a"}, "", 0},
      // A value is the next word as it stands; "-" may be one, but a word
      // that looks like an option (or "--") there means the value was
      // forgotten, and no file is to be named by it.
      {{"--value", "-", "a"}, false, "", {"a"}, "-", 0},
      {{"--value", "./-x", "a"}, false, "", {"a"}, "./-x", 0},
      {{"--value", "-x", "a"}, false, "option \"--value\" needs a value, not \"-x\"", {"a"}, "", 0},
      {{"--value", "--flag", "a"}, false, "option \"--value\" needs a value, not \"--flag\"", {"a"}, "", 0},
      {{"--value", "--", "a"}, false, "option \"--value\" needs a value, not \"--\"", {"a"}, "", 0},
      {{"--value", "-\x1b[2J"}, false, "option \"--value\" needs a value, not \"-\\x1B[2J\"", {}, "", 0},
      // "--" ends the options: every word after it is an operand.
      {{"--", "-x", "--help", "--", "-"}, false, "", {"-x", "--help", "--", "-"}, "", 0},
      {{"a", "--", "--flag"}, false, "", {"a", "--flag"}, "", 0},
      {{"--bogus", "a"}, false, "unknown option \"--bogus\"", {"a"}, "", 0},
      {{"a", "--flag=1"}, false, "unknown option \"--flag=1\"", {"a"}, "", 0},
      {{"a", "-x", "-y"}, false, "unknown option \"-x\"", {"a"}, "", 0},
      {{"a", "-\x1b[2J"}, false, "unknown option \"-\\x1B[2J\"", {"a"}, "", 0},
      {{"a", "--value"}, false, "option \"--value\" needs a value", {"a"}, "", 0},
      // Help is asked for wherever it stands before "--", an option's
      // value's place and past an unknown option included.
      {{"a", "-h"}, true, "", {"a"}, "", 0},
      {{"--value", "--help", "a"}, true, "", {"a"}, "", 0},
      {{"--value", "--bogus", "-h"}, true, "option \"--value\" needs a value, not \"--bogus\"", {}, "", 0},
      {{"--bogus", "--help"}, true, "unknown option \"--bogus\"", {}, "", 0},
      {{"--help=x"}, false, "unknown option \"--help=x\"", {}, "", 0},
      // An empty word names nothing, wherever it stands; the first word
      // refused is the one said, and help is still asked for.
      {{"a", ""}, false, "an empty word \"\" names nothing", {"a", ""}, "", 0},
      {{"", "--bogus"}, false, "an empty word \"\" names nothing", {""}, "", 0},
      {{"--bogus", ""}, false, "unknown option \"--bogus\"", {""}, "", 0},
      {{"a", "--", ""}, false, "an empty word \"\" names nothing", {"a", ""}, "", 0},
      {{"--", "-x", ""}, false, "an empty word \"\" names nothing", {"-x", ""}, "", 0},
      {{"", "-h"}, true, "an empty word \"\" names nothing", {""}, "", 0},
      {{"--value", "", "a"}, false, "option \"--value\" needs a value, not \"\"", {"a"}, "", 0},
      {{"--value", "", "--flag"}, false, "option \"--value\" needs a value, not \"\"", {}, "", 0},
      {{"--value", "", "--help"}, true, "option \"--value\" needs a value, not \"\"", {}, "", 0},
  };
  for (const Case& c : kCases) {
    std::vector<const char*> argv = {"tool"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(testing::Message() << c.words.size() << " words, the first " << c.words.front());
    const tools::Arguments read =
        tools::ReadArguments(int(argv.size()), argv.data(), {{"--flag"}, {"--value", true}});
    EXPECT_EQ(read.helpAsked, c.help);
    EXPECT_EQ(read.refusal, c.refusal);
    EXPECT_EQ(std::vector<std::string>(read.operands.begin(), read.operands.end()), c.operands);
    EXPECT_EQ(read.Value("--value") ? read.Value("--value") : "", c.value);
    EXPECT_EQ(
        std::count_if(read.options.begin(), read.options.end(),
                      [](const tools::Arguments::GivenOption& o) { return o.name == std::string("--flag"); }),
        c.flags);
    EXPECT_EQ(read.Usable(), !c.help && c.refusal.empty());
  }
}

TEST(ToolUsage, EveryToolSaysItsUsageOnStandardOutputWhenAskedForHelp) {
  // Where nothing it might write lands among the sources.
  trov_test::TempUserFolder folder;
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    // Given nothing, the usage is an error's.
    const trov_test::ToolRun wrong = RunIn(folder.root(), program.path, {});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    ASSERT_EQ(wrong.err.rfind(std::string("usage: ") + program.name + " ", 0), 0u) << wrong.err;
    // Asked for, alone or among other words, it is the run's result.
    const std::vector<std::vector<std::string>> kAsked = {
        {"--help"}, {"-h"}, {"source.txt", "--help"}, {"-h", "source.txt", "output"}};
    for (const std::vector<std::string>& words : kAsked) {
      SCOPED_TRACE(words.front() + (words.size() > 1 ? " ..." : ""));
      const trov_test::ToolRun asked = RunIn(folder.root(), program.path, words);
      EXPECT_EQ(asked.status, 0);
      EXPECT_EQ(asked.out, wrong.err);
      EXPECT_EQ(asked.err, "");
    }
  }
  EXPECT_EQ(trov_test::FolderNames(folder.root()), std::vector<std::string>{});
}

// Help asked for where standard output takes none of it is no success:
// status 1 and the reason on standard error, in the words a command's
// result uses (npk list's "cannot write the list to standard output: ...").
TEST(ToolUsage, HelpOnAStandardOutputThatFailsIsSaid) {
  for (const Program& program : kPrograms) {
    for (const trov_test::StreamFailure& failure : trov_test::StreamFailures()) {
      SCOPED_TRACE(std::string(program.name) + ", " + failure.what);
      const trov_test::ToolRun run =
          trov_test::RunTool(trov_test::BuildPath(program.path), {"--help"}, [&] { failure.prepare(1); });
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, std::string(program.name) +
                             ": cannot write the usage to standard output: " + failure.itself + "\n");
    }
  }
}

// A word that looks like an option and is none of the tool's, before,
// between or after its operands, is a usage error naming the word, said
// before anything is read or written: no file is made by its name or by
// the operands', and a source that is not there goes unmentioned. So is an
// empty word, there, after "--" or in an operand's place: it names no file,
// folder, pack or entry. npk's folder holds a fifo, which a walk of it
// would name ("skipped ...: not a plain file").
TEST(ToolUsage, EveryToolRefusesAnOptionItDoesNotTakeAndAnEmptyWord) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  ASSERT_TRUE(trov_test::WriteFileBytes(at + "in.tga", OnePixelTga()));
  ASSERT_TRUE(trov_test::WriteFileText(at + "in.ndd.xml", "<A/>\n"));
  ASSERT_TRUE(fs::create_directory(at + "pk"));
  ASSERT_TRUE(trov_test::WriteFileText(at + "pk/a.txt", "a\n"));
  ASSERT_TRUE(trov_test::MakeFifo(at + "pk/pipe"));
  ASSERT_TRUE(trov_test::WriteFileBytes(at + "p.npk", trov_test::PackImage({{"a", "a\n"}})));
  const std::string script = at + "script.txt";  // attractrec's, never there: the game never starts
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> operands;
    int source;  // the operand read first; -1 for none
  };
  const Case kCases[] = {
      {"nddcook", NDDCOOK_TOOL, {"cook", at + "in.ndd.xml", at + "out.ndd"}, 1},
      {"nddcook", NDDCOOK_TOOL, {"dump", at + "in.ndd.xml", at + "out.xml"}, 1},
      {"mapc", MAPC_TOOL, {trov_test::SourcePath("data/maps/Maps/SampleTiles.col.txt"), at + "out.col"}, 0},
      {"ddsconv", DDSCONV_TOOL, {at + "in.tga", at + "out.dds"}, 0},
      {"crtmesh", CRTMESH_TOOL, {trov_test::SourcePath("data/meshes/Screen.m3d.txt"), at + "out.m3d"}, 0},
      {"nm2c", NM2C_TOOL, {trov_test::SourcePath("data/tunes/grotto.nm2.txt"), at + "out.nm2"}, 0},
      {"sfxgen", SFXGEN_TOOL, {trov_test::SourcePath("data/sounds/hbr4.wav.txt"), at + "out.wav"}, 0},
      {"fontbake",
       FONTBAKE_TOOL,
       {trov_test::SourcePath("data/fonts/Font_Tahoma_8_256.uv.txt"), at + "out.uv", at + "out.dds"},
       0},
      {"npk", NPK_TOOL, {"create", at + "out.npk", at + "pk"}, 2},
      {"npk", NPK_TOOL, {"add", at + "p.npk", at + "pk/a.txt", "b"}, 2},
      {"npk", NPK_TOOL, {"delete", at + "p.npk", "a"}, 1},
      {"npk", NPK_TOOL, {"list", at + "p.npk"}, 1},
      {"npk", NPK_TOOL, {"extract", at + "p.npk", at + "out", "a"}, 1},
      {"attractrec", ATTRACTREC_TOOL, {script, at + "out", "name"}, -1},
  };
  const std::string kEmpty = "an empty word \"\" names nothing";
  struct Refused {
    std::vector<std::string> words;  // put among the operands
    std::string line;
  };
  const Refused kRefused[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--help=x"}, "unknown option \"--help=x\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--hepl"}, "unknown option \"--hepl\""},
      {{""}, kEmpty},
      {{"--", ""}, kEmpty},
  };
  const std::vector<std::string> before = trov_test::FolderNames(folder.root());
  const trov_test::Bytes pack = trov_test::ReadFileBytes(at + "p.npk");
  for (const Case& c : kCases) {
    const std::string usage = UsageOf(c.program);
    ASSERT_NE(usage, "");
    std::vector<std::pair<std::vector<std::string>, std::string>> calls;
    for (const Refused& refused : kRefused) {
      // Before the operands, between them, after them; and with the source
      // missing, which a read would have said.
      for (size_t at = 0; at <= c.operands.size() + 1; ++at) {
        std::vector<std::string> words = c.operands;
        if (at > c.operands.size()) {
          if (c.source < 0) continue;
          words[c.source] += ".missing";
          words.insert(words.end(), refused.words.begin(), refused.words.end());
        } else {
          words.insert(words.begin() + at, refused.words.begin(), refused.words.end());
        }
        calls.emplace_back(words, refused.line);
      }
    }
    // An empty word in each operand's place: "npk create '' folder".
    for (size_t at = 0; at < c.operands.size(); ++at) {
      std::vector<std::string> words = c.operands;
      words[at].clear();
      calls.emplace_back(words, kEmpty);
    }
    for (const auto& [words, line] : calls) {
      std::string shown;
      for (const std::string& word : words) shown += " '" + word + "'";
      SCOPED_TRACE(c.name + shown);
      const trov_test::ToolRun run = RunIn(folder.root(), c.program, words);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string(c.name) + ": " + line + "\n" + usage);
      EXPECT_EQ(trov_test::FolderNames(folder.root()), before);
    }
  }
  EXPECT_EQ(trov_test::ReadFileBytes(at + "p.npk"), pack);
}

// A word that looks like an option where an option's value goes is a
// forgotten value, not a name: refused like an unknown option, naming both,
// before anything is read or written; so is an empty word there ("--root ''"
// is no root at all). A value that begins with '-' is given as "./-x", and
// "-" (standard output) is a value as it stands.
TEST(ToolUsage, AnOptionLikeWordIsNoOptionsValue) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  ASSERT_TRUE(trov_test::WriteFileText(at + "in.ndd.xml", "<A/>\n"));
  const std::string map = trov_test::SourcePath("data/maps/Maps/Sample.map.txt");
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> before, after;  // around the option and its value
    const char* option;
  };
  const Case kCases[] = {
      {"nddcook", NDDCOOK_TOOL, {"cook"}, {"in.ndd.xml", "out.ndd"}, "--depfile"},
      {"nddcook", NDDCOOK_TOOL, {"cook", "in.ndd.xml"}, {"out.ndd"}, "--root"},
      {"mapc", MAPC_TOOL, {map}, {"out.map"}, "--version"},
  };
  const std::vector<std::string> names = trov_test::FolderNames(folder.root());
  for (const Case& c : kCases) {
    const std::string usage = UsageOf(c.program);
    ASSERT_NE(usage, "");
    // An empty word is no value either, whatever the option takes.
    for (const char* word : {"--bogus", "-x", "--", "--root", "-\x1b[2J", ""}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << c.option << " " << word);
      std::vector<std::string> words = c.before;
      words.push_back(c.option);
      words.push_back(word);
      words.insert(words.end(), c.after.begin(), c.after.end());
      const trov_test::ToolRun run = RunIn(folder.root(), c.program, words);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      const std::string shown = std::string(word) == "-\x1b[2J" ? "-\\x1B[2J" : word;
      EXPECT_EQ(run.err, std::string(c.name) + ": option \"" + c.option + "\" needs a value, not \"" + shown +
                             "\"\n" + usage);
      EXPECT_EQ(trov_test::FolderNames(folder.root()), names);
    }
  }
  // Such a value is reached as "./-x"; "-" is standard output.
  const trov_test::ToolRun named =
      RunIn(folder.root(), NDDCOOK_TOOL, {"cook", "--depfile", "./-d", "in.ndd.xml", "out.ndd"});
  EXPECT_EQ(named.status, 0) << named.err;
  const trov_test::Bytes depfile = trov_test::ReadFileBytes(at + "-d");
  EXPECT_NE(std::string(depfile.begin(), depfile.end()).find("out.ndd:"), std::string::npos);
  const trov_test::ToolRun toOutput =
      RunIn(folder.root(), NDDCOOK_TOOL, {"cook", "--depfile", "-", "in.ndd.xml", "out.ndd"});
  EXPECT_EQ(toOutput.status, 0) << toOutput.err;
  EXPECT_NE(toOutput.out.find("out.ndd:"), std::string::npos) << toOutput.out;
}

// A word past those a tool takes is no option, but still a slip: the call
// is refused with the usage before anything is read or written.
TEST(ToolUsage, EveryToolRefusesAWordPastItsOperands) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  ASSERT_TRUE(trov_test::WriteFileBytes(at + "in.tga", OnePixelTga()));
  ASSERT_TRUE(trov_test::WriteFileText(at + "in.ndd.xml", "<A/>\n"));
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> words;  // the most it takes, then one more
  };
  const Case kCases[] = {
      {"nddcook", NDDCOOK_TOOL, {"cook", at + "in.ndd.xml", at + "out.ndd", "more"}},
      {"mapc",
       MAPC_TOOL,
       {trov_test::SourcePath("data/maps/Maps/SampleTiles.col.txt"), at + "out.col", "more"}},
      {"ddsconv", DDSCONV_TOOL, {at + "in.tga", at + "out.dds", "more"}},
      {"crtmesh",
       CRTMESH_TOOL,
       {trov_test::SourcePath("data/meshes/Screen.m3d.txt"), at + "out.m3d", "more"}},
      {"nm2c", NM2C_TOOL, {trov_test::SourcePath("data/tunes/grotto.nm2.txt"), at + "out.nm2", "more"}},
      {"sfxgen", SFXGEN_TOOL, {trov_test::SourcePath("data/sounds/hbr4.wav.txt"), at + "out.wav", "more"}},
      {"fontbake",
       FONTBAKE_TOOL,
       {trov_test::SourcePath("data/fonts/Font_Tahoma_8_256.uv.txt"), at + "out.uv", at + "out.dds", "more"}},
      {"attractrec", ATTRACTREC_TOOL, {at + "script.txt", at + "out", "name", "more"}},
  };
  const std::vector<std::string> before = trov_test::FolderNames(folder.root());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const trov_test::ToolRun run = RunIn(folder.root(), c.program, c.words);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, UsageOf(c.program));
    EXPECT_EQ(trov_test::FolderNames(folder.root()), before);
  }
}

// "--" ends the options: a file or an npk entry whose name begins with '-'
// is reached after it, and "--help" there is a name too; before it, help is
// asked for wherever it stands, an option's value's place and npk's entry
// names included.
TEST(ToolUsage, AWordAfterTwoDashesIsAnOperandWhateverItLooksLike) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const std::string tune = trov_test::SourcePath("data/tunes/grotto.nm2.txt");
  const std::string map = trov_test::SourcePath("data/maps/Maps/SampleTiles.col.txt");
  ASSERT_TRUE(fs::copy_file(map, at + "-x"));
  ASSERT_TRUE(fs::copy_file(tune, at + "--help"));
  ASSERT_TRUE(fs::create_directory(at + "-f"));
  ASSERT_TRUE(trov_test::WriteFileText(at + "-f/a.txt", "a\n"));
  ASSERT_TRUE(trov_test::WriteFileText(at + "e.txt", "entry\n"));
  const std::string usageOfMapc = UsageOf(MAPC_TOOL), usageOfNpk = UsageOf(NPK_TOOL);
  struct Step {
    const char* program;
    std::vector<std::string> words;  // run in the folder
    int status;
    std::string out;
    std::vector<std::string> made;  // files the step leaves, each from the folder's top
  };
  const Step kSteps[] = {
      {MAPC_TOOL, {"--", "-x", "x.col"}, 0, "", {"x.col"}},
      {MAPC_TOOL, {map, "--", "-y"}, 0, "", {"-y"}},
      {MAPC_TOOL, {"--version", "-h", map, "z.col"}, 0, usageOfMapc, {}},
      {NM2C_TOOL, {"--", "--help", "tune.nm2"}, 0, "", {"tune.nm2"}},
      // A pack and a folder named with a dash, and entries too.
      {NPK_TOOL, {"create", "--", "-p.npk", "-f"}, 0, "", {"-p.npk"}},
      {NPK_TOOL, {"add", "./-p.npk", "--", "e.txt", "-e"}, 0, "", {}},
      {NPK_TOOL, {"add", "--", "-p.npk", "e.txt", "--help"}, 0, "", {}},
      {NPK_TOOL, {"list", "--", "-p.npk"}, 0, "a.txt\t2\n-e\t6\n--help\t6\n", {}},
      {NPK_TOOL, {"delete", "./-p.npk", "a.txt", "-h"}, 0, usageOfNpk, {}},
      {NPK_TOOL, {"delete", "--", "-p.npk", "--help"}, 0, "", {}},
      {NPK_TOOL, {"extract", "--", "-p.npk", "out", "-e"}, 0, "", {"out/-e"}},
      {NPK_TOOL, {"list", "--", "-p.npk"}, 0, "a.txt\t2\n-e\t6\n", {}},
  };
  for (const Step& s : kSteps) {
    std::string shown;
    for (const std::string& word : s.words) shown += " " + word;
    SCOPED_TRACE(shown);
    const trov_test::ToolRun run = RunIn(folder.root(), s.program, s.words);
    EXPECT_EQ(run.status, s.status) << run.err;
    EXPECT_EQ(run.out, s.out);
    for (const std::string& made : s.made) EXPECT_TRUE(trov_test::Exists(at + made)) << made;
  }
  EXPECT_EQ(trov_test::ReadFileBytes(at + "out/-e"), trov_test::ReadFileBytes(at + "e.txt"));
  EXPECT_FALSE(trov_test::Exists(at + "z.col"));
}

}  // namespace usage_test
