#include "tests/support/GuardedChild.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace trov_test {

namespace {

// The reaper is a fork of a test process that may have other threads, so
// from the fork on nothing allocates: system calls and the buffers below.

struct ProcessLink {
  pid_t pid;
  pid_t parent;
};
constexpr size_t kMostProcesses = 32768;
ProcessLink gLinks[kMostProcesses];
pid_t gTree[kMostProcesses];

// The signals that end the tree; SIGCHLD besides says a child ended.
void EndingSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
}

// 0 when the text is not a process id.
pid_t ParsePid(const char* text) {
  long value = 0;
  if (!*text) return 0;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9' || value > 100000000) return 0;
    value = value * 10 + (*text - '0');
  }
  return pid_t(value);
}

// "/proc/<pid>/<leaf>".
void ProcPath(char* out, size_t size, pid_t pid, const char* leaf) {
  char digits[16];
  int count = 0;
  for (unsigned value = unsigned(pid);; value /= 10) {
    digits[count++] = char('0' + value % 10);
    if (value < 10) break;
  }
  size_t at = 0;
  auto put = [&](char c) {
    if (at + 1 < size) out[at++] = c;
  };
  for (const char* p = "/proc/"; *p; ++p) put(*p);
  while (count) put(digits[--count]);
  put('/');
  for (const char* p = leaf; *p; ++p) put(*p);
  out[at] = 0;
}

// A small file's bytes, NUL-ended; how many, or -1.
ssize_t ReadSmall(const char* path, char* out, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t total = 0;
  while (total + 1 < size) {
    const ssize_t n = read(fd, out + total, size - 1 - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += size_t(n);
  }
  close(fd);
  out[total] = 0;
  return ssize_t(total);
}

// Each process's parent from /proc/<pid>/stat ("pid (name) state ppid ...":
// the name may hold spaces and parentheses, so the last ')' ends it). How
// many were read, at most `most`.
size_t ReadProcessLinks(ProcessLink* links, size_t most) {
  const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  size_t count = 0;
  alignas(8) char entries[8192];
  for (;;) {
    const ssize_t n = getdents64(dir, entries, sizeof entries);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const pid_t pid = ParsePid(entry->d_name);
      if (pid <= 0 || count == most) continue;
      char path[48], line[512];
      ProcPath(path, sizeof path, pid, "stat");
      if (ReadSmall(path, line, sizeof line) <= 0) continue;
      const char* nameEnd = std::strrchr(line, ')');
      if (!nameEnd || nameEnd[1] != ' ' || !nameEnd[2] || nameEnd[3] != ' ') continue;
      links[count++] = {pid, pid_t(std::strtol(nameEnd + 4, nullptr, 10))};
    }
  }
  close(dir);
  return count;
}

// The processes below root among the links, into tree; how many.
size_t Below(pid_t root, const ProcessLink* links, size_t count, pid_t* tree, size_t most) {
  size_t found = 0;
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < count && found < most; ++i) {
      const ProcessLink& link = links[i];
      if (link.pid == root) continue;
      bool known = false, parentKnown = link.parent == root;
      for (size_t j = 0; j < found && !known; ++j) {
        known = tree[j] == link.pid;
        parentKnown = parentKnown || tree[j] == link.parent;
      }
      if (!known && parentKnown) {
        tree[found++] = link.pid;
        grew = true;
      }
    }
  }
  return found;
}

