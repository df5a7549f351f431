/*
 * Start builds the reaper's arguments and environment, launches it by posix_spawn or, when there
 * is a prepare function, by fork, and then reads a pipe to learn how that went. A ReaperFailure in
 * the pipe means the start failed; end of file without one means the program runs. From then on
 * the object deals only with the reaper's process id: Running and Wait collect its status, which
 * stands for the program's, and Terminate sends it SIGTERM. The free functions at the end tie
 * plain forks to the test and look up programs and processes.
 */
#include "tests/support/GuardedChild.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/ProcessTree.h"
#include "tests/support/Reaper.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace trov_test {

namespace {

std::string Describe(const ReaperFailure& failure, const std::string& program, const std::string& directory) {
  std::string what;
  switch (ReaperStage(failure.stage)) {
    case ReaperStage::Watch: what = "the reaper cannot watch the test"; break;
    case ReaperStage::Fork: what = "the reaper cannot fork"; break;
    case ReaperStage::Input: what = "no empty input"; break;
    case ReaperStage::Output: what = "its input or output cannot be set"; break;
    case ReaperStage::Directory: what = "cannot enter " + directory; break;
    case ReaperStage::Exec: what = "cannot run it"; break;
    case ReaperStage::Reaper: what = "the reaper " + BuildPath(TROV_TEST_REAPER) + " cannot run"; break;
  }
  return "cannot start " + program + ": " + what + ": " + std::strerror(failure.error);
}

void Report(int fd, ReaperStage stage) {
  // Takes errno as the failed call left it, so nothing may run between that call and Report.
  const ReaperFailure failure{int(stage), errno};
  if (write(fd, &failure, sizeof failure) < 0) _exit(127);
}

// A name in set replaces the inherited entry instead of standing beside it: LANG=C in the test and
// LANG=de in set leave only LANG=de. A name in both unset and set keeps the value from set.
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

// The pointers lead into the strings, so the vector must stay alive and unchanged until the exec.
// The null at the end is what exec and posix_spawn stop at.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The reaper started straight from the test: no copy of the test's memory.
pid_t SpawnReaper(const ChildSetup& setup, const char* reaper, char* const* argv, char* const* envp, int report,
                  const sigset_t& blocked) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (setup.input >= 0)
    posix_spawn_file_actions_adddup2(&actions, setup.input, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (setup.output >= 0) posix_spawn_file_actions_adddup2(&actions, setup.output, STDOUT_FILENO);
  if (setup.error >= 0) posix_spawn_file_actions_adddup2(&actions, setup.error, STDERR_FILENO);
  // The same number again: kept open across exec.
  posix_spawn_file_actions_adddup2(&actions, report, report);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored SIGCHLD would survive the exec, and the kernel would then discard the exit statuses
  // the reaper waits for.
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &blocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A process group of its own keeps the reaper out of signals sent to the test's group.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, reaper, &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) return pid;
  // posix_spawn returns its error instead of setting errno; stored here, it lets Start treat both
  // ways of launching alike.
  errno = error;
  return -1;
}

// With test code to run before the program starts: a fork of the test that
// prepares and then becomes the reaper, which passes on what was prepared
// (limits, user, namespaces, a pending alarm, the environment) to the
// program.
pid_t ForkReaper(const ChildSetup& setup, const char* reaper, char* const* argv, char* const* envp, int report) {
  // Text still buffered would otherwise be copied into the child and could be written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  signal(SIGCHLD, SIG_DFL);
  int input = setup.input;
  if (input < 0 && (input = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
    Report(report, ReaperStage::Input);
    _exit(127);
  }
  if (dup2(input, STDIN_FILENO) < 0 || (setup.output >= 0 && dup2(setup.output, STDOUT_FILENO) < 0) ||
      (setup.error >= 0 && dup2(setup.error, STDERR_FILENO) < 0)) {
    Report(report, ReaperStage::Output);
    _exit(127);
  }
  // The environment made for the program becomes this process's own, so
  // that what prepare sets or unsets in it reaches the program too.
  clearenv();
  // putenv keeps the pointer, not a copy; the strings live in the child's copy of the caller's
  // memory until the exec.
  for (char* const* entry = envp; *entry; ++entry) putenv(*entry);
  setup.prepare();
  // The pipe was opened close-on-exec. The flag is cleared only after prepare, so a program that
  // prepare itself runs doesn't inherit the pipe and hold it open.
  fcntl(report, F_SETFD, 0);
  // Passes environ, not envp, as setenv in prepare may have replaced the array.
  execve(reaper, argv, environ);
  Report(report, ReaperStage::Reaper);
  _exit(127);
}

// The test's process id, set only in a child from ForkTiedToTest; at 0 TieToTest does nothing.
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
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error_ = "cannot start " + setup.argv[0] + ": no pipe: " + std::strerror(errno);
    return false;
  }
  const std::string reaper = BuildPath(TROV_TEST_REAPER);
  // The reaper's arguments by position: the test's process id, the grace time in milliseconds (5
  // seconds become "5000"), the pipe's descriptor, the folder, then the program and its own
  // arguments.
  std::vector<std::string> words = {reaper, std::to_string(getpid()),
                                    std::to_string(static_cast<long long>(setup.graceSeconds * 1000)),
                                    std::to_string(report[1]), setup.directory};
  words.insert(words.end(), setup.argv.begin(), setup.argv.end());
  std::vector<std::string> environment = Environment(setup);
  std::vector<char*> argv = Pointers(words), envp = Pointers(environment);
  // Blocked from the start on, so the reaper misses no request to end.
  sigset_t tree, original, blocked;
  TreeSignals(tree);
  pthread_sigmask(SIG_BLOCK, &tree, &original);
  // Reads back the complete mask, the tree signals plus what the thread had blocked before, since
  // the spawn attribute replaces the mask as a whole. A fork inherits it anyway.
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  const pid_t pid = setup.prepare ? ForkReaper(setup, reaper.c_str(), argv.data(), envp.data(), report[1])
                                  : SpawnReaper(setup, reaper.c_str(), argv.data(), envp.data(), report[1], blocked);
  // Saved before the next calls can overwrite it.
  const int startError = errno;
  pthread_sigmask(SIG_SETMASK, &original, nullptr);
  // The test's own writing end must go before the read below, or end of file would never come.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    error_ = Describe({int(ReaperStage::Reaper), startError}, setup.argv[0], setup.directory);
    return false;
  }
  reaper_ = pid;
  running_ = true;
  status_ = -1;
  // Closed with no word when the program has started.
  ReaperFailure failure{};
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
    // Reaps the reaper that failed, so no zombie stays and WaitStatus has its exit status.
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
  // Without a status to collect, because waitpid failed, the result is -1.
  status_ = ended == reaper_ ? status : -1;
  return false;
}

