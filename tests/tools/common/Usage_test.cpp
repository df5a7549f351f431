// Every tool's built program asked for help ("--help", or "-h") prints its
// usage on standard output and exits with 0, as a user asking for it
// expects; a call it cannot take still gets the same text on standard
// error, with status 2.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

// A namespace of its own: the tools' common tests are built together in one unit.
namespace usage_test {

namespace {

struct Program {
  const char* name;
  const char* path;  // from the build folder
};

const Program kPrograms[] = {
    {"nddcook", NDDCOOK_TOOL},   {"mapc", MAPC_TOOL}, {"ddsconv", DDSCONV_TOOL},
    {"crtmesh", CRTMESH_TOOL},   {"nm2c", NM2C_TOOL}, {"sfxgen", SFXGEN_TOOL},
    {"fontbake", FONTBAKE_TOOL}, {"npk", NPK_TOOL},   {"attractrec", ATTRACTREC_TOOL},
};

}  // namespace

TEST(ToolUsage, EveryToolSaysItsUsageOnStandardOutputWhenAskedForHelp) {
  // Where nothing it might write lands among the sources.
  trov_test::TempUserFolder folder;
  const auto inFolder = [&] {
    if (::chdir(folder.root().c_str()) != 0) ::_exit(126);
  };
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string path = trov_test::BuildPath(program.path);
    // Given nothing, the usage is an error's.
    const trov_test::ToolRun wrong = trov_test::RunTool(path, {}, inFolder);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    ASSERT_EQ(wrong.err.rfind(std::string("usage: ") + program.name + " ", 0), 0u) << wrong.err;
    // Asked for, alone or among other words, it is the run's result.
    const std::vector<std::vector<std::string>> kAsked = {
        {"--help"}, {"-h"}, {"source.txt", "--help"}, {"-h", "source.txt", "output"}};
    for (const std::vector<std::string>& words : kAsked) {
      SCOPED_TRACE(words.front() + (words.size() > 1 ? " ..." : ""));
      const trov_test::ToolRun asked = trov_test::RunTool(path, words, inFolder);
      EXPECT_EQ(asked.status, 0);
      EXPECT_EQ(asked.out, wrong.err);
      EXPECT_EQ(asked.err, "");
    }
  }
}

// Help asked for where standard output takes none of it is no success:
// status 1 and the reason on standard error.
TEST(ToolUsage, HelpOnAStandardOutputThatFailsIsSaid) {
  struct Case {
    const char* what;
    void (*streams)();
    const char* reason;
  };
  const Case kCases[] = {
      {"full", [] { ::dup2(::open("/dev/full", O_WRONLY), 1); }, "No space left on device"},
      {"closed", [] { ::close(1); }, "Bad file descriptor"},
  };
  for (const Program& program : kPrograms) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(program.name) + ", " + c.what);
      const trov_test::ToolRun run =
          trov_test::RunTool(trov_test::BuildPath(program.path), {"--help"}, c.streams);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, std::string(program.name) + ": cannot write to standard output: " + c.reason + "\n");
    }
  }
}

// Where "--help" or "-h" stands as an option's value or as the name of a
// pack's entry, it is taken as such, not as a request for help.
TEST(ToolUsage, AWordThatIsAValueOrAnEntryNameIsNoRequestForHelp) {
  trov_test::TempUserFolder folder;
  const std::string pack = folder.root() + "/Some.npk", entry = folder.root() + "/Entry.txt";
  ASSERT_TRUE(trov_test::WriteFileText(entry, "an entry\n"));
  ASSERT_TRUE(trov_test::WriteFileBytes(pack, trov_test::PackImage({{"-h", "held"}})));
  struct Case {
    const char* program;
    std::vector<std::string> words;
    int status;
    std::string out, err;  // what standard output holds; a part of standard error
  };
  const Case kCases[] = {
      {MAPC_TOOL,
       {"--version", "-h", entry, folder.root() + "/Out.map"},
       2,
       "",
       "mapc: map versions run from 2.0 to 5.0, not \"-h\""},
      {NPK_TOOL, {"add", pack, entry, "--help"}, 0, "", ""},
      {NPK_TOOL, {"delete", pack, "-h"}, 0, "", ""},
      {NPK_TOOL, {"list", pack}, 0, "--help\t9\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words.front());
    const trov_test::ToolRun run = trov_test::RunTool(trov_test::BuildPath(c.program), c.words);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

}  // namespace usage_test
