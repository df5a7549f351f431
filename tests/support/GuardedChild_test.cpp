// The guard every test starts its programs under: the program's status comes
// through, what it leaves running ends with it, a stop ends the tree with
// SIGTERM and then SIGKILL, and nothing a test started, its grandchildren
// and an X server included, outlives the test however the test ends.
#include "tests/support/GuardedChild.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/EndedTest.h"
#include "tests/support/TempUserFolder.h"

namespace {

using trov_test::ChildSetup;
using trov_test::GuardedChild;

// Runs the script through sh -c, so $$ inside it is the shell GuardedChild starts. Callers add
// descriptors, folder or environment to the setup returned.
ChildSetup Shell(const std::string& script) {
  ChildSetup setup;
  setup.argv = {"/bin/sh", "-c", script};
  return setup;
}

// What came through the pipe until `times` of `until`, or to its end.
std::string ReadUntil(int fd, const std::string& until = "", int times = 1) {
  // Counts matches that do not overlap. The loop below never calls it with an empty `until`, which
  // would be found at the same place without end.
  auto count = [&](const std::string& text) {
    int found = 0;
    for (size_t at = text.find(until); at != std::string::npos; at = text.find(until, at + until.size())) ++found;
    return found;
  };
  std::string text;
  char chunk[256];
  // The whole text is counted again after each read, so a marker split between two reads is still
  // found.
  while (until.empty() || count(text) < times) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // The pipe's end or a failed read returns what came so far, so a caller may get text without
    // its marker and has to check.
    if (n <= 0) break;
    text.append(chunk, size_t(n));
  }
  return text;
}

// Signal 0 sends nothing and just asks whether the process exists. A zombie still exists, so this
// holds once the process has ended and has been reaped too; a refusal with EPERM does not count as
// gone.
bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Turns a raw wait status into words a failed check can show: on Linux 768 becomes "exit 3", and 9
// becomes "signal 9".
std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

