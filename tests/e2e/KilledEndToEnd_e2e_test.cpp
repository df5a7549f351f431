// The end-to-end test killed from outside once the game is up, as a
// time-out kills it: nothing it started (xvfb-run, its X server, the game
// that run.sh became) is left running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/EndedTest.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/TempUserFolder.h"

namespace {

// The first launch's step that follows the game's start-up line in its log.
constexpr const char* kGameIsUp = ": see notice ";
constexpr const char* kFirstLaunch = "--gtest_filter=FullGame.ANewGameSavesAtTheCheckpointAndASecondLaunchContinuesThere";

TEST(KilledEndToEnd, LeavesNoProcessOfTheGameRunning) {
  for (const char* tool : {"xvfb-run", "xdotool", "xwd"})
    ASSERT_TRUE(trov_test::OnPath(tool)) << tool << " is missing; scripts/install-deps.sh installs it";
  // The killed run's temporary folders and its output, removed with this.
  trov_test::TempUserFolder scratch;
  const std::string output = scratch.root() + "/output";
  std::string said;
  const trov_test::EndedTest ended = trov_test::EndTestAndWatch(
      [&](std::string& error) -> pid_t {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return -1;
        // This test program again, running the first launch. Not under a
        // guard of its own: the check takes in and ends what it leaves.
        const pid_t test = trov_test::ForkTiedToTest();
        if (test == 0) {
          dup2(out[1], STDOUT_FILENO);
          dup2(out[1], STDERR_FILENO);
          setenv("TROV_E2E_OUTPUT_DIR", output.c_str(), 1);
          setenv("TMPDIR", scratch.root().c_str(), 1);
          execl("/proc/self/exe", "/proc/self/exe", kFirstLaunch, static_cast<char*>(nullptr));
          _exit(127);
        }
        close(out[1]);
        // The read end stays open: the test's progress lines must not meet a
        // closed pipe before it is killed.
        char chunk[4096];
        for (ssize_t n; said.find(kGameIsUp) == std::string::npos && (n = read(out[0], chunk, sizeof chunk)) > 0;)
          said.append(chunk, size_t(n));
        if (test < 0 || said.find(kGameIsUp) == std::string::npos) {
          error = "the test did not get the game up: " + said;
          return -1;
        }
        return test;
      },
      [](pid_t test) { kill(test, SIGKILL); }, 90);
  ASSERT_EQ(ended.error, "");
  for (const char* name : {"xvfb-run", "Xvfb", "vorlik"})
    EXPECT_NE(std::find(ended.started.begin(), ended.started.end(), name), ended.started.end())
        << name << " was not running when the test was killed";
  std::string left;
  for (const std::string& name : ended.leftOver) left += name + " ";
  EXPECT_EQ(left, "") << "left running after the test was killed";
}

}  // namespace