int GuardedChild::Wait() {
  // The child can be reaped only once, so later calls return the stored status.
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
  // Asking Running first avoids signalling a process id that was already reaped and may belong to
  // another process by now.
  if (Running()) kill(reaper_, SIGTERM);
}

int GuardedChild::Stop() {
  Terminate();
  return Wait();
}

pid_t ForkTiedToTest() {
  // Taken before the fork: in the child, getppid could already name another process if the test
  // had ended.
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
  // The death signal covers only a parent that ends after prctl. If the test ended before it, the
  // child has another parent by now and ends itself here.
  if (getppid() != gTiedTo) _exit(127);
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return false;
  const std::string folders = path;
  for (size_t start = 0;;) {
    const size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH entry, as in "/bin::/usr/bin", means the current folder.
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
  // Room for 32768 processes, cut to the number read. The result can't outgrow that list, so it
  // gets the same size first.
  std::vector<ProcessLink> links(32768);
  links.resize(ReadProcessLinks(links.data(), links.size()));
  std::vector<pid_t> tree(links.size());
  tree.resize(ProcessesBelow(ancestor, links.data(), links.size(), tree.data(), tree.size()));
  return tree;
}

std::string ProcessName(pid_t pid) {
  char name[64];
  return ReadProcessName(pid, name, sizeof name) ? name : "";
}

}  // namespace trov_test