// Signals every process below this one, or only those that started none.
void SignalTree(int signal, bool leavesOnly) {
  const size_t count = ReadProcessLinks(gLinks, kMostProcesses);
  const size_t found = Below(getpid(), gLinks, count, gTree, kMostProcesses);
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

// Why a start failed, sent to the test over a pipe that closes when the
// program starts.
enum class Stage : int { Watch = 1, Fork, Input, Output, Directory, Exec };
struct Failure {
  int stage;
  int error;
};

void Report(int fd, Stage stage) {
  const Failure failure{int(stage), errno};
  if (write(fd, &failure, sizeof failure) < 0) return;
}

std::string Describe(const Failure& failure, const std::string& program, const std::string& directory) {
  std::string what;
  switch (Stage(failure.stage)) {
    case Stage::Watch: what = "the reaper cannot watch the test"; break;
    case Stage::Fork: what = "the reaper cannot fork"; break;
    case Stage::Input: what = "no empty input"; break;
    case Stage::Output: what = "its input or output cannot be set"; break;
    case Stage::Directory: what = "cannot enter " + directory; break;
    case Stage::Exec: what = "cannot run it"; break;
  }
  return "cannot start " + program + ": " + what + ": " + std::strerror(failure.error);
}

// Everything the reaper and the program need, made before the fork.
struct Launch {
  char* const* argv;
  char* const* envp;
  const char* directory;
  int input, output, error;
  const std::function<void()>* prepare;
  long long graceMilliseconds;
  int report;
  sigset_t original;
  pid_t test;
};

[[noreturn]] void RunProgram(const Launch& launch, pid_t reaper) {
  sigprocmask(SIG_SETMASK, &launch.original, nullptr);
  // Gone with the reaper, should it be killed outright.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != reaper) _exit(127);
  int input = launch.input;
  if (input < 0 && (input = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
    Report(launch.report, Stage::Input);
    _exit(127);
  }
  if (dup2(input, STDIN_FILENO) < 0 || (launch.output >= 0 && dup2(launch.output, STDOUT_FILENO) < 0) ||
      (launch.error >= 0 && dup2(launch.error, STDERR_FILENO) < 0)) {
    Report(launch.report, Stage::Output);
    _exit(127);
  }
  if (*launch.directory && chdir(launch.directory) != 0) {
    Report(launch.report, Stage::Directory);
    _exit(127);
  }
  if (*launch.prepare) (*launch.prepare)();
  execvpe(launch.argv[0], launch.argv, launch.envp);
  Report(launch.report, Stage::Exec);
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

void CloseAllBut(int a, int b) {
  const int low = std::min(a, b), high = std::max(a, b);
  if (low > 3) close_range(3, unsigned(low - 1), 0);
  if (high > low + 1) close_range(unsigned(low + 1), unsigned(high - 1), 0);
  close_range(unsigned(high + 1), ~0U, 0);
}

[[noreturn]] void Reap(const Launch& launch) {
  // Out of the test's process group: a signal sent to that group reaches the
  // reaper only as its parent's end, and the tree is then ended in order.
  setpgid(0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Ended children must stay to be waited for, whatever the test set.
  signal(SIGCHLD, SIG_DFL);
  sigset_t ending;
  EndingSignals(ending);
  const int signals = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
  // The test process itself is watched, whichever of its threads started
  // this: a parent-death signal would come when that thread ends.
  const int parent = int(syscall(SYS_pidfd_open, launch.test, 0));
  if (signals < 0 || parent < 0 || getppid() != launch.test) {
    Report(launch.report, Stage::Watch);
    _exit(127);
  }
  const pid_t self = getpid();
  const pid_t program = fork();
  if (program == 0) RunProgram(launch, self);
  if (program < 0) {
    Report(launch.report, Stage::Fork);
    _exit(127);
  }
  // Nothing of the test's stays open here: a reader of a pipe the program
  // writes waits for the program, not for this process.
  CloseAllBut(signals, parent);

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
    // What the program left running goes with it. SIGTERM goes to the
    // processes that started none: a script or wrapper above them (xvfb-run)
    // sees them end and cleans up after itself before it ends too.
    if (phase == Running && (programEnded || stopAsked || parentGone)) {
      phase = Ending;
      SignalTree(SIGTERM, true);
      deadline = NowMilliseconds() + launch.graceMilliseconds;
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

std::vector<std::string> Environment(const ChildSetup& setup) {
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = nameOf(entry);
    bool dropped = false;
    for (const std::string& u : setup.unset) dropped = dropped || u == name;
    for (const std::string& s : setup.set) dropped = dropped || nameOf(s) == name;
    if (!dropped) out.push_back(entry);
  }
  out.insert(out.end(), setup.set.begin(), setup.set.end());
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

pid_t gTiedTo = 0;

}  // namespace

GuardedChild::~GuardedChild() { Stop(); }

bool GuardedChild::Start(const ChildSetup& setup) {
  error_.clear();
  if (Running()) {
    error_ = "a program is already running";
    return false;
  }
  if (setup.argv.empty()) {
    error_ = "no program to start";
    return false;
  }
  std::vector<std::string> words = setup.argv, environment = Environment(setup);
  std::vector<char*> argv = Pointers(words), envp = Pointers(environment);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error_ = "cannot start " + setup.argv[0] + ": no pipe: " + std::strerror(errno);
    return false;
  }
  Launch launch{argv.data(), envp.data(), setup.directory.c_str(), setup.input, setup.output, setup.error,
                &setup.prepare, static_cast<long long>(setup.graceSeconds * 1000), report[1], {}, getpid()};
  // Blocked from the fork on, so the reaper misses no request to end.
  sigset_t ending;
  EndingSignals(ending);
  pthread_sigmask(SIG_BLOCK, &ending, &launch.original);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    Reap(launch);
  }
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &launch.original, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    error_ = "cannot start " + setup.argv[0] + ": fork failed: " + std::strerror(forkError);
    return false;
  }
  reaper_ = pid;
  running_ = true;
  status_ = -1;
  // Closed with no word when the program has started.
  Failure failure{};
  size_t got = 0;
  while (got < sizeof failure) {
    const ssize_t n = read(report[0], reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(report[0]);
  if (got == sizeof failure) {
    error_ = Describe(failure, setup.argv[0], setup.directory);
    Wait();
    return false;
  }
  return true;
}

bool GuardedChild::Running() {
  if (!running_) return false;
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(reaper_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (ended == 0) return true;
  running_ = false;
  status_ = ended == reaper_ ? status : -1;
  return false;
}

int GuardedChild::Wait() {
  if (!running_) return status_;
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(reaper_, &status, 0)) < 0 && errno == EINTR) {
  }
  running_ = false;
  status_ = ended == reaper_ ? status : -1;
  return status_;
}

void GuardedChild::Terminate() {
  if (Running()) kill(reaper_, SIGTERM);
}

int GuardedChild::Stop() {
  Terminate();
  return Wait();
}

pid_t ForkTiedToTest() {
  const pid_t test = getpid();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    gTiedTo = test;
    TieToTest();
  }
  return child;
}

void TieToTest() {
  if (gTiedTo <= 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != gTiedTo) _exit(127);
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return false;
  const std::string folders = path;
  for (size_t start = 0;;) {
    const size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::vector<pid_t> Descendants(pid_t ancestor) {
  std::vector<ProcessLink> links(kMostProcesses);
  links.resize(ReadProcessLinks(links.data(), links.size()));
  std::vector<pid_t> tree(links.size());
  tree.resize(Below(ancestor, links.data(), links.size(), tree.data(), tree.size()));
  return tree;
}

std::string ProcessName(pid_t pid) {
  char path[48], name[64];
  ProcPath(path, sizeof path, pid, "comm");
  if (ReadSmall(path, name, sizeof name) <= 0) return "";
  std::string text = name;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace trov_test
