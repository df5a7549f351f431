// Preloaded into a program a test starts (LD_PRELOAD): right after the
// chosen call gives a file a name, the program says so on standard error
// and waits there, so that the test can signal it at that very instant and
// then let it go on. Every other call passes straight through. Chosen by
// the environment:
//   TROV_TEST_STOP_CALL  link (link, linkat), rename (rename, renameat,
//                        renameat2) or create (open, openat with O_CREAT and
//                        O_EXCL)
//   TROV_TEST_STOP_NAME  what the new name ends with ("" for any)
//   TROV_TEST_STOP_NTH   which such call that succeeds, from 1 (1 if unset)
//   TROV_TEST_STOP_GO    a fifo the test writes a byte into to let it go on
// The line said is "trov-test-stopped <process id>\n". The fifo is opened
// before it, for reading and writing, so the test's write never waits and
// the program goes on only once a signal the test sent before the byte
// has come.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>

namespace {

enum Call { Link, Rename, Create };

int gMatched = 0;

bool Chosen(Call call, const char* newName) {
  static const char* const kCalls[] = {"link", "rename", "create"};
  const char* chosen = getenv("TROV_TEST_STOP_CALL");
  if (!chosen || strcmp(chosen, kCalls[call]) != 0 || !newName) return false;
  const char* end = getenv("TROV_TEST_STOP_NAME");
  const size_t length = strlen(newName), endLength = end ? strlen(end) : 0;
  if (endLength > length || strcmp(newName + length - endLength, end ? end : "") != 0) return false;
  const char* nth = getenv("TROV_TEST_STOP_NTH");
  return ++gMatched == (nth && *nth ? atoi(nth) : 1);
}

// After a call that succeeded: stops there when it is the chosen one.
int After(int result, Call call, const char* newName) {
  if (result < 0 || !Chosen(call, newName)) return result;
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

int Opened(int fd, int flags, const char* path) { return Creates(flags) ? After(fd, Create, path) : fd; }

}  // namespace

extern "C" {

int link(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("link");
  return After(next(from, to), Link, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return After(next(fromFolder, from, toFolder, to, flags), Link, to);
}

int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  return After(next(from, to), Rename, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return After(next(fromFolder, from, toFolder, to), Rename, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return After(next(fromFolder, from, toFolder, to, flags), Rename, to);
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
  return Opened(next(folder, path, flags, mode), flags, path);
}

int openat64(int folder, const char* path, int flags, ...) {
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = TakesMode(flags) ? mode_t(va_arg(rest, int)) : 0;
  va_end(rest);
  return Opened(next(folder, path, flags, mode), flags, path);
}

}  // extern "C"
