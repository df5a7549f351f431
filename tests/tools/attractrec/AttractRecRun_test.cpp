// Runs the built attract-loop recorder on a short script in the real game,
// in a window on the test's X server: it writes a loop only when both files
// are this run's and the demo plays every recorded step; otherwise it exits
// with 1 naming what failed, and the output folder keeps what it held.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/entity/NSaveFile.h"
#include "tests/support/CallStop.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

// Half a second still, the avatar stepping west for 0.4 s, then 0.3 s still:
// at the recording's 60 steps a second the press falls in step 30 and the
// release in step 54, the recording's last change, so it holds 55 steps.
const char kScript[] = "0.5 -\n0.4 MoveWest\n0.3 -\n";
const char kName[] = "probe";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool Stands(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
  return value;
}

// A path as the tool must show it: the escape in the folder's name spelt out.
std::string Shown(std::string path) {
  for (size_t at; (at = path.find('\x1b')) != std::string::npos;) path.replace(at, 1, "\\x1B");
  return path;
}

// One run's places: a per-user folder whose name holds a terminal escape, so
// every path the tool says must come out escaped; the output folder; the
// script; a temporary folder of its own, where the check play's folder goes.
struct Workplace {
  Workplace()
      : user(folder.root() + "/user\x1b[2J"),
        output(folder.root() + "/out"),
        script(folder.root() + "/Script.txt"),
        temporary(folder.root() + "/tmp") {
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(output);
    std::filesystem::create_directories(temporary);
    Put(script, kScript);
  }

  trov_test::ToolRun Record() const {
    const trov_test::ScopedEnv home("XDG_DATA_HOME", user.c_str());
    const trov_test::ScopedEnv staging("TMPDIR", temporary.c_str());
    return trov_test::RunTool(trov_test::BuildPath(ATTRACTREC_TOOL), {script, output, kName});
  }

  // The game's per-user folder, where its "attract" command saves the loop's
  // recording and start.
  std::string Game(const std::string& relative) const { return user + "/Hollowbrine/Cindervale/" + relative; }
  std::string Output(const char* type) const { return output + "/" + kName + type; }

  trov_test::TempUserFolder folder;
  std::string user;
  std::string output;
  std::string script;
  std::string temporary;
};

const char kWorkRecording[] = "TEMP_Attract/attr_probe.nir";
const char kWorkStart[] = "Saves/etc/attr_probe/packages.nsd";

TEST(AttractRecRun, WritesTheLoopItRecordedAndLeavesNoWorkBehind) {
  Workplace place;
  // The first run makes the output folder.
  ASSERT_TRUE(std::filesystem::remove(place.output));
  // The second run in the same per-user folder finds none of the first's work.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const trov_test::ToolRun result = place.Record();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("the demo plays 55 of the 55 recorded steps"), std::string::npos) << result.err;
    // Progress and the game's log go to standard error: standard output may hold an output.
    EXPECT_EQ(result.out, "");

    // ".nir", version 1.1, the step, two events of one control: held from
    // step 30, let go in step 54.
    const std::string recording = Read(place.Output(".nir"));
    ASSERT_EQ(recording.size(), 16u + 2 * 12u);
    EXPECT_EQ(recording.substr(0, 8), std::string(".nir\x01\x00\x01\x00", 8));
    float step = 0;
    std::memcpy(&step, recording.data() + 8, 4);
    EXPECT_EQ(step, 1.0f / 60);
    EXPECT_EQ(U32(recording, 12), 2u);
    EXPECT_EQ(U32(recording, 16), U32(recording, 28));
    EXPECT_EQ(U32(recording, 20), 30u);
    EXPECT_EQ(U32(recording, 24), 0x3F800000u);  // 1.0f
    EXPECT_EQ(U32(recording, 32), 54u);
    EXPECT_EQ(U32(recording, 36), 0u);
    const std::string start = Read(place.Output(".nsd"));
    EXPECT_TRUE(NSaveFile::CheckImage(reinterpret_cast<const uint8_t*>(start.data()), start.size(), "start"));

    EXPECT_FALSE(Stands(place.Game(kWorkRecording)));
    EXPECT_FALSE(Stands(place.Game(kWorkStart)));
    EXPECT_TRUE(std::filesystem::is_empty(place.temporary));
  }
}

