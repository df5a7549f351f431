// The guard's reaper: runs one program a test starts and ends the program's
// whole tree with the test. It takes in every orphan of the tree (a child
// subreaper) and watches the test process through a pidfd, not the thread
// that started it. The tree ends when the program ends (what it leaves
// running goes with it), when asked (SIGTERM), or when the test process
// ends in any way: SIGTERM to the processes that started none, so a script
// or wrapper above them (xvfb-run) sees them end and cleans up after itself,
// then SIGKILL to whatever is left after the grace time. The protocol is in
// tests/support/Reaper.h.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "tests/support/ProcessTree.h"
#include "tests/support/Reaper.h"

namespace {

using trov_test::ReaperStage;

constexpr size_t kMostProcesses = 32768;
trov_test::ProcessLink gLinks[kMostProcesses];
pid_t gTree[kMostProcesses];

// Signals every process below this one, or only those that started none.
void SignalTree(int signal, bool leavesOnly) {
  const size_t count = trov_test::ReadProcessLinks(gLinks, kMostProcesses);
  const size_t found = trov_test::ProcessesBelow(getpid(), gLinks, count, gTree, kMostProcesses);
  for (size_t i = 0; i < found; ++i) {
    bool leaf = true;
    for (size_t j = 0; j < count && leaf && leavesOnly; ++j) leaf = gLinks[j].parent != gTree[i];
    if (leaf) kill(gTree[i], signal);
  }
}

long long NowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

[[noreturn]] void Fail(int report, ReaperStage stage) {
  const trov_test::ReaperFailure failure{int(stage), errno};
  if (write(report, &failure, sizeof failure) < 0) _exit(127);
  _exit(127);
}

// Ends as the program ended, so the test reads the program's status.
[[noreturn]] void ExitAs(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), signal);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

[[noreturn]] void RunProgram(char** argv, int report, pid_t reaper, unsigned alarmLeft) {
  sigset_t tree;
  trov_test::TreeSignals(tree);
  sigprocmask(SIG_UNBLOCK, &tree, nullptr);
  // Gone with the reaper, should it be killed outright.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != reaper) _exit(127);
  // An alarm the test set for the program came to the reaper.
  if (alarmLeft) alarm(alarmLeft);
  execvp(argv[0], argv);
  Fail(report, ReaperStage::Exec);
}

// Nothing of the test's stays open here: a reader of a pipe the program
// writes waits for the program, not for this process.
void LetGoOfTheTestsFiles(int keepA, int keepB) {
  const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; ++fd) {
    if (quiet >= 0)
      dup2(quiet, fd);
    else
      close(fd);
  }
  const int low = std::min(keepA, keepB), high = std::max(keepA, keepB);
  if (low > 3) close_range(3, unsigned(low - 1), 0);
  if (high > low + 1) close_range(unsigned(low + 1), unsigned(high - 1), 0);
  close_range(unsigned(high + 1), ~0U, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 127;
  const pid_t test = pid_t(std::atol(argv[1]));
  const long long graceMilliseconds = std::atoll(argv[2]);
  const int report = std::atoi(argv[3]);
  const char* directory = argv[4];
  fcntl(report, F_SETFD, FD_CLOEXEC);
  const unsigned alarmLeft = alarm(0);

  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Ended children must stay to be waited for, whatever the test set.
  signal(SIGCHLD, SIG_DFL);
  sigset_t treeSignals;
  trov_test::TreeSignals(treeSignals);
  sigprocmask(SIG_BLOCK, &treeSignals, nullptr);
  const int signals = signalfd(-1, &treeSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  // The test process itself, whichever of its threads started this: a
  // parent-death signal would come when that thread ends.
  const int parent = int(syscall(SYS_pidfd_open, test, 0));
  if (signals < 0 || parent < 0 || getppid() != test) Fail(report, ReaperStage::Watch);
  if (*directory && chdir(directory) != 0) Fail(report, ReaperStage::Directory);
  const pid_t self = getpid();
  const pid_t program = fork();
  if (program == 0) RunProgram(argv + 5, report, self, alarmLeft);
  if (program < 0) Fail(report, ReaperStage::Fork);
  LetGoOfTheTestsFiles(signals, parent);

  enum { Running, Ending, Killing } phase = Running;
  bool programEnded = false, stopAsked = false, parentGone = false;
  int programStatus = 0;
  long long deadline = 0;
  for (;;) {
    for (;;) {
      int status = 0;
      const pid_t ended = waitpid(-1, &status, WNOHANG);
      if (ended > 0) {
        if (ended == program) {
          programEnded = true;
          programStatus = status;
        }
        continue;
      }
      if (ended < 0 && errno == EINTR) continue;
      if (ended < 0 && errno == ECHILD) ExitAs(programStatus);
      break;
    }
    if (phase == Running && (programEnded || stopAsked || parentGone)) {
      phase = Ending;
      SignalTree(SIGTERM, true);
      deadline = NowMilliseconds() + graceMilliseconds;
    }
    if (phase == Ending && NowMilliseconds() >= deadline) phase = Killing;
    // Again each round: a killed process's orphans come here next.
    if (phase == Killing) SignalTree(SIGKILL, false);
    int timeout = -1;
    if (phase == Ending) timeout = int(std::max(0LL, deadline - NowMilliseconds()) + 1);
    if (phase == Killing) timeout = 50;
    pollfd watched[2] = {{signals, POLLIN, 0}, {parentGone ? -1 : parent, POLLIN, 0}};
    if (poll(watched, 2, timeout) > 0 && watched[1].revents) parentGone = true;
    signalfd_siginfo info;
    while (read(signals, &info, sizeof info) == ssize_t(sizeof info))
      if (info.ssi_signo != SIGCHLD) stopAsked = true;
  }
}
