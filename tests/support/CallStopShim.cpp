// Preloaded into a program a test starts (LD_PRELOAD): right after the
// chosen call gives a file a name (or takes one away, or sets a signal
// back to its default), the calling thread says so on standard error and
// waits there, so that the test can signal the program at that very
// instant and then let it go on; its other threads run on. Every other call
// passes straight through. Chosen by the environment:
//   TROV_TEST_STOP_CALL  link (link, linkat), rename (rename, renameat,
//                        renameat2), create (open, openat with O_CREAT and
//                        O_EXCL; mkstemp, mkostemp), folder (mkdir, mkdirat,
//                        mkdtemp), unlink (unlink, unlinkat) or default
//                        (sigaction setting SIG_DFL; the "name" is the
//                        signal's, as "INT")
//   TROV_TEST_STOP_NAME  what the name ends with ("" for any)
//   TROV_TEST_STOP_IN    what the name's whole path holds ("" for any): the
//                        folder a descriptor stands for, then the name
//   TROV_TEST_STOP_NTH   which such call that succeeds, from 1 (1 if unset)
//   TROV_TEST_STOP_GO    a fifo the test writes a byte into to let it go on
//   TROV_TEST_STOP_PROGRAM  the program stopped: no other one the shim is
//                        loaded into (the guard's reaper above it) stops
// The line said is "trov-test-stopped <process id>\n". The fifo is opened
// before it, for reading and writing, so the test's write never waits and
// the program goes on only once a signal the test sent before the byte
// has come.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

enum Call { Link, Rename, Create, Folder, Unlink, Default };

int gMatched = 0;

// Whether the name, in the folder a descriptor stands for, lies on a path
// that holds `in`.
bool InPath(int folder, const char* name, const char* in) {
  if (!in || !*in || strstr(name, in)) return true;
  if (name[0] == '/') return false;
  char path[4096] = ".";
  if (folder != AT_FDCWD) {
    char entry[64];
    snprintf(entry, sizeof entry, "/proc/self/fd/%d", folder);
    const ssize_t length = readlink(entry, path, sizeof path - 1);
    path[length > 0 ? length : 0] = 0;
  } else if (!getcwd(path, sizeof path)) {
    return false;
  }
  const size_t used = strlen(path);
  snprintf(path + used, sizeof path - used, "/%s", name);
  return strstr(path, in) != nullptr;
}

// Whether this process runs the program the test stops.
bool TheProgram() {
  const char* program = getenv("TROV_TEST_STOP_PROGRAM");
  char wanted[4096], running[4096];
  if (!program || !realpath(program, wanted)) return false;
  const ssize_t length = readlink("/proc/self/exe", running, sizeof running - 1);
  if (length <= 0) return false;
  running[length] = 0;
  return strcmp(wanted, running) == 0;
}

bool Chosen(Call call, int folder, const char* newName) {
  static const char* const kCalls[] = {"link", "rename", "create", "folder", "unlink", "default"};
  const char* chosen = getenv("TROV_TEST_STOP_CALL");
  if (!chosen || strcmp(chosen, kCalls[call]) != 0 || !newName || !TheProgram()) return false;
  const char* end = getenv("TROV_TEST_STOP_NAME");
  const size_t length = strlen(newName), endLength = end ? strlen(end) : 0;
  if (endLength > length || strcmp(newName + length - endLength, end ? end : "") != 0) return false;
  if (!InPath(folder, newName, getenv("TROV_TEST_STOP_IN"))) return false;
  const char* nth = getenv("TROV_TEST_STOP_NTH");
  return ++gMatched == (nth && *nth ? atoi(nth) : 1);
}

// After a call that succeeded: stops there when it is the chosen one.
int After(int result, Call call, const char* newName, int folder = AT_FDCWD) {
  if (result < 0 || !Chosen(call, folder, newName)) return result;
  const int saved = errno;
  const char* goPath = getenv("TROV_TEST_STOP_GO");
  const int go = goPath ? open(goPath, O_RDWR | O_CLOEXEC) : -1;
  char line[64];
  const int length = snprintf(line, sizeof line, "trov-test-stopped %ld\n", long(getpid()));
  if (length > 0) (void)!write(2, line, size_t(length));
  char byte = 0;
  while (go >= 0 && read(go, &byte, 1) < 0 && errno == EINTR) {
  }
  if (go >= 0) close(go);
  errno = saved;
  return result;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Creates(int flags) { return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL); }

// open and its kin are given a mode only where they may make a file.
bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

int Opened(int fd, int flags, const char* path, int folder = AT_FDCWD) {
  return Creates(flags) ? After(fd, Create, path, folder) : fd;
}

}  // namespace

extern "C" {

int link(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("link");
  return After(next(from, to), Link, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return After(next(fromFolder, from, toFolder, to, flags), Link, to, toFolder);
}

int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  return After(next(from, to), Rename, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return After(next(fromFolder, from, toFolder, to), Rename, to, toFolder);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return After(next(fromFolder, from, toFolder, to, flags), Rename, to, toFolder);
}

int open(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? mode_t(va_arg(rest, int)) : 0;
  va_end(rest);
  return Opened(next(path, flags, mode), flags, path);
}

int open64(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? mode_t(va_arg(rest, int)) : 0;
  va_end(rest);
  return Opened(next(path, flags, mode), flags, path);
}

int openat(int folder, const char* path, int flags, ...) {
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? mode_t(va_arg(rest, int)) : 0;
  va_end(rest);
  return Opened(next(folder, path, flags, mode), flags, path, folder);
}

int openat64(int folder, const char* path, int flags, ...) {
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? mode_t(va_arg(rest, int)) : 0;
  va_end(rest);
  return Opened(next(folder, path, flags, mode), flags, path, folder);
}

int mkstemp(char* pattern) {
  static const auto next = Next<int (*)(char*)>("mkstemp");
  return After(next(pattern), Create, pattern);
}

int mkostemp(char* pattern, int flags) {
  static const auto next = Next<int (*)(char*, int)>("mkostemp");
  return After(next(pattern, flags), Create, pattern);
}

int mkdir(const char* path, mode_t mode) {
  static const auto next = Next<int (*)(const char*, mode_t)>("mkdir");
  return After(next(path, mode), Folder, path);
}

int mkdirat(int folder, const char* path, mode_t mode) {
  static const auto next = Next<int (*)(int, const char*, mode_t)>("mkdirat");
  return After(next(folder, path, mode), Folder, path, folder);
}

char* mkdtemp(char* pattern) {
  static const auto next = Next<char* (*)(char*)>("mkdtemp");
  char* made = next(pattern);
  After(made ? 0 : -1, Folder, pattern);
  return made;
}

int unlink(const char* path) {
  static const auto next = Next<int (*)(const char*)>("unlink");
  return After(next(path), Unlink, path);
}

int unlinkat(int folder, const char* path, int flags) {
  static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  return After(next(folder, path, flags), Unlink, path, folder);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
  static const auto next = Next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  const int result = next(signal, action, previous);
  if (!action || (action->sa_flags & SA_SIGINFO) || action->sa_handler != SIG_DFL) return result;
  return After(result, Default, sigabbrev_np(signal));
}

}  // extern "C"