TEST(AttractRecRun, RefusesALoopThatIsNotThisRunsAndKeepsTheOutput) {
  const std::string shippedRecording = Read(trov_test::RuntimePath("SHIP_attr_vs1.nir"));
  const std::string shippedStart = Read(trov_test::RuntimePath("SHIP_attr_vs1.nsd"));
  ASSERT_FALSE(shippedRecording.empty());
  ASSERT_FALSE(shippedStart.empty());
  struct Case {
    const char* what;
    // Planted in the game's per-user folder before the run: a file of these
    // bytes, or a folder.
    const char* planted;
    const std::string* bytes;
    // What the tool says, around the path it names.
    const char* before;
    const char* named;
    const char* after;
  };
  const std::string unused = "not a folder";
  const Case kCases[] = {
      {"a recording an earlier run left", kWorkRecording, &shippedRecording, "", kWorkRecording,
       " is left from an earlier run"},
      {"a start an earlier run left", kWorkStart, &shippedStart, "", kWorkStart,
       " is left from an earlier run"},
      {"a folder at the recording's name", kWorkRecording, nullptr, "", kWorkRecording,
       " is left from an earlier run"},
      {"a recording that cannot be saved, its folder's name a file's", "TEMP_Attract", &unused,
       "the recording could not be saved to ", kWorkRecording, ""},
      {"a start that cannot be saved, its folder's name a file's", "Saves/etc/attr_probe", &unused,
       "the loop's start could not be saved to ", kWorkStart, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Workplace place;
    Put(place.Output(".nsd"), "the last good start");
    Put(place.Output(".nir"), "the last good recording");
    const std::string planted = place.Game(c.planted);
    if (c.bytes)
      Put(planted, *c.bytes);
    else
      std::filesystem::create_directories(planted);

    const trov_test::ToolRun run = place.Record();
    trov_test::ExpectRefusal(
        run, 1,
        {std::string("attractrec: ") + c.before + "\"" + Shown(place.Game(c.named)) + "\"" + c.after});
    EXPECT_EQ(run.err.find("wrote"), std::string::npos) << run.err;
    EXPECT_TRUE(Read(place.Output(".nsd")) == "the last good start");
    EXPECT_TRUE(Read(place.Output(".nir")) == "the last good recording");
    // What the run did not make stays as it was.
    if (c.bytes)
      EXPECT_TRUE(Read(planted) == *c.bytes);
    else
      EXPECT_TRUE(std::filesystem::is_directory(planted));
  }
}

// A run that writes no loop takes away again the output folder it made,
// and the folders it made on the way there, but none that stood.
TEST(AttractRecRun, ARunThatWritesNoLoopLeavesNoFolderItMade) {
  Workplace place;
  Put(place.Game(kWorkRecording), "left from an earlier run");
  const std::string made = place.output + "/new";
  const trov_test::ToolRun run =
      trov_test::RunTool(trov_test::BuildPath(ATTRACTREC_TOOL), {place.script, made + "/deeper", kName},
                         {"XDG_DATA_HOME=" + place.user, "TMPDIR=" + place.temporary}, nullptr);
  trov_test::ExpectRefusal(run, 1, {"is left from an earlier run"});
  EXPECT_FALSE(Stands(made));
  EXPECT_TRUE(std::filesystem::is_directory(place.output));
}

// Stopped (SIGTERM, as the reaper sends it) while it records, the tool
// closes the game, removes the work it saved in the per-user folder and ends
// by that signal; the output folder keeps what it held.
TEST(AttractRecRun, StoppedWhileItRecordsEndsBySignalAndLeavesNoWork) {
  Workplace place;
  // Long enough that the stop comes while it records.
  Put(place.script, "0.5 -\n0.4 MoveWest\n30 -\n");
  Put(place.Output(".nsd"), "the last good start");
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  trov_test::GuardedChild tool;
  {
    const trov_test::ScopedEnv home("XDG_DATA_HOME", place.user.c_str());
    const trov_test::ScopedEnv staging("TMPDIR", place.temporary.c_str());
    trov_test::ChildSetup setup;
    setup.argv = {trov_test::BuildPath(ATTRACTREC_TOOL), place.script, place.output, kName};
    setup.output = said[1];
    setup.error = said[1];
    ASSERT_TRUE(tool.Start(setup)) << tool.Error();
  }
  ::close(said[1]);
  // The line that says the recording began comes once the loop's start is
  // saved in the per-user folder.
  std::string text;
  char chunk[4096];
  while (text.find("attractrec: recording") == std::string::npos) {
    const ssize_t n = ::read(said[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, size_t(n));
  }
  ASSERT_NE(text.find("attractrec: recording"), std::string::npos) << text;
  EXPECT_TRUE(Stands(place.Game(kWorkStart)));
  tool.Terminate();
  for (ssize_t n; (n = ::read(said[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno != EINTR) break;
    if (n > 0) text.append(chunk, size_t(n));
  }
  ::close(said[0]);
  const int status = tool.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << "\n" << text;
  EXPECT_EQ(Read(place.Output(".nsd")), "the last good start");
  EXPECT_FALSE(Stands(place.Output(".nir")));
  EXPECT_FALSE(Stands(place.Game(kWorkRecording)));
  EXPECT_FALSE(Stands(place.Game(kWorkStart)));
  EXPECT_TRUE(std::filesystem::is_empty(place.temporary));
}

// Interrupted by SIGINT, SIGTERM or SIGHUP while it checks its loop (the
// check play's files just laid out in a folder of its own in the temporary
// folder) or while it writes the loop (between its two files' renames), the
// tool closes the game, removes the check's folder and its work and ends by
// that signal: the output folder keeps what it held, or once the loop's
// renames began holds the whole new loop.
TEST(AttractRecRun, InterruptedWhileItChecksOrWritesEndsBySignalAndLeavesNoWork) {
  struct Case {
    const char* what;
    int signal;
    trov_test::CallStop stop;
    bool checking;  // the check's folder stands at the stop
    bool written;   // the loop's renames began
  };
  const Case kCases[] = {
      {"checking, SIGINT", SIGINT, {"rename", "probe_check.nir", 1}, true, false},
      {"checking, SIGHUP", SIGHUP, {"rename", "probe_check.nir", 1}, true, false},
      {"writing, SIGTERM", SIGTERM, {"rename", "probe.nsd", 1}, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Workplace place;
    Put(place.Output(".nsd"), "the last good start");
    Put(place.Output(".nir"), "the last good recording");
    size_t standing = 0;
    const trov_test::StoppedRun stopped = trov_test::RunStoppedAtCall(
        trov_test::BuildPath(ATTRACTREC_TOOL), {place.script, place.output, kName}, c.stop, c.signal,
        [&] {
          for (const auto& entry : std::filesystem::recursive_directory_iterator(place.temporary))
            standing += entry.is_regular_file() ? 1 : 0;
        },
        nullptr, {"XDG_DATA_HOME=" + place.user, "TMPDIR=" + place.temporary});
    ASSERT_TRUE(stopped.stopped) << stopped.run.err;
    EXPECT_EQ(standing, c.checking ? 2u : 0u);
    EXPECT_EQ(stopped.run.signal, c.signal) << stopped.run.err;
    EXPECT_TRUE(std::filesystem::is_empty(place.temporary));
    EXPECT_FALSE(Stands(place.Game(kWorkRecording)));
    EXPECT_FALSE(Stands(place.Game(kWorkStart)));
    if (c.written) {
      EXPECT_EQ(Read(place.Output(".nir")).size(), 16u + 2 * 12u);
      const std::string start = Read(place.Output(".nsd"));
      EXPECT_TRUE(
          NSaveFile::CheckImage(reinterpret_cast<const uint8_t*>(start.data()), start.size(), "start"));
    } else {
      EXPECT_EQ(Read(place.Output(".nsd")), "the last good start");
      EXPECT_EQ(Read(place.Output(".nir")), "the last good recording");
    }
    EXPECT_EQ(trov_test::FolderNames(place.output), (std::vector<std::string>{"probe.nir", "probe.nsd"}));
  }
}

// A second SIGINT, SIGTERM or SIGHUP ends the tool at once, by that signal,
// wherever it comes, and the check play's folder goes with whatever it
// holds then: right after the folder is made, as the check's first file
// takes its temporary name, as the check is about to play, and while the
// tool removes the folder itself. The output folder keeps what it held.
TEST(AttractRecRun, ASecondSignalEndsItAtOnceAndRemovesTheCheckFolder) {
  struct Case {
    const char* what;
    std::vector<int> signals;
    trov_test::CallStop stop;
  };
  const Case kCases[] = {
      {"two SIGINT as the folder is made", {SIGINT, SIGINT}, {"folder", "", 1, "/attractrec_"}},
      {"SIGTERM, SIGHUP as a check file is named", {SIGTERM, SIGHUP}, {"link", ".tmp", 1, "/attractrec_"}},
      {"two SIGHUP as the check is to play",
       {SIGHUP, SIGHUP},
       {"rename", "probe_check.nir", 1, "/attractrec_"}},
      {"two SIGTERM as the folder is removed",
       {SIGTERM, SIGTERM},
       {"unlink", "_check.nsd", 1, "/attractrec_"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Workplace place;
    Put(place.Output(".nsd"), "the last good start");
    Put(place.Output(".nir"), "the last good recording");
    bool standing = false;
    const trov_test::StoppedRun stopped = trov_test::RunStoppedAtCall(
        trov_test::BuildPath(ATTRACTREC_TOOL), {place.script, place.output, kName}, c.stop, c.signals,
        [&] { standing = !std::filesystem::is_empty(place.temporary); }, nullptr,
        {"XDG_DATA_HOME=" + place.user, "TMPDIR=" + place.temporary});
    ASSERT_TRUE(stopped.stopped) << stopped.run.err;
    EXPECT_TRUE(standing);
    EXPECT_EQ(stopped.run.signal, c.signals.back()) << stopped.run.err;
    EXPECT_TRUE(std::filesystem::is_empty(place.temporary));
    EXPECT_EQ(Read(place.Output(".nsd")), "the last good start");
    EXPECT_EQ(Read(place.Output(".nir")), "the last good recording");
    EXPECT_EQ(trov_test::FolderNames(place.output), (std::vector<std::string>{"probe.nir", "probe.nsd"}));
  }
}

}  // namespace
