// Runs the built attract-loop recorder on scripts it must refuse: each is
// refused before the game starts, saying where and why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/GuardedChild.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/OwnCheckout.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = trov_test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(AttractRec, RefusesWhatItCannotRecordSayingWhy) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(at + name, std::ios::binary) << text;
  };
  put("Empty.txt", "# only a comment\n\n   \n");
  put("Word.txt", "1.5 Jump\nsoon\x1b[2J Left\n");
  put("Zero.txt", "# first\n0 Jump\n");
  put("Long.txt", "601 -\n");
  put("Fine.txt", "1 Right\n");
  put("Esc\x1b.txt", "");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::string out = at + "out";
  const Case kCases[] = {
      {{at + "Empty.txt", out}, "attractrec: the script \"" + at + "Empty.txt\" holds no stretch"},
      {{at + "Word.txt", out},
       "attractrec: " + at + "Word.txt:2: a stretch starts with its seconds, not \"soon\\x1B[2J\""},
      {{at + "Zero.txt", out},
       "attractrec: " + at + "Zero.txt:2: a stretch lasts more than 0 and at most 600 seconds"},
      {{at + "Long.txt", out}, "attractrec: " + at + "Long.txt:1: a stretch lasts more than 0"},
      {{at + "Missing.txt", out},
       "attractrec: cannot read \"" + at + "Missing.txt\": No such file or directory"},
      {{folder.root(), out}, "attractrec: cannot read \"" + folder.root() + "\": Is a directory"},
      {{at + "Esc\x1b.txt", out}, "the script \"" + at + "Esc\\x1B.txt\" holds no stretch"},
      {{at + "Fine.txt", out, "../up"}, "attractrec: the name \"../up\" is not letters, digits"},
      {{at + "Fine.txt", out, "a b\x1b"}, "attractrec: the name \"a b\\x1B\" is not letters, digits"},
      {{at + "Fine.txt"}, "usage: attractrec"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said);
    const trov_test::ToolRun run = trov_test::RunTool(trov_test::BuildPath(ATTRACTREC_TOOL), c.args);
    trov_test::ExpectRefusal(run, 2, {c.said});
  }
}

// What the loop's writing after the play would refuse is refused before the
// game starts, as every tool refuses it, with the writer's reason and
// status 1: an output folder that is a file's name or lies under one, and a
// start and recording that are one file (a second hard name, a link either
// way, to a file standing or not). That line is all that is said, no game
// starts (the per-user folder stays empty), and what stood there stays.
TEST(AttractRec, RefusesWhatItCannotWriteBeforeTheGameStarts) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* folder;  // the output folder, in the test's folder
    std::function<void(const std::string& start, const std::string& recording)> plant;
    std::string reason;  // empty: the start is the same file as the recording
  };
  const auto plain = [](const std::string&, const std::string&) {};
  const Case kCases[] = {
      {"the folder a file's name", "file", plain, "Not a directory"},
      {"the folder under a file's name", "file/sub", plain, "Not a directory"},
      {"the recording a second hard name of the start", "out",
       [](const std::string& start, const std::string& recording) {
         ASSERT_TRUE(trov_test::WriteFileText(start, "the last good start"));
         ASSERT_EQ(::link(start.c_str(), recording.c_str()), 0);
       },
       ""},
      {"the recording a link to the start", "out",
       [](const std::string& start, const std::string& recording) {
         ASSERT_TRUE(trov_test::WriteFileText(start, "the last good start"));
         ASSERT_EQ(::symlink("Probe.nsd", recording.c_str()), 0);
       },
       ""},
      {"the start a link to a recording not yet there", "out",
       [](const std::string& start, const std::string&) {
         ASSERT_EQ(::symlink("Probe.nir", start.c_str()), 0);
       },
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    trov_test::TempUserFolder folder;
    const std::string at = folder.root() + "/", out = at + c.folder, user = at + "user";
    const std::string start = out + "/Probe.nsd", recording = out + "/Probe.nir";
    ASSERT_TRUE(fs::create_directory(user));
    ASSERT_TRUE(trov_test::WriteFileText(at + "Script.txt", "1 MoveWest\n"));
    ASSERT_TRUE(trov_test::WriteFileText(at + "file", "a file"));
    if (std::string(c.folder) == "out") {
      ASSERT_TRUE(fs::create_directory(out));
      c.plant(start, recording);
    }
    const std::vector<std::string> before = trov_test::FolderNames(folder.root());
    const std::vector<std::string> beforeOut = fs::is_directory(out) ? trov_test::FolderNames(out) : before;
    const trov_test::ToolRun run =
        trov_test::RunTool(trov_test::BuildPath(ATTRACTREC_TOOL), {at + "Script.txt", out, "Probe"},
                           {"XDG_DATA_HOME=" + user}, nullptr);
    const std::string reason =
        c.reason.empty() ? "it is the same file as the output \"" + recording + "\"" : c.reason;
    trov_test::ExpectRefusal(run, 1, {});
    EXPECT_EQ(run.err, "attractrec: cannot write \"" + start + "\": " + reason + "\n");
    EXPECT_EQ(trov_test::FolderNames(folder.root()), before);
    EXPECT_EQ(trov_test::FolderNames(user + "/Hollowbrine/Cindervale"), std::vector<std::string>{})
        << "the game started";
    EXPECT_EQ(ReadText(at + "file"), "a file");
    if (fs::is_directory(out)) {
      EXPECT_EQ(trov_test::FolderNames(out), beforeOut);
      if (fs::is_regular_file(start)) {
        EXPECT_EQ(ReadText(start), "the last good start");
      }
    }
  }
}

