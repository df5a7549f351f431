#pragma once
// Every program a test starts runs under a reaper (the small program
// tests/support/ReaperMain.cpp) between the test and the program, which
// takes in each orphan of the program's tree (a child subreaper) and
// watches the test process itself, not the thread that started it. When
// the program ends, when the test asks, or when the test process ends in any
// way (killed with SIGKILL, timed out, crashed), the reaper ends the whole
// tree, an X server or a script's grandchildren included: SIGTERM to the
// processes that started none (the scripts above them then end by
// themselves, cleaning up), SIGKILL to all that is left after a grace time,
// each reaped. So nothing a test starts outlives it.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace trov_test {

struct ChildSetup {
  // The program and its arguments; a name without '/' is looked up on PATH.
  // The reaper starts it, so a path through /proc/self would name the reaper.
  std::vector<std::string> argv;
  // Where it starts; empty for the test's own folder.
  std::string directory;
  // Its environment: the test's without the names in unset, then with the
  // "NAME=value" entries of set.
  std::vector<std::string> unset;
  std::vector<std::string> set;
  // Its standard input, output and error: a descriptor of the test's, or -1
  // for an empty input and the test's own output and error.
  int input = -1, output = -1, error = -1;
  // Called in the program's process just before it starts (to drop rights
  // or set a limit); the environment is made by then, from the fields above,
  // and what it sets or unsets there (setenv, unsetenv) reaches the program.
  std::function<void()> prepare;
  // How long the tree has to end after SIGTERM before SIGKILL.
  double graceSeconds = 5;
};

class GuardedChild {
 public:
  GuardedChild() = default;
  // Ends the tree, as Stop does, when it still runs.
  ~GuardedChild();
  GuardedChild(const GuardedChild&) = delete;
  GuardedChild& operator=(const GuardedChild&) = delete;

  // Starts the program; false, with the reason in Error(), when it could not
  // start (the status is then an exit status of 127).
  bool Start(const ChildSetup& setup);
  const std::string& Error() const { return error_; }

  // Whether the program or anything it started still runs. What the program
  // leaves running when it ends is ended with it.
  bool Running();
  // Waits until the tree has ended: the program's wait status, as waitpid
  // gives it (a program killed by a signal shows that signal).
  int Wait();
  // Asks the tree to end as above, without waiting.
  void Terminate();
  // Ends the tree and waits: the program's wait status.
  int Stop();
  // The wait status once the tree has ended; -1 before.
  int WaitStatus() const { return status_; }

 private:
  pid_t reaper_ = -1;
  bool running_ = false;
  int status_ = -1;
  std::string error_;
};

// fork() for a child that runs test code and then _exits: the child is
// killed when the test process ends (a parent-death signal). That signal
// also comes when the forking thread ends, so the thread that forks waits
// for the child.
pid_t ForkTiedToTest();
// In such a child after it changed its user or group, which clears the
// parent-death signal: sets it again.
void TieToTest();

// Whether an executable of that name is on PATH.
bool OnPath(const std::string& name);

// Every process below ancestor, by the parent links in /proc.
std::vector<pid_t> Descendants(pid_t ancestor);
// A process's name (its /proc comm); empty when it is gone.
std::string ProcessName(pid_t pid);

}  // namespace trov_test
