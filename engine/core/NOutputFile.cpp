#include "engine/core/NOutputFile.h"

#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

bool NoPath(const char* path) { return !path || !path[0]; }

// Writes everything, going on after short writes and interrupted calls.
bool WriteAll(int fd, const uint8_t* data, size_t size, SafeWriteHook hook, size_t doneBefore = 0) {
  size_t done = 0;
  while (done < size) {
    size_t piece = size - done;
    if (hook) {
      if (!hook(SafeWriteStep_Write, doneBefore + done)) {
        errno = 0;  // an injected fault, not an I/O error
        return false;
      }
      piece = 1;
    }
    const ssize_t wrote = ::write(fd, data + done, piece);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      // A standard stream left without blocking by whoever holds it too.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready = {fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return false;
    }
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// The folder part of a path and the name after it: "a/b" gives "a" and "b",
// "b" gives "." and "b", "/b" gives "/" and "b".
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  folder = FolderOfPath(path);
  const size_t slash = path.find_last_of('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in a folder as a message shows it: the folder's path, then the name.
std::string PathIn(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A folder to work in by name: open for reading so that it can be synced,
// else (a folder this user may only pass through) as a bare handle.
int OpenFolder(const char* folder) {
  int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// The rename is only durable once the folder holding it is synced; a folder
// that cannot be synced leaves a complete file all the same.
void SyncFolder(int folder) {
  if (folder >= 0) ::fsync(folder);
}

void SyncFolderOf(const char* path) {
  const int fd = ::open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

constexpr char kTemporaryPrefix[] = ".trov-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kTemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz234567";
constexpr size_t kTemporaryRandom = 12;

// A fresh name: 60 random bits, so names cannot be foreseen and never collide
// in practice; an attempt that meets a taken name simply draws again.
std::string RandomTemporaryName(const char* suffix = kTemporarySuffix) {
  uint8_t random[kTemporaryRandom];
  size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  if (got < sizeof random) {
    // No kernel randomness: the clock, the process and a counter still give
    // a name no other writer is using; O_EXCL does the rest.
    static std::atomic<uint64_t> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^ (uint64_t(::getpid()) << 16) ^
                   (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    for (uint8_t& byte : random) {
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
      byte = uint8_t(mix >> 56);
    }
  }
  std::string name = kTemporaryPrefix;
  for (uint8_t byte : random) name += kTemporaryLetters[byte & 31];
  return name + suffix;
}

// A previous file kept aside, linked or renamed, is named apart from the
// temporary files: a crash or a failed put-back can leave it as the only
// copy, so the clearing of leftovers must never take it.
constexpr char kKeptSuffix[] = ".kept";

// A new file of our own in folder: made by this call (O_EXCL), so no link,
// fifo, device or file planted at the name is ever opened. Its descriptor
// and name, or -1.
int CreateTemporary(int folder, std::string& name) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const char* chosen = NOutputFile::TemporaryNameHook ? NOutputFile::TemporaryNameHook(attempt) : nullptr;
    name = chosen ? chosen : RandomTemporaryName();
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) name.clear();
      return fd;
    }
  }
  name.clear();
  errno = EEXIST;
  return -1;
}

// Where an output bound for a device is staged: TMPDIR, as for any
// program's temporary files, else /tmp.
std::string StagingFolder() {
  const char* chosen = std::getenv("TMPDIR");
  return chosen && chosen[0] ? chosen : "/tmp";
}

// A file without a name for an output that is staged before it goes into a
// device: nothing is left behind whatever happens.
int CreateUnnamed(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = folder + "/" + kTemporaryPrefix + "XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

bool HoldsObject(int fd, const struct stat& object) {
  struct stat held {};
  return ::fstat(fd, &held) == 0 && SameFileObject(held, object);
}

bool OpenForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// The program's standard output or error when `into` is the very object it
// holds, open for writing: 1 or 2; else -1.
int StandardStreamHolding(const struct stat& into) {
  for (int stream : {1, 2})
    if (OpenForWriting(stream) && HoldsObject(stream, into)) return stream;
  return -1;
}

bool IsProcFolder(int folder) {
  struct statfs kind {};
  return ::fstatfs(folder, &kind) == 0 && kind.f_type == PROC_SUPER_MAGIC;
}

// What a chain of links from name in folder meets in /proc: a link standing
// there is a process's descriptor (or its folder, root or program), whatever
// its text says, and is followed by the kernel, not by its text.
struct ProcLinks {
  bool through = false;
  int named = -1;  // the last descriptor number among them, if any
};

ProcLinks LinksThroughProc(int folder, const std::string& name) {
  ProcLinks found;
  int at = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  std::string step = name;
  for (int hop = 0; hop < 40 && at >= 0; ++hop) {
    // A name in /proc reached by a link counts even when nothing stands
    // there: a descriptor closed meanwhile.
    if (IsProcFolder(at)) {
      found.through = true;
      if (!step.empty() && step.size() < 10 && step.find_first_not_of("0123456789") == std::string::npos)
        found.named = std::atoi(step.c_str());
    }
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(at, step.c_str(), text, sizeof text - 1);
    if (length <= 0) break;  // not a link: the chain ends here
    text[length] = 0;
    std::string nextFolder;
    SplitPath(text, nextFolder, step);
    const int next = ::openat(text[0] == '/' ? AT_FDCWD : at, nextFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
  }
  if (at >= 0) ::close(at);
  return found;
}

// The program's own descriptor that holds object: the one a link named when
// it does, else the lowest; -1 for none. `besides` is the caller's own look
// at the object.
int OwnDescriptorHolding(const struct stat& object, int named, int besides) {
  if (named >= 0 && named != besides && HoldsObject(named, object)) return named;
  int found = -1;
  DIR* listing = ::opendir("/proc/self/fd");
  if (!listing) {
    for (int fd = 0; fd < 1024 && found < 0; ++fd)
      if (fd != besides && HoldsObject(fd, object)) found = fd;
    return found;
  }
  const int own = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end || fd == own || fd == besides || fd > INT_MAX) continue;
    if ((found < 0 || fd < found) && HoldsObject(int(fd), object)) found = int(fd);
  }
  ::closedir(listing);
  return found;
}

// While bytes go into a pipe, fifo or socket whose reader may have left,
// SIGPIPE is held on this thread: the write fails with EPIPE instead of
// ending the program, and the signal it raised is taken, never delivered.
class HeldBrokenPipe {
 public:
  HeldBrokenPipe() {
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    sigset_t pending;
    wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  ~HeldBrokenPipe() {
    sigset_t pending;
    if (!wasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now = {0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  HeldBrokenPipe(const HeldBrokenPipe&) = delete;
  HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;

 private:
  sigset_t pipe, previous;
  bool wasPending = false;
};

// Closes a descriptor when it leaves the scope.
struct ScopedDescriptor {
  int fd = -1;
  ~ScopedDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

const char* (*NOutputFile::TemporaryNameHook)(int attempt) = nullptr;

NOutputFile::~NOutputFile() { Abandon(); }

bool NOutputFile::Fail(const std::string& step, int error, const char* about, bool stepInReason) {
  Note(step, error, about, stepInReason);
  Abandon();
  return false;
}

bool NOutputFile::Note(const std::string& step, int error, const char* about, bool stepInReason) {
  const std::string cause = about ? about : error ? std::strerror(error) : "injected fault";
  std::string line;
  if (stepInReason) {
    reason = step + " failed (" + cause + ")";
    line = reason;
  } else {
    reason = cause;
    line = step + (temporary.empty() ? "" : " " + temporary) + " failed (" + reason + ")";
  }
  if (!failureToCaller) NLog("%s %s: %s; left as it was", what.c_str(), PrintablePath(path).c_str(), line.c_str());
  return false;
}

// A link into the program's descriptors is never replaced: the reason it is
// not written either.
bool NOutputFile::RefuseDescriptor(int descriptor) {
  if (descriptor == 0) return Refuse(EINVAL, "it is the program's standard input");
  const bool stream = (descriptor == 1 || descriptor == 2) && OpenForWriting(descriptor);
  if (stream)
    return Refuse(EINVAL, descriptor == 1 ? "it is the program's standard output, not a plain file"
                                          : "it is the program's standard error, not a plain file");
  const std::string about =
      "it is the program's descriptor " + std::to_string(descriptor) + ", not its standard output or error";
  return Refuse(EINVAL, about.c_str());
}

bool NOutputFile::Refuse(int error, const char* about) {
  reason = about ? about : std::strerror(error);
  if (!failureToCaller)
    NLog("%s %s: refused (%s); left as it was", what.c_str(), PrintablePath(path).c_str(), reason.c_str());
  Abandon();
  return false;
}

bool NOutputFile::Open(const char* newPath, const char* newWhat) {
  Abandon();
  what = newWhat ? newWhat : "File";
  path = newPath ? newPath : "";
  reason.clear();
  if (NoPath(newPath)) {
    reason = "no path given";
    if (!failureToCaller) NLog("%s: no path given to write", what.c_str());
    return false;
  }
  std::string folderName, baseName;
  SplitPath(newPath, folderName, baseName);
  folder = OpenFolder(folderName.c_str());
  if (folder < 0) return Fail("opening the folder", errno);
  return Prepare(baseName.c_str());
}

bool NOutputFile::OpenAt(int inFolder, const char* newName, const char* shownPath, const char* newWhat) {
  Abandon();
  what = newWhat ? newWhat : "File";
  path = shownPath ? shownPath : newName ? newName : "";
  reason.clear();
  if (NoPath(newName) || std::strchr(newName, '/')) {
    reason = "no name given";
    if (!failureToCaller) NLog("%s: no name given to write in its folder", what.c_str());
    return false;
  }
  folder = ::fcntl(inFolder, F_DUPFD_CLOEXEC, 0);
  if (folder < 0) return Fail("opening the folder", errno);
  return Prepare(newName);
}

bool NOutputFile::Prepare(const char* baseName) {
  name = baseName;
  written = 0;
  keepsOwner = false;
  standardStream = -1;
  if (name.empty() || name == "." || name == "..") return Refuse(EISDIR, "it is a folder");
  // The name itself, never followed; for a link, then, what it ends at. Each
  // is judged by its own descriptor, so whatever is swapped in between is
  // judged as what it is, and nothing is written through a link to a file.
  ScopedDescriptor at;
  at.fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (at.fd < 0) {
    if (errno != ENOENT) return Fail("looking at the target", errno);
    // /dev/fd/9 with nothing open there: no file is ever made in /proc.
    if (IsProcFolder(folder)) return Refuse(EBADF, "it leads into a descriptor that is not open");
    return PrepareReplacing();
  }
  struct stat st {};
  if (::fstat(at.fd, &st) != 0) return Fail("looking at the target", errno);
  const bool viaLink = S_ISLNK(st.st_mode);
  int descriptor = -1;  // the program's own that a link leads into
  if (viaLink) {
    const ProcLinks proc = LinksThroughProc(folder, name);
    ::close(at.fd);
    at.fd = ::openat(folder, name.c_str(), O_PATH | O_CLOEXEC);
    if (at.fd < 0) {
      if (proc.through) return Refuse(EBADF, "it leads into a descriptor that is not open");
      // A link that leads nowhere this user can reach is replaced like any other.
      return PrepareReplacing();
    }
    if (::fstat(at.fd, &st) != 0) return Fail("looking at the target", errno);
    if (proc.through) descriptor = OwnDescriptorHolding(st, proc.named, at.fd);
  }

  // A link into the program's descriptors (/dev/stdin, /dev/fd/N) means the
  // descriptor, not a name to replace: written only as standard output or
  // error. The program's own input is never written into.
  const bool plainOnly = targets == OutputTargets_PlainFiles;
  int standard = -1;
  if (descriptor >= 0) {
    if (plainOnly || (descriptor != 1 && descriptor != 2) || !OpenForWriting(descriptor))
      return RefuseDescriptor(descriptor);
    standard = descriptor;
  } else if (!plainOnly) {
    standard = StandardStreamHolding(st);
  }
  if (standard >= 0) {
    // Shares the stream's position and its appending: written where the
    // stream stands, never reopened or truncated.
    const int into = ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
    if (into < 0) return Fail("opening", errno);
    standardStream = standard;
    return PrepareStraight(into);
  }
  if (S_ISREG(st.st_mode)) {
    if (viaLink) return PrepareReplacing();
    // A file this user may not write stays as it is, as it would for fopen.
    if (::faccessat(AT_FDCWD, DescriptorProcEntry(at.fd).c_str(), W_OK, AT_EACCESS) != 0) {
      if (errno != ENOENT) return Refuse(errno);
      // No /proc: the name, which at worst refuses a file swapped in.
      if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return Refuse(errno);
    }
    keepsOwner = true;
    previousMode = uint32_t(st.st_mode & 0777);
    previousOwner = uint32_t(st.st_uid);
    previousGroup = uint32_t(st.st_gid);
    return PrepareReplacing();
  }
  if (S_ISDIR(st.st_mode)) return viaLink ? PrepareReplacing() : Refuse(EISDIR, "it is a folder");
  if (plainOnly) {
    const std::string about = std::string("it is ") + FileKindName(st.st_mode) + ", not a plain file";
    return Refuse(EINVAL, about.c_str());
  }
  if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode))
    return Refuse(EINVAL, "it is neither a file nor a device");
  // The object judged, opened for writing through its own descriptor.
  // Without blocking, so that a fifo with no reader fails at once instead of
  // hanging; nothing is created or truncated by the open.
  const int into = ::open(DescriptorProcEntry(at.fd).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (into < 0) {
    const int error = errno;
    return Fail("opening", error, error == ENXIO && S_ISFIFO(st.st_mode) ? "it is a fifo with no reader" : nullptr);
  }
  const int flags = ::fcntl(into, F_GETFL);
  if (flags >= 0) ::fcntl(into, F_SETFL, flags & ~O_NONBLOCK);
  return PrepareStraight(into);
}

bool NOutputFile::PrepareStraight(int into) {
  target = Target::Straight;
  straight = into;
  const std::string staging = StagingFolder();
  body = CreateUnnamed(staging);
  if (body < 0) return Fail("making a file to stage the output in " + PrintablePath(staging), errno, nullptr, true);
  return true;
}

bool NOutputFile::PrepareReplacing() {
  target = Target::Replace;
  body = CreateTemporary(folder, temporary);
  if (body < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) {
      const std::string folderName = FolderOfPath(path);
      const std::string about =
          "the folder \"" + PrintablePath(folderName) + "\" is not writable: " + std::strerror(error);
      return Refuse(error, about.c_str());
    }
    return Fail("creating a temporary file", error);
  }
  if (keepsOwner) {
    if (previousOwner != uint32_t(::geteuid()) || previousGroup != uint32_t(::getegid()))
      (void)::fchown(body, uid_t(previousOwner), gid_t(previousGroup));
    ::fchmod(body, mode_t(previousMode));
  }
  return true;
}

bool NOutputFile::Write(const void* bytes, size_t size) {
  if (body < 0) return false;
  if (!WriteAll(body, static_cast<const uint8_t*>(bytes), bytes ? size : 0, hook, written))
    return Fail("writing", errno);
  written += bytes ? size : 0;
  return true;
}

bool NOutputFile::Sync() {
  if (hook && !hook(SafeWriteStep_Sync, written)) return Note("syncing", 0);
  if (target == Target::Replace && ::fsync(body) != 0) return Note("syncing", errno);
  return true;
}

// The staged bytes copied from the start into the device, fifo or stream.
bool NOutputFile::WriteIntoTarget() {
  // What the program printed before lands before the output, as it was said.
  if (standardStream >= 0) std::fflush(standardStream == 1 ? stdout : stderr);
  const HeldBrokenPipe held;
  uint8_t chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(body, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail("reading back", errno);
    if (got == 0) break;
    if (!WriteAll(straight, chunk, size_t(got), nullptr)) {
      const int error = errno;
      return Fail("writing into the target", error, error == EPIPE ? "its reader has left" : nullptr);
    }
    at += got;
  }
  CloseIfOpen(body);
  if (::close(straight) != 0) {
    straight = -1;
    return Fail("writing into the target", errno);
  }
  straight = -1;
  return true;
}

bool NOutputFile::Commit() {
  NOutputFile* self = this;
  return CommitTogether(&self, 1);
}

// A second name for the previous file, while it is still at the target's
// name. A file system without hard links answers EPERM (vfat, exfat) or
// EOPNOTSUPP; its previous file is renamed aside later instead.
bool NOutputFile::KeepPrevious() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    kept = RandomTemporaryName(kKeptSuffix);
    if (::linkat(folder, name.c_str(), folder, kept.c_str(), 0) == 0) {
      keep = Keep::Linked;
      return true;
    }
    const int error = errno;
    kept.clear();
    if (error == ENOENT) return true;  // nothing there to keep
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
      keep = Keep::ToPutAside;
      return true;
    }
    if (error != EEXIST) return Note("keeping the previous file", error, nullptr, true);
  }
  return Note("keeping the previous file", EEXIST, nullptr, true);
}

// The previous file moved from the target's name to a free one of its own,
// right before the new file takes the name.
bool NOutputFile::PutPreviousAside() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    kept = RandomTemporaryName(kKeptSuffix);
    int error = 0;
    if (::renameat2(folder, name.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) != 0) {
      error = errno;
      struct stat taken {};
      // A file system without the flag: the fresh name is checked free.
      if ((error == EINVAL || error == ENOSYS) &&
          ::fstatat(folder, kept.c_str(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        error = ::renameat(folder, name.c_str(), folder, kept.c_str()) == 0 ? 0 : errno;
    }
    if (error == 0) {
      keep = Keep::PutAside;
      return true;
    }
    kept.clear();
    if (error == ENOENT) {  // gone meanwhile: nothing to keep
      keep = Keep::None;
      return true;
    }
    if (error != EEXIST) return Note("putting the previous file aside", error, nullptr, true);
  }
  return Note("putting the previous file aside", EEXIST, nullptr, true);
}

// The previous file back at the target's name, which the new file has left
// or never took. A failure is logged and the kept name left standing: it
// may be the only copy.
bool NOutputFile::PutPreviousBack() {
  const bool back = kept.empty() || ::renameat(folder, kept.c_str(), folder, name.c_str()) == 0;
  if (!back) {
    const int error = errno;
    NLog("%s %s: the previous file could not be put back (%s); it is kept as %s", what.c_str(),
         PrintablePath(path).c_str(), std::strerror(error), PrintablePath(PathIn(FolderOfPath(path), kept)).c_str());
  }
  kept.clear();
  keep = Keep::None;
  SyncFolder(folder);
  return back;
}

bool NOutputFile::CommitTogether(NOutputFile* const* outputs, size_t count) {
  // A failure leaves every output open, its bytes still in its temporary
  // file, for another try or for Abandon; only second names go.
  auto dropKept = [&]() {
    for (size_t i = 0; i < count; ++i) {
      NOutputFile& o = *outputs[i];
      if (o.keep == Keep::Linked) ::unlinkat(o.folder, o.kept.c_str(), 0);
      o.kept.clear();
      o.keep = Keep::None;
    }
    return false;
  };
  // Puts back what the renames before output `upTo` replaced; each new file
  // goes back to being a temporary file of its own.
  auto takeBack = [&](size_t upTo) {
    for (size_t j = upTo; j-- > 0;) {
      NOutputFile& done = *outputs[j];
      if (done.target != Target::Replace) continue;
      if (::renameat(done.folder, done.name.c_str(), done.folder, done.temporary.c_str()) != 0) {
        const int error = errno;
        const std::string kept = done.kept.empty() ? "" : PrintablePath(PathIn(FolderOfPath(done.path), done.kept));
        NLog("%s %s: the new file could not be taken back (%s)%s%s", done.what.c_str(),
             PrintablePath(done.path).c_str(), std::strerror(error),
             kept.empty() ? "" : "; the previous one is kept as ", kept.c_str());
        done.temporary.clear();  // it stands at the target's name now
        done.kept.clear();
        done.keep = Keep::None;
        continue;
      }
      done.PutPreviousBack();
    }
    return dropKept();
  };
  for (size_t i = 0; i < count; ++i)
    if (!outputs[i] || outputs[i]->body < 0) return false;  // never opened, or spoilt and logged
  for (size_t i = 0; i < count; ++i)
    if (!outputs[i]->Sync()) return false;

  // Every target but the last renamed keeps its previous file until all are
  // in place, so that a later failure can put it back.
  size_t lastRenamed = count;
  for (size_t i = 0; i < count; ++i)
    if (outputs[i]->target == Target::Replace) lastRenamed = i;
  for (size_t i = 0; i < count; ++i) {
    NOutputFile& o = *outputs[i];
    if (o.target == Target::Replace && i != lastRenamed && !o.KeepPrevious()) return dropKept();
  }
  // What goes into a device cannot be taken back: it goes first, so that a
  // failure there leaves the files as they were.
  for (size_t i = 0; i < count; ++i)
    if (outputs[i]->target == Target::Straight && !outputs[i]->WriteIntoTarget()) return dropKept();

  for (size_t i = 0; i < count; ++i) {
    NOutputFile& o = *outputs[i];
    if (o.target != Target::Replace) continue;
    if (o.keep == Keep::ToPutAside && !o.PutPreviousAside()) return takeBack(i);
    int error = 0;
    if (o.hook && !o.hook(SafeWriteStep_Rename, o.written)) {
      error = -1;
    } else if (::renameat(o.folder, o.temporary.c_str(), o.folder, o.name.c_str()) != 0) {
      error = errno;
    }
    if (error == 0) continue;
    o.Note("renaming", error < 0 ? 0 : error);
    if (o.keep == Keep::PutAside) o.PutPreviousBack();
    return takeBack(i);
  }
  for (size_t i = 0; i < count; ++i) {
    NOutputFile& o = *outputs[i];
    if (!o.kept.empty()) ::unlinkat(o.folder, o.kept.c_str(), 0);
    o.kept.clear();
    o.keep = Keep::None;
    if (o.target == Target::Replace) {
      SyncFolder(o.folder);
      o.temporary.clear();  // it is the target now
    }
    o.Abandon();
  }
  return true;
}

void NOutputFile::Abandon() {
  CloseIfOpen(body);
  CloseIfOpen(straight);
  if (!temporary.empty() && folder >= 0) ::unlinkat(folder, temporary.c_str(), 0);
  temporary.clear();
  CloseIfOpen(folder);
  target = Target::None;
}

bool WriteFileReplacing(const char* path, const void* bytes, size_t size, const char* what,
                        SafeWriteHook hook, EOutputTargets targets) {
  NOutputFile out(hook, targets);
  return out.Open(path, what) && out.Write(bytes, size) && out.Commit();
}

bool RenameReplacing(const char* from, const char* to, const char* what) {
  if (!what) what = "File";
  if (NoPath(from) || NoPath(to)) {
    NLog("%s: no path given to rename", what);
    errno = EINVAL;
    return false;
  }
  struct stat st {};
  const bool standing = ::lstat(to, &st) == 0;
  if (standing && S_ISLNK(st.st_mode)) {
    // A link into the program's descriptors is no name to replace.
    std::string folderName, baseName;
    SplitPath(to, folderName, baseName);
    ScopedDescriptor folder;
    folder.fd = ::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat object {};
    if (folder.fd >= 0 && LinksThroughProc(folder.fd, baseName).through &&
        (::stat(to, &object) != 0 || OwnDescriptorHolding(object, -1, -1) >= 0)) {
      NLog("%s %s: refused (it leads into the program's own descriptors); left as it was", what,
           PrintablePath(to).c_str());
      errno = EINVAL;
      return false;
    }
  }
  if (standing && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    NLog("%s %s: refused (it is %s%s); left as it was", what, PrintablePath(to).c_str(), FileKindName(st.st_mode),
         folder ? "" : ", not a plain file");
    errno = folder ? EISDIR : EINVAL;
    return false;
  }
  if (std::rename(from, to) != 0) {
    const int error = errno;
    NLog("%s %s: renaming %s failed (%s); left as it was", what, PrintablePath(to).c_str(),
         PrintablePath(from).c_str(), std::strerror(error));
    errno = error;
    return false;
  }
  SyncFolderOf(to);
  return true;
}

bool RenameNoReplace(const char* from, const char* to) {
  if (NoPath(from) || NoPath(to)) {
    errno = EINVAL;
    return false;
  }
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a new link fails on a taken name.
    if (::link(from, to) != 0) return false;
    ::unlink(from);
  }
  SyncFolderOf(to);
  return true;
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DescriptorProcEntry(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFileObject(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

const char* FileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a plain file";
  if (S_ISFIFO(mode)) return "a fifo";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a link";
  return "a special file";
}

bool IsReplacingWriteTemporary(const char* name) {
  if (!name) return false;
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  const size_t suffix = sizeof kTemporarySuffix - 1;
  if (std::strlen(name) != prefix + kTemporaryRandom + suffix) return false;
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) return false;
  if (std::strcmp(name + prefix + kTemporaryRandom, kTemporarySuffix) != 0) return false;
  for (size_t i = 0; i < kTemporaryRandom; ++i)
    if (!name[prefix + i] || !std::strchr(kTemporaryLetters, name[prefix + i])) return false;
  return true;
}

std::vector<std::string> RemoveReplacingWriteLeftovers(const char* folder) {
  std::vector<std::string> removed;
  if (NoPath(folder)) return removed;
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return removed;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return removed;
  }
  std::string base = folder;
  if (base.back() != '/') base += '/';
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing))
    if (IsReplacingWriteTemporary(entry->d_name)) names.push_back(entry->d_name);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (::unlinkat(fd, name.c_str(), 0) == 0) removed.push_back(base + name);
  }
  if (!removed.empty()) ::fsync(fd);
  ::closedir(listing);
  return removed;
}