// A run whose standard error holds a file the game would read, in its data
// folder (the recorder's own) or its per-user folder, by whatever name
// standard error was opened on it, is refused before the game starts, with
// status 1 and nothing said: not a line reaches the file, and no output
// folder is made. The data folder is one of the test's own, beside a second
// name of the recorder.
TEST(AttractRec, ARunWhoseStandardErrorHoldsAFileTheGameReadsIsRefusedSayingNothing) {
  namespace fs = std::filesystem;
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/", game = at + "game", recorder = game + "/attractrec";
  ASSERT_TRUE(fs::create_directories(game + "/Maps"));
  std::error_code linked;
  fs::create_hard_link(trov_test::BuildPath(ATTRACTREC_TOOL), recorder, linked);
  if (linked) {
    ASSERT_TRUE(fs::copy_file(trov_test::BuildPath(ATTRACTREC_TOOL), recorder));
  }
  const std::string settings = folder.prefPath("Hollowbrine", "Cindervale") + "Config/Config.ini";
  ASSERT_TRUE(fs::create_directories(fs::path(settings).parent_path()));
  const std::map<std::string, std::string> kFiles = {{game + "/Controls.txt", "Jump = Space\n"},
                                                     {game + "/Maps/Caves.map.txt", "room 0 0\n"},
                                                     {settings, "[Video]\n"},
                                                     {at + "Script.txt", "1 MoveWest\n"}};
  for (const auto& [path, text] : kFiles) ASSERT_TRUE(trov_test::WriteFileText(path, text));
  struct Case {
    const char* what;
    std::string held;    // the file standard error holds
    std::string opened;  // the name it was opened by
  };
  const std::string link = at + "Link", hard = at + "Hard", out = at + "out";
  const Case kCases[] = {
      {"a file of its data folder", game + "/Controls.txt", game + "/Controls.txt"},
      {"a file deep in its data folder, through a link", game + "/Maps/Caves.map.txt", link},
      {"its settings in its per-user folder, by a second hard name", settings, hard},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::symlink(c.held.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(c.held.c_str(), hard.c_str()), 0);
    const trov_test::ToolRun run = trov_test::RunTool(recorder, {at + "Script.txt", out}, [&] {
      if (::dup2(::open(c.opened.c_str(), O_WRONLY | O_APPEND), 2) != 2) ::_exit(126);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    for (const auto& [path, text] : kFiles) EXPECT_EQ(ReadText(path), text) << path;
    EXPECT_FALSE(trov_test::Exists(out));
    std::remove(link.c_str());
    std::remove(hard.c_str());
  }
}

// The recorder's process below the test (under the guard's reaper); -1
// once the tree has ended without one.
pid_t RecorderProcess(trov_test::GuardedChild& tool) {
  for (;;) {
    for (const pid_t pid : trov_test::Descendants(::getpid()))
      if (trov_test::ProcessName(pid) == "attractrec") return pid;
    if (!tool.Running()) return -1;
    ::sched_yield();
  }
}

// Whether the process has a handler of its own for the signal: 1 yes, 0 not
// yet, -1 it is gone.
int Catches(pid_t pid, int signal) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const std::string status = trov_test::ReadAll(fd);
  ::close(fd);
  const size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return -1;
  return int((std::strtoull(status.c_str() + at + 7, nullptr, 16) >> (signal - 1)) & 1);
}

// SIGINT, SIGTERM or SIGHUP that comes while the recorder waits for its
// script, before any game runs, ends it at once by that signal, as it ends
// every tool: its script on a pipe or a fifo whose writer says nothing, or a
// fifo no writer has opened yet. The output folder is not made. Each is
// sent once the recorder's handler stands, so a signal it only noted for
// later would leave it waiting; the alarm then ends it instead.
TEST(AttractRec, ASignalEndsItAtOnceWhileItWaitsForItsScript) {
  enum Wait { SilentPipe, SilentFifo, UnopenedFifo };
  struct Case {
    const char* what;
    Wait wait;
    int signal;
  };
  const Case kCases[] = {
      {"a pipe on standard input, SIGTERM", SilentPipe, SIGTERM},
      {"a fifo whose writer says nothing, SIGHUP", SilentFifo, SIGHUP},
      {"a fifo no writer has opened, SIGINT", UnopenedFifo, SIGINT},
      {"a fifo no writer has opened, SIGTERM", UnopenedFifo, SIGTERM},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    trov_test::TempUserFolder folder;
    const std::string fifo = folder.root() + "/script", out = folder.root() + "/out";
    ASSERT_TRUE(trov_test::MakeFifo(fifo));
    int silent[2] = {-1, -1};
    ASSERT_EQ(::pipe2(silent, O_CLOEXEC), 0);
    // A writer the test holds open and never writes with.
    const int writer = c.wait == SilentFifo ? ::open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
    int said[2];
    ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
    trov_test::GuardedChild tool;
    trov_test::ChildSetup setup;
    setup.argv = {trov_test::BuildPath(ATTRACTREC_TOOL), c.wait == SilentPipe ? "/dev/stdin" : fifo, out};
    setup.input = silent[0];
    setup.output = said[1];
    setup.error = said[1];
    setup.prepare = [] { ::alarm(60); };
    ASSERT_TRUE(tool.Start(setup)) << tool.Error();
    ::close(said[1]);
    const pid_t recorder = RecorderProcess(tool);
    int caught = 0;
    while (recorder > 0 && (caught = Catches(recorder, c.signal)) == 0) ::sched_yield();
    EXPECT_EQ(caught, 1) << "the recorder ended before its handler stood";
    if (caught == 1) ::kill(recorder, c.signal);
    const std::string text = trov_test::ReadAll(said[0]);
    ::close(said[0]);
    const int status = tool.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << "\n" << text;
    EXPECT_EQ(text, "");
    EXPECT_FALSE(trov_test::Exists(out));
    for (const int fd : {silent[0], silent[1], writer})
      if (fd >= 0) ::close(fd);
  }
}

// A copy of the loop's maker, with the shell helper it sources, in a
// checkout of the test's own, with a cmake of the test's own first on its
// path that notes it was called and fails. So a maker that went on past its
// words builds nothing and writes no loop, in the copy or in the checkout
// the tests were built from.
struct LoopMaker {
  trov_test::TempUserFolder folder;
  std::string checkout = folder.root() + "/checkout";
  std::string bin = folder.root() + "/bin";
  std::string called = folder.root() + "/cmake-called";

  LoopMaker() {
    EXPECT_TRUE(trov_test::CopyCheckoutFiles(
        checkout,
        {"tools/attractrec/make_attract_loop.sh", "tools/common/usage.sh", "tools/common/printabletext.sh"}));
    std::filesystem::create_directory(bin);
    trov_test::WriteFileText(bin + "/cmake", "#!/bin/sh\ntouch '" + called + "'\nexit 1\n");
    std::filesystem::permissions(bin + "/cmake", std::filesystem::perms::owner_all);
  }

  trov_test::ToolRun Run(const std::vector<std::string>& words,
                         const std::function<void()>& streams = nullptr) const {
    const std::string path = bin + ":/usr/bin:/bin";
    return trov_test::RunTool(checkout + "/tools/attractrec/make_attract_loop.sh", words, [&] {
      if (::chdir(checkout.c_str()) != 0) ::_exit(126);
      setenv("PATH", path.c_str(), 1);
      if (streams) streams();
    });
  }
};

// The loop's maker takes no options: a word that looks like one, or an
// empty word where a preset, script or name goes, is a usage error naming
// it, with status 2, before anything is built; --help before "--" prints
// the usage.
TEST(AttractRec, TheLoopMakerRefusesAnOptionBeforeItBuildsAnything) {
  const LoopMaker maker;
  // The guard itself: given no words, the maker goes on to cmake.
  EXPECT_NE(maker.Run({}).status, 0);
  ASSERT_TRUE(trov_test::Exists(maker.called));

  const std::string usage = "usage: make_attract_loop.sh [preset] [script] [name]\n";
  const std::string empty = "make_attract_loop.sh: an empty word \"\" names nothing\n";
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out, err;
  };
  const Case kCases[] = {
      {{"--bogus"}, 2, "", "make_attract_loop.sh: unknown option \"--bogus\"\n" + usage},
      {{"dev", "-x", "name"}, 2, "", "make_attract_loop.sh: unknown option \"-x\"\n" + usage},
      {{"dev", "--help=x"}, 2, "", "make_attract_loop.sh: unknown option \"--help=x\"\n" + usage},
      // The word shown as the tools show it: letters of any script as they
      // are, what a terminal obeys and bytes that are no UTF-8 as "\xNN".
      {{"--bog\xc3\xbcs"}, 2, "", "make_attract_loop.sh: unknown option \"--bog\xc3\xbcs\"\n" + usage},
      {{"-\xce\xb1"}, 2, "", "make_attract_loop.sh: unknown option \"-\xce\xb1\"\n" + usage},
      {{"--a\x1b[31m\xe2\x80\xae"}, 2, "",
       "make_attract_loop.sh: unknown option \"--a\\x1B[31m\\xE2\\x80\\xAE\"\n" + usage},
      {{"--caf\xe9"}, 2, "", "make_attract_loop.sh: unknown option \"--caf\\xE9\"\n" + usage},
      {{"dev", "s", "n", "more"}, 2, "", usage},
      {{""}, 2, "", empty + usage},
      {{"dev", ""}, 2, "", empty + usage},
      {{"dev", "s", ""}, 2, "", empty + usage},
      {{"--", ""}, 2, "", empty + usage},
      // The first word refused is the one said.
      {{"", "-x"}, 2, "", empty + usage},
      {{"-x", ""}, 2, "", "make_attract_loop.sh: unknown option \"-x\"\n" + usage},
      {{"dev", "-h"}, 0, usage, ""},
      {{"--bogus", "--help"}, 0, usage, ""},
      {{"", "--help"}, 0, usage, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("\"" + c.words.front() + "\" \"" + c.words.back() + "\"");
    std::filesystem::remove(maker.called);
    const trov_test::ToolRun run = maker.Run(c.words);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(trov_test::Exists(maker.called)) << "went on to cmake";
  }
}

// Help that standard output cannot take is said as the tools say it, with
// status 1; a reader that has left kills nothing. A refusal whose standard
// error takes nothing still ends with the usage error's status.
TEST(AttractRec, TheLoopMakerSaysAUsageStandardOutputCannotTake) {
  const LoopMaker maker;
  trov_test::ExpectUsageSaidWhereStandardStreamsFail(
      "make_attract_loop.sh", [&](const std::vector<std::string>& words, const std::function<void()>& streams) {
        return maker.Run(words, streams);
      });
  EXPECT_FALSE(trov_test::Exists(maker.called));
}

}  // namespace
