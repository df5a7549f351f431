/*
 * Sets up conditions under which writing output fails or must be refused, and checks how programs
 * and save functions take them: other users, size limits, refused system calls, private mounts,
 * fifos, sockets and broken standard streams. Many of the changes cannot be undone in a process,
 * so they belong in a forked child, such as RunInChild and ReportFromChild provide. Those two
 * bring back a status or a text, where an empty text means that nothing was wrong. The checks at
 * the end run whole tools with a broken stream and compare what they say and how they exit.
 */
#include "tests/support/OutputHazards.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/ToolRun.h"

namespace trov_test {

namespace {

// Uses lstat, so a link is judged as a link and not by its target. A missing path is of no type
// and gives false.
bool ModeIs(const std::string& path, mode_t type) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// Null where the system has no such user, which callers must check. The entry lies in getpwnam's
// own storage and a later lookup may overwrite it.
const passwd* Nobody() { return ::getpwnam("nobody"); }

}  // namespace

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

// Making a device node takes privilege, so this gives false for an ordinary user.
bool MakeNullDevice(const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

// Follows links, unlike IsFifo and IsLink: a link to /dev/null counts as a character device.
bool IsCharDevice(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool IsFifo(const std::string& path) { return ModeIs(path, S_IFIFO); }

bool IsLink(const std::string& path) { return ModeIs(path, S_IFLNK); }

// Gives the body's result through the exit status, so just its low 8 bits arrive: 256 reads as 0.
// A failed fork and a child ended by a signal, its own 60-second alarm included, both give -1.
int RunInChild(const std::function<void()>& prepare, const std::function<int()>& body) {
  const pid_t child = ForkTiedToTest();
  if (child < 0) return -1;
  if (child == 0) {
    ::alarm(60);
    if (prepare) prepare();
    // Tied once more because prepare may have changed the user, and on Linux such a change clears
    // a process's parent-death signal.
    TieToTest();
    ::_exit(body ? body() : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child sends its report through a pipe, and the parent adds how the child ended if that was
// not a plain exit with 0. An empty result therefore means an empty report and a normal end.
std::string ReportFromChild(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe to the child";
  const pid_t child = ForkTiedToTest();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return "no child";
  }
  if (child == 0) {
    ::close(ends[0]);
    ::alarm(60);
    const std::string report = body ? body() : std::string();
    // A pipe may take just part of a long report at a time, so the rest is offered again from
    // where the last write stopped.
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(ends[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string report;
  char chunk[4096];
  // Read to the end before waitpid: a child with more to say than the pipe holds could not exit
  // until somebody reads. The parent's write end is closed above, as the end would not come
  // otherwise.
  for (;;) {
    const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(chunk, size_t(n));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // What the child managed to write is kept in front of the reason. SIGALRM is told apart because
  // it means the 60 seconds ran out.
  if (WIFSIGNALED(status)) {
    return report + (WTERMSIG(status) == SIGALRM ? "hung: stopped by the alarm"
                                                  : "died of signal " + std::to_string(WTERMSIG(status)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return report + "exited with " + std::to_string(status);
  return report;
}

// Opens the parent to 0711, so that nobody can pass through it without being able to list it. When
// not run as root the folder stays with the caller, as GiveToNobody then does nothing.
std::string FolderOfNobody(const std::string& parent, const std::string& name) {
  ::chmod(parent.c_str(), 0711);
  const std::string folder = parent + "/" + name;
  ::mkdir(folder.c_str(), 0755);
  GiveToNobody(folder);
  return folder;
}

// Uses lchown, so a link is given away itself and its target keeps its owner.
void GiveToNobody(const std::string& path) {
  const passwd* nobody = Nobody();
  if (::geteuid() == 0 && nobody) (void)::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
}

// As root, this gives two different obstacles. The folder "own" belongs to nobody, so the mode
// 0444 is what stands in the way; "roots" stays root's with 0755, so nobody can neither add nor
// rename an entry there.
std::vector<PlaceNobodyMayNotReplace> PlacesNobodyMayNotReplace(const std::string& parent) {
  const std::string own = FolderOfNobody(parent, "own");
  const std::string roots = parent + "/roots";
  ::mkdir(roots.c_str(), 0755);
  return {{own, "own", 0444, "Permission denied"},
          {roots, "roots", 0644, "the folder \"roots\" is not writable: Permission denied"}};
}

// The order matters: after setuid the process may no longer change its groups, so these go first.
// If a step fails the child exits with 126 and does not go on as root. A process that is not root
// stays as it is. There is no way back, so call it in a child.
void BecomeNobody() {
  if (::geteuid() != 0) return;
  const passwd* nobody = Nobody();
  if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
    ::_exit(126);
}

void BecomeNobodyIn(const std::string& folder) {
  // Enters the folder while still privileged, as nobody may be unable to walk the path to it;
  // relative names work from there on.
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  BecomeNobody();
}

// With SIGXFSZ ignored, a write past the limit fails with EFBIG and does not kill the process. The
// hard limit is lowered as well, so an unprivileged process cannot raise it again.
void LimitFileSize(unsigned long bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

#if defined(__x86_64__)
namespace {

// A filter on the system calls themselves: the writer meets the refusal
// exactly as the file system would give it. `checks` follow the loading of
// the call's number, for x86_64's calls only; each ends in an answer.
bool FilterSystemCalls(std::initializer_list<sock_filter> checks) {
  // A jump's two numbers say how many instructions to skip when it holds and when it does not. An
  // x86_64 call skips the ALLOW and has its number loaded; a call of another architecture falls
  // into the ALLOW, because its numbers mean other calls.
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  program.insert(program.end(), checks);
  sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  // Without privilege the kernel accepts a filter just from a process that has given up gaining
  // new privileges. A filter cannot be taken off again and passes on to children and over exec.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace
#endif

bool RefuseHardLinks(int error) {
#if defined(__x86_64__)
  // For link the first jump skips two instructions and for linkat the second skips one, so both
  // land on the last, which fails the call with `error`. Other calls fall through to the ALLOW.
  // Adding a check shifts these distances.
  return FilterSystemCalls({
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)),
  });
#else
  (void)error;
  return false;
#endif
}

bool RefuseUnnamedFiles() {
#if defined(__x86_64__) && defined(O_TMPFILE)
  // Only their low half holds flags; O_TMPFILE includes O_DIRECTORY, which
  // any folder's opening has too.
  constexpr unsigned kLowHalf = 0;
  // Takes the O_DIRECTORY bit out, so that opening an ordinary folder does not match the test
  // below.
  constexpr unsigned kUnnamed = unsigned(O_TMPFILE & ~O_DIRECTORY);
  // The flags are the third argument of openat and the second of open. openat skips four
  // instructions to load args[2]; open skips one to load args[1] and then jumps over the other
  // load. Both meet at the flag test, which falls into the refusal if the bit is set and skips it
  // if not. EOPNOTSUPP is what a file system without unnamed files answers.
  return FilterSystemCalls({
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]) + kLowHalf),
      BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]) + kLowHalf),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(EOPNOTSUPP) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  });
#else
  return false;
#endif
}

namespace {

// These three tell RaiseAtTheStep when to act; RaiseAtWriteStep fills them before it installs the
// hook.
int gRaisedSignal = 0;
ESafeWriteStep gRaisedAt = SafeWriteStep_Write;
size_t gRaisedAtByte = 0;

// The byte count matters at the write step alone, and there it must match exactly: with 4096 asked
// for, a call with 4000 or 5000 done raises nothing. At other steps reaching the step is enough.
// True is returned where the signal does not end the process.
bool RaiseAtTheStep(ESafeWriteStep step, size_t done) {
  if (step == gRaisedAt && (step != SafeWriteStep_Write || done == gRaisedAtByte)) ::raise(gRaisedSignal);
  return true;
}

}  // namespace

void RaiseAtWriteStep(int signal, ESafeWriteStep step, size_t byte) {
  gRaisedSignal = signal;
  gRaisedAt = step;
  gRaisedAtByte = byte;
  NOutputFile::StepHook = RaiseAtTheStep;
}

// Making the mounts private, down the whole tree, keeps later mounts from spreading back to the
// system's own namespace. Needs privilege and gives false without it.
bool EnterOwnMounts() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

int BindSocketAt(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address must keep a zero after the path, so a path that fills sun_path is turned
  // down: with its 108 bytes on Linux, 107 is the longest that fits.
  if (path.size() >= sizeof address.sun_path) return -1;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor. Closing it leaves the socket's name in the folder until that
  // is unlinked.
  return fd;
}

// Lays an empty read-only file system over the folder, which hides what it held. The mount is in
// this process's own namespace, so other processes outside it still see the folder as before.
bool MountReadOnly(const std::string& folder) {
  return EnterOwnMounts() && ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID, "mode=0755") == 0;
}

// Replaces /dev by an empty folder in memory, in a mount namespace of its own, then adds the links
// a program expects for its standard streams. Code under test can then replace or remove entries
// without touching the system's.
bool EnterOwnDev() {
  if (!EnterOwnMounts()) return false;
  if (::mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) return false;
  const char* const kLinks[][2] = {{"/dev/stdin", "/proc/self/fd/0"},
                                   {"/dev/stdout", "/proc/self/fd/1"},
                                   {"/dev/stderr", "/proc/self/fd/2"},
                                   {"/dev/fd", "/proc/self/fd"}};
  // Each pair is the link's name and then its target, while symlink takes the target first.
  for (const auto& link : kLinks)
    if (::symlink(link[1], link[0]) != 0) return false;
  MakeNullDevice("/dev/null");
  return true;
}

std::string SaveLeavesWhatIsNoPlainFile(const std::string& path, const char* what,
                                        const std::function<bool(const std::string& path)>& save) {
  // The order is used as an index into `kinds` below, so a new kind needs its entry there in the
  // same place.
  enum Kind { ReadFifo, UnreadFifo, NullLink, Socket };
  struct Case {
    Kind kind;
    const char* name;
    const char* shown;  // as the refusal names it
  };
  const Case kCases[] = {{ReadFifo, "a fifo a reader holds open", "a fifo"},
                         {UnreadFifo, "a fifo without a reader", "a fifo"},
                         {NullLink, "a link to /dev/null", "a character device"},
                         {Socket, "a socket", "a socket"}};
  std::string wrong;
  for (const Case& c : kCases) {
    ::unlink(path.c_str());
    int reader = -1, socket = -1;
    bool made = false;
    if (c.kind == ReadFifo || c.kind == UnreadFifo) {
      made = MakeFifo(path);
      // Without O_NONBLOCK, opening a fifo for reading would wait for a writer that does not come.
      if (made && c.kind == ReadFifo) made = (reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0;
    } else if (c.kind == NullLink) {
      made = ::symlink("/dev/null", path.c_str()) == 0;
    } else {
      made = (socket = BindSocketAt(path)) >= 0;
    }
    if (!made) {
      wrong += std::string(c.name) + ": could not be made\n";
    } else {
      // Saves in a child because opening a fifo without a reader may block: the alarm then ends
      // the child and the report says it hung, while the test goes on.
      const std::string report = ReportFromChild([&]() -> std::string {
        std::string heard;
        // Collects what is logged while `echo` lives. `heard` is declared first, so it outlasts
        // the echo that writes to it.
        const NLogEcho echo([](const char* text, void* lines) { *static_cast<std::string*>(lines) += text; },
                            &heard);
        if (save(path)) return "saved";
        const std::string line = std::string(what) + " " + path + ": refused (it is " + c.shown + ", not a plain file)";
        // The refusal alone is not enough: its log line must name the path and the kind. If it
        // does not, the report shows what was logged instead.
        return heard.find(line) == std::string::npos ? "logged \"" + heard + "\"" : "";
      });
      if (!report.empty()) wrong += std::string(c.name) + ": " + report + "\n";
      char byte;
      // The reader is non-blocking, so this returns at once, and a result above 0 means the save
      // wrote into the fifo.
      if (reader >= 0 && ::read(reader, &byte, 1) > 0) wrong += std::string(c.name) + ": the reader was given bytes\n";
      struct stat now {};
      const mode_t kinds[] = {S_IFIFO, S_IFIFO, S_IFLNK, S_IFSOCK};
      // lstat looks at the link itself, so a link replaced by a plain file is noticed.
      if (::lstat(path.c_str(), &now) != 0 || (now.st_mode & S_IFMT) != kinds[c.kind])
        wrong += std::string(c.name) + ": not left in place\n";
      // The folder is the path up to its last slash: for "/a/b/out" it is "/a/b". The path given
      // must therefore contain one.
      if (!WriteLeftovers(path.substr(0, path.find_last_of('/'))).empty())
        wrong += std::string(c.name) + ": a temporary file left\n";
    }
    if (reader >= 0) ::close(reader);
    if (socket >= 0) ::close(socket);
    ::unlink(path.c_str());
  }
  return wrong;
}

// Makes two links that stay for the object's life: "Here", which leads back to the folder itself,
// and one to the file, which may dangle until SetUp writes it. If either cannot be made, the list
// of cases stays empty.
OneFileNamedTwice::OneFileNamedTwice(const std::string& folder, const std::string& fileName,
                                     const std::string& linkName, const std::string& hardName)
    : file(folder + "/" + fileName), link(folder + "/" + linkName), hard(folder + "/" + hardName) {
  const std::string here = folder + "/Here";
  if (::symlink(".", here.c_str()) != 0 || ::symlink(fileName.c_str(), link.c_str()) != 0) return;
  const std::string respelt = folder + "/./" + fileName;
  cases_ = {
      {"one name spelt two ways", respelt, file, true},
      {"one name, nothing there yet", file, respelt, false},
      {"through a link to the folder", here + "/" + fileName, file, true},
      {"through a link to the file", file, link, true},
      {"through a link to where the file will be", file, link, false},
      {"a hard link", hard, file, true},
  };
}

// Starts each case afresh by removing the file and its hard name. For a case that needs a standing
// file it writes `previous` and then makes the hard link, which cannot exist without a file; the
// others are left with nothing there.
bool OneFileNamedTwice::SetUp(const Case& c, const std::string& previous) const {
  std::remove(file.c_str());
  std::remove(hard.c_str());
  if (!c.standing) return true;
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(previous.data(), 1, previous.size(), out) == previous.size();
  // fclose comes first in the condition, so the stream is closed even after a short write, and a
  // failure while flushing counts too.
  return std::fclose(out) == 0 && written && ::link(file.c_str(), hard.c_str()) == 0;
}

const std::vector<HeldStandardError>& HeldStandardErrors() {
  // After the name come whether the error goes through a second hard name, whether it goes through
  // a link, and the mode it is opened with. Being static, the list can be handed out by reference.
  static const std::vector<HeldStandardError> kWays = {{"2>>", false, false, O_WRONLY | O_APPEND},
                                                       {"2> at its start", false, false, O_WRONLY},
                                                       {"2<>", false, false, O_RDWR},
                                                       {"2>> a second hard name", true, false, O_WRONLY | O_APPEND},
                                                       {"2>> a link", false, true, O_WRONLY | O_APPEND}};
  return kWays;
}

// True for the first of the ways listed above alone: appending to the file by its own name.
bool HeldStandardError::Plain() const { return !hard && !link && mode == (O_WRONLY | O_APPEND); }

const std::vector<StreamFailure>& StreamFailures() {
  static const std::vector<StreamFailure> failures = {
      {"full",
       [](int stream) {
         // /dev/full opens normally and refuses each write with ENOSPC. If the open fails, dup2 is
         // given -1 and fails too, so the child exits with 126 and does not run with a working
         // stream.
         if (::dup2(::open("/dev/full", O_WRONLY), stream) != stream) ::_exit(126);
       },
       "No space left on device", "No space left on device"},
      {"closed",
       [](int stream) {
         ::close(stream);
         OpenStandardDescriptors();
       },
       "it is closed", "it is the program's standard output, which is closed"},
      {"open only for reading",
       [](int stream) {
         // The descriptor is valid, but a write to it fails with EBADF.
         if (::dup2(::open("/dev/null", O_RDONLY), stream) != stream) ::_exit(126);
       },
       "it is open only for reading", "it is the program's standard output, open only for reading"},
      {"its reader gone",
       [](int stream) {
         // Once both ends are closed here, the stream is the one writer left on a pipe without a
         // reader. A write raises SIGPIPE, or fails with EPIPE where that is ignored.
         int ends[2];
         if (::pipe(ends) != 0 || ::dup2(ends[1], stream) != stream) ::_exit(126);
         ::close(ends[0]);
         ::close(ends[1]);
       },
       "its reader has left", "its reader has left"},
  };
  return failures;
}

// Runs the tool for each failure with --help and with an unknown option. Help that cannot be
// printed must give status 1 and its reason on standard error; a refused option keeps status 2
// even when its message cannot be printed. A signal of 0 shows that a vanished reader did not kill
// the tool.
void ExpectUsageSaidWhereStandardStreamsFail(const std::string& tool, const StreamRun& run) {
  for (const StreamFailure& failure : StreamFailures()) {
    SCOPED_TRACE(failure.what);
    const ToolRun help = run({"--help"}, [&] { failure.prepare(1); });
    EXPECT_EQ(help.signal, 0);
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err, tool + ": cannot write the usage to standard output: " + failure.itself + "\n");
    const ToolRun refused = run({"--bogus"}, [&] { failure.prepare(2); });
    EXPECT_EQ(refused.signal, 0);
    EXPECT_EQ(refused.status, 2);
    // Standard error the very stream standard output is (2>&1): where
    // help fails to be said, so does its reason.
    const auto both = [&] {
      // Standard output is broken first and then copied onto standard error, so both are the same
      // failing stream. In the other order standard error would keep the working one.
      failure.prepare(1);
      if (::dup2(1, 2) != 2) ::_exit(126);
    };
    const ToolRun helpOnBoth = run({"--help"}, both);
    EXPECT_EQ(helpOnBoth.signal, 0) << "--help 2>&1";
    EXPECT_EQ(helpOnBoth.status, 1) << "--help 2>&1";
    const ToolRun refusedOnBoth = run({"--bogus"}, both);
    EXPECT_EQ(refusedOnBoth.signal, 0) << "--bogus 2>&1";
    EXPECT_EQ(refusedOnBoth.status, 2) << "--bogus 2>&1";
  }
}

// Plays ten frames with standard output broken and expects a normal exit. Standard error still
// works, and the notice that the echo stopped is looked for there.
void ExpectProgramGoesOnWhereStandardOutputFails(const std::string& program) {
  for (const StreamFailure& failure : StreamFailures()) {
    SCOPED_TRACE(failure.what);
    // Its per-user folder a fresh one, as this points XDG_DATA_HOME there.
    const TempUserFolder folder;
    // The leak check would trip over what the GL driver keeps at exit.
    const ToolRun played = RunTool(program, {},
                                   {"SDL_AUDIODRIVER=dummy", "TROV_HEADLESS=1", "TROV_QUIT_AFTER_FRAMES=10",
                                    "ASAN_OPTIONS=detect_leaks=0"},
                                   [&] { failure.prepare(1); });
    EXPECT_EQ(played.signal, 0);
    EXPECT_EQ(played.status, 0) << played.err;
    const std::string line =
        std::string("Log echo on standard output: stopped (") + failure.itself + "); the log goes on in its file\n";
    const size_t at = played.err.find(line);
    EXPECT_NE(at, std::string::npos) << played.err;
    if (at != std::string::npos) {
      // Searches on from just after the first match, so the notice must appear once and not again
      // for each further log line.
      EXPECT_EQ(played.err.find(line, at + 1), std::string::npos) << played.err;
    }
  }
}

// Sorted because readdir gives names in no set order, so that tests can compare whole lists. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// Picks out the names that replacing writes use for their temporary files, in the order readdir
// gives them. An empty list also comes from a folder that cannot be opened.
std::vector<std::string> WriteLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing))
    if (IsReplacingWriteTemporary(entry->d_name)) names.push_back(entry->d_name);
  ::closedir(listing);
  return names;
}

}  // namespace trov_test