TEST(GuardedChild, GivesTheProgramsStatus) {
  struct Case {
    const char* script;
    const char* status;
  };
  const Case kCases[] = {
      {"exit 0", "exit 0"},
      {"exit 3", "exit 3"},
      {"kill -TERM $$", "signal 15"},
      {"kill -KILL $$", "signal 9"},
      {"kill -SEGV $$", "signal 11"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    GuardedChild child;
    ASSERT_TRUE(child.Start(Shell(c.script))) << child.Error();
    EXPECT_EQ(StatusText(child.Wait()), c.status);
    // Asked again after Wait, since collecting the status must not lose it.
    EXPECT_EQ(StatusText(child.WaitStatus()), c.status);
    EXPECT_FALSE(child.Running());
  }
}

// A failed start is told in three ways: Start returns false, Error names the program and the
// reason, and the status reads as 127, which shells also give for a command not found.
TEST(GuardedChild, SaysWhyAProgramCannotStart) {
  struct Case {
    const char* what;
    ChildSetup setup;
    const char* said;
  };
  ChildSetup missing;
  missing.argv = {"/nonexistent/tool"};
  ChildSetup notOnPath;
  notOnPath.argv = {"trov-no-such-tool"};
  ChildSetup nowhere = Shell("exit 0");
  nowhere.directory = "/nonexistent/folder";
  const Case kCases[] = {
      {"a missing program", missing, "cannot start /nonexistent/tool: cannot run it: No such file or directory"},
      {"a name not on PATH", notOnPath, "cannot start trov-no-such-tool: cannot run it: No such file or directory"},
      {"a missing folder", nowhere, "cannot start /bin/sh: cannot enter /nonexistent/folder: No such file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    GuardedChild child;
    EXPECT_FALSE(child.Start(c.setup));
    // A search and not a comparison, so an entry may hold just the beginning of the reason, as the
    // missing folder's does.
    EXPECT_NE(child.Error().find(c.said), std::string::npos) << child.Error();
    EXPECT_EQ(StatusText(child.WaitStatus()), "exit 127");
  }
}

TEST(GuardedChild, RunsWithTheEnvironmentFolderAndDescriptorsGiven) {
  trov_test::TempUserFolder folder;
  // Set in the test's own environment, which the child starts from: one variable is to pass
  // through, one to be dropped and one to be replaced.
  setenv("TROV_GUARD_KEPT", "kept", 1);
  setenv("TROV_GUARD_DROPPED", "dropped", 1);
  setenv("TROV_GUARD_REPLACED", "old", 1);
  int input[2], output[2];
  // Close-on-exec keeps these very descriptors out of the program. A stray copy of a write end
  // there would keep its pipe from ever reaching an end.
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  ChildSetup setup = Shell(
      "pwd; echo \"$TROV_GUARD_KEPT ${TROV_GUARD_DROPPED-unset} $TROV_GUARD_REPLACED $TROV_GUARD_ADDED\"; "
      "read line; echo \"$line\"; echo err >&2");
  setup.directory = folder.root();
  setup.unset = {"TROV_GUARD_DROPPED"};
  setup.set = {"TROV_GUARD_REPLACED=new", "TROV_GUARD_ADDED=added"};
  setup.input = input[0];
  setup.output = output[1];
  // Error shares the output's pipe, so "err" arrives in the same text, after the echoed line.
  setup.error = output[1];
  GuardedChild child;
  ASSERT_TRUE(child.Start(setup)) << child.Error();
  // The test's copies go before it reads: while it held output[1] itself, ReadUntil would wait for
  // an end that cannot come.
  close(input[0]);
  close(output[1]);
  ASSERT_EQ(write(input[1], "typed\n", 6), 6);
  close(input[1]);
  // The pipe's end comes with the program's: the reaper keeps none of it open.
  const std::string text = ReadUntil(output[0]);
  close(output[0]);
  EXPECT_EQ(StatusText(child.Wait()), "exit 0");
  char real[4096];
  // The folder's name may lead through links, while pwd is expected to print the resolved path.
  ASSERT_NE(realpath(folder.root().c_str(), real), nullptr);
  EXPECT_EQ(text, std::string(real) + "\nkept unset new added\ntyped\nerr\n");
  // These were set in the test process itself, and later tests would inherit them.
  for (const char* name : {"TROV_GUARD_KEPT", "TROV_GUARD_DROPPED", "TROV_GUARD_REPLACED"}) unsetenv(name);
}

// The script prints its descriptor limit, three variables and the id of a sleep, then waits. That
// shows which changes made by prepare reach the program, and its alarm then ends the shell while
// the sleep still runs.
TEST(GuardedChild, PassesWhatTestCodePreparedOnToTheProgram) {
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  ChildSetup setup = Shell(
      "ulimit -n; echo \"${TROV_GUARD_PREPARED-unset} ${TROV_GUARD_SET-unset} ${TROV_GUARD_KEPT-unset}\"; "
      "sleep 1000 & echo $!; wait");
  setup.output = output[1];
  setup.set = {"TROV_GUARD_SET=set", "TROV_GUARD_KEPT=kept"};
  setup.prepare = [] {
    const rlimit few{32, 32};
    setrlimit(RLIMIT_NOFILE, &few);
    // A pending alarm survives exec but is not inherited over fork, so it strikes the shell and
    // not the sleep the shell starts.
    alarm(1);
    // The environment too: a program run with a PATH of the test's own
    // must not find what the test's PATH holds.
    setenv("TROV_GUARD_PREPARED", "prepared", 1);
    // This variable is also in setup.set. The script prints "unset" for it, so prepare must run
    // after the set list is applied.
    unsetenv("TROV_GUARD_SET");
  };
  GuardedChild child;
  ASSERT_TRUE(child.Start(setup)) << child.Error();
  close(output[1]);
  // Three lines are enough: the limit, the variables and the sleep's id. The sleep holds the pipe
  // open too, so its end is not waited for.
  const std::string text = ReadUntil(output[0], "\n", 3);
  // The alarm ends the program, not the reaper: what the program started
  // is ended after it.
  EXPECT_EQ(StatusText(child.Wait()), "signal 14");
  close(output[0]);
  const std::string said = "32\nprepared unset kept\n";
  ASSERT_EQ(text.substr(0, said.size()), said);
  EXPECT_EQ(std::getenv("TROV_GUARD_PREPARED"), nullptr) << "prepare ran in the test's own process";
  // The id starts right after the 23 characters of `said`; the check of that prefix above makes
  // the offset valid.
  const pid_t left = pid_t(std::atoi(text.c_str() + said.size()));
  ASSERT_GT(left, 0) << text;
  EXPECT_TRUE(Gone(left)) << trov_test::ProcessName(left);
}

TEST(GuardedChild, EndsWhatTheProgramLeavesRunning) {
  struct Case {
    const char* what;
    const char* script;  // prints the id of what it leaves
  };
  // A background child of a script leads no process group, so setsid can start the session without
  // forking, and $! is the id of the sleep itself.
  const Case kCases[] = {
      {"a child in the background", "sleep 1000 & echo $!"},
      {"a child in a session of its own", "setsid sleep 1000 & echo $!"},
      {"an orphan of a subshell", "(sleep 1000 & echo $!)"},
      {"a child that ignores SIGTERM", "(trap '' TERM; exec sleep 1000) & echo $!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    ChildSetup setup = Shell(c.script);
    setup.output = output[1];
    // The child that ignores SIGTERM has to be waited out before it is killed, so a short grace
    // keeps the test short.
    setup.graceSeconds = 0.5;
    GuardedChild child;
    ASSERT_TRUE(child.Start(setup)) << child.Error();
    close(output[1]);
    // Reads the id's line and no further, because the process left behind inherited the write end.
    const std::string text = ReadUntil(output[0], "\n");
    EXPECT_EQ(StatusText(child.Wait()), "exit 0");
    close(output[0]);
    const pid_t left = pid_t(std::atoi(text.c_str()));
    ASSERT_GT(left, 0) << text;
    // Checked right after Wait, which therefore must not return before the leftovers are ended and
    // reaped.
    EXPECT_TRUE(Gone(left)) << trov_test::ProcessName(left);
  }
}

TEST(GuardedChild, StopEndsTheTreeFromItsLeavesThenKillsWhatIsLeft) {
  struct Case {
    const char* what;
    const char* script;
    const char* status;
    const char* said;
  };
  // In the second script the sleep is the leaf: once it alone is ended, the outer shell prints
  // "done" and exits with 4. Signalled along with it, the shell would die of signal 15 instead. In
  // the third the sleep inherits the ignored SIGTERM, so SIGKILL is what ends the tree.
  const Case kCases[] = {
      {"a program that cleans up", "trap 'echo bye; exit 3' TERM; echo ready; read line", "exit 3", "ready\nbye\n"},
      {"a script that goes on after its child", "sh -c 'echo ready; exec sleep 1000'; echo done; exit 4", "exit 4",
       "ready\ndone\n"},
      {"a tree that ignores SIGTERM", "trap '' TERM; echo ready; sleep 1000", "signal 9", "ready\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // An input that never ends, for "read".
    int input[2], output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    ChildSetup setup = Shell(c.script);
    setup.input = input[0];
    setup.output = output[1];
    setup.graceSeconds = 0.5;
    GuardedChild child;
    ASSERT_TRUE(child.Start(setup)) << child.Error();
    close(input[0]);
    close(output[1]);
    // The scripts with a trap set it before they print "ready", so Stop cannot arrive ahead of the
    // trap.
    std::string text = ReadUntil(output[0], "ready\n");
    EXPECT_TRUE(child.Running());
    EXPECT_EQ(StatusText(child.Stop()), c.status);
    // Reads to the pipe's end, which comes once no process of the tree holds it, and so catches
    // what was printed during the stop.
    text += ReadUntil(output[0]);
    close(input[1]);
    close(output[0]);
    EXPECT_EQ(text, c.said);
  }
}

TEST(GuardedChild, StopLetsXvfbRunRemoveItsFolder) {
  if (!trov_test::OnPath("xvfb-run") || !trov_test::OnPath("Xvfb")) GTEST_SKIP() << "needs xvfb-run";
  trov_test::TempUserFolder folder;
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  ChildSetup setup;
  setup.argv = {"xvfb-run", "-a", "-s", "-screen 0 64x64x24 -nolisten tcp", "sh", "-c", "echo ready; exec sleep 1000"};
  // Where it makes its X authority folder.
  setup.set = {"TMPDIR=" + folder.root()};
  setup.output = output[1];
  GuardedChild child;
  ASSERT_TRUE(child.Start(setup)) << child.Error();
  close(output[1]);
  EXPECT_EQ(ReadUntil(output[0], "ready\n"), "ready\n");
  // Shows that the folder was really made here; without this the last check would also pass if
  // TMPDIR had been ignored.
  EXPECT_FALSE(std::filesystem::is_empty(folder.root()));
  // xvfb-run is a script that removes its folder as it exits, so it must get the time to do so;
  // SIGKILL at once would leave the folder behind.
  child.Stop();
  close(output[0]);
  EXPECT_TRUE(std::filesystem::is_empty(folder.root()));
}

// ---- The test process ended from outside ----

// A tree a stand-in test starts; it prints "ready" once it runs.
struct Tree {
  const char* what;
  // Empty when `forked` is set, as no program is started then.
  std::vector<std::string> argv;
  // What must have run below the test (a child may not have become the
  // program it starts by the time the tree says it is ready).
  std::vector<std::string> names;
  bool forked = false;    // test code in a forked child instead
  bool prepared = false;  // test code run before the program starts
};

// The stand-in test: starts the tree, tells the check it is ready and waits
// for a word: 'a' crashes, 'x' exits at once, 'r' returns as a test body
// does, ending what it started on its way out. It may be killed instead.
[[noreturn]] void StandIn(const Tree& tree, int ready, int go) {
  char word = 0;
  {
    int output[2];
    // Each early exit leaves `ready` without its byte, so the check reads the pipe's end and
    // reports that the tree did not start.
    if (pipe2(output, O_CLOEXEC) != 0) _exit(1);
    // Declared in the inner block so that its destructor runs on the way out for 'r'. The _exit at
    // the end runs no destructors, and neither do abort and _exit for the other words.
    GuardedChild child;
    pid_t forked = -1;
    if (tree.forked) {
      forked = trov_test::ForkTiedToTest();
      if (forked == 0) {
        if (write(output[1], "ready\n", 6) != 6) _exit(1);
        pause();
        _exit(0);
      }
    } else {
      ChildSetup setup;
      setup.argv = tree.argv;
      setup.output = output[1];
      setup.graceSeconds = 1;
      // Does nothing, but makes the setup one that has test code to run before the program.
      if (tree.prepared) setup.prepare = [] {};
      if (!child.Start(setup)) _exit(1);
    }
    close(output[1]);
    if (ReadUntil(output[0], "ready\n").find("ready\n") == std::string::npos) _exit(1);
    if (write(ready, "r", 1) != 1) _exit(1);
    if (read(go, &word, 1) != 1) word = 'r';
    if (word == 'a') abort();
    if (word == 'x') _exit(0);
    // The forked child does not belong to `child`, so it is ended and reaped by hand.
    if (forked > 0) {
      kill(forked, SIGKILL);
      waitpid(forked, nullptr, 0);
    }
  }
  _exit(0);
}

// How a stand-in test ends: a signal from outside, or the word it waits for.
struct Ending {
  const char* what;
  // 0 where the word ends the test; `word` is 0 where the signal does.
  int signal;
  char word;
};

trov_test::EndedTest EndStandIn(const Tree& tree, const Ending& ending) {
  int go = -1;
  return trov_test::EndTestAndWatch(
      [&](std::string& error) -> pid_t {
        int ready[2], words[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(words, O_CLOEXEC) != 0) return -1;
        const pid_t test = trov_test::ForkTiedToTest();
        if (test == 0) {
          close(ready[0]);
          close(words[1]);
          StandIn(tree, ready[1], words[0]);
        }
        close(ready[1]);
        close(words[0]);
        go = words[1];
        char c = 0;
        if (test < 0 || read(ready[0], &c, 1) != 1) {
          error = "the stand-in test did not start its tree";
          return -1;
        }
        return test;
      },
      [&](pid_t test) {
        if (ending.signal) kill(test, ending.signal);
        if (ending.word && write(go, &ending.word, 1) != 1) kill(test, SIGKILL);
      },
      30);
}

// Checks that the named programs did run before it looks for leftovers, since a tree that never
// started leaves nothing either. A failed ASSERT leaves just this function, so the caller goes on
// to its next tree.
void ExpectNothingLeft(const Tree& tree, const trov_test::EndedTest& ended) {
  ASSERT_EQ(ended.error, "");
  for (const std::string& name : tree.names)
    EXPECT_NE(std::find(ended.started.begin(), ended.started.end(), name), ended.started.end())
        << name << " did not run";
  std::string left;
  for (const std::string& name : ended.leftOver) left += name + " ";
  EXPECT_EQ(left, "") << "left running after the test ended";
}

TEST(KilledTest, LeavesNoProcessOfAnyTreeItStarted) {
  std::vector<Tree> trees = {
      {"a program and its child", {"/bin/sh", "-c", "sleep 1000 & echo ready; wait"}, {"sh"}},
      {"a grandchild in a session of its own",
       {"/bin/sh", "-c", "setsid sleep 1000 & echo ready; wait"},
       {"sh"}},
      {"an orphan of a subshell", {"/bin/sh", "-c", "(sleep 1000 &); echo ready; sleep 1000"}, {"sh"}},
      {"a tree that ignores SIGTERM", {"/bin/sh", "-c", "trap '' TERM; echo ready; sleep 1000"}, {"sh"}},
      {"a forked child running test code", {}, {}, true},
      {"a program test code prepared", {"/bin/sh", "-c", "sleep 1000 & echo ready; wait"}, {"sh"}, false, true},
  };
  // Added where both tools are found and otherwise left out without a skip, so the other trees are
  // still checked.
  if (trov_test::OnPath("xvfb-run") && trov_test::OnPath("Xvfb")) {
    trees.push_back({"xvfb-run and its X server",
                     {"xvfb-run", "-a", "-s", "-screen 0 64x64x24 -nolisten tcp", "sh", "-c",
                      "echo ready; sleep 1000"},
                     {"xvfb-run", "Xvfb"}});
  }
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.what);
    ExpectNothingLeft(tree, EndStandIn(tree, {"killed", SIGKILL, 0}));
  }
}

TEST(KilledTest, LeavesNoProcessHoweverItEnds) {
  // One tree for all the endings, so a failure points to the way the test ended.
  const Tree tree{"a program and its child", {"/bin/sh", "-c", "sleep 1000 & echo ready; wait"}, {"sh"}};
  const Ending kEndings[] = {
      {"killed with SIGKILL", SIGKILL, 0},
      {"killed with SIGTERM, as a time-out may", SIGTERM, 0},
      {"crashed", 0, 'a'},
      {"exited without running its destructors", 0, 'x'},
      {"returned as a test body does", 0, 'r'},
  };
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.what);
    ExpectNothingLeft(tree, EndStandIn(tree, ending));
  }
}

}  // namespace
