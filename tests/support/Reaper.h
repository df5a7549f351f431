#pragma once
// What the guard (tests/support/GuardedChild.h) and its reaper program
// (tests/support/ReaperMain.cpp) say to each other.
//
// The reaper is started as
//   trov_test_reaper TEST-PID GRACE-MS REPORT-FD DIRECTORY PROGRAM [ARGUMENT...]
// with the program's environment and standard input, output and error, the
// signals that end a tree blocked, in a process group of its own. It runs
// the program in DIRECTORY (none when empty) and exits as the program did
// once the whole tree has ended. A program that cannot start is reported as
// one ReaperFailure on REPORT-FD, which otherwise closes with no word when
// the program has started.

#include <signal.h>

namespace trov_test {

enum class ReaperStage : int { Watch = 1, Fork, Input, Output, Directory, Exec, Reaper };

struct ReaperFailure {
  int stage;
  int error;  // errno
};

// SIGTERM, SIGINT and SIGHUP ask the tree to end; SIGCHLD says a child ended.
inline void TreeSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
}

}  // namespace trov_test
