// An output opened (what stands at the target judged, the temporary or
// staging file made) and its bytes written; committing is NOutputCommit.cpp.
#include "engine/core/NOutputFile.h"

#include "engine/core/NLogger.h"
#include "engine/core/NOutputNames.h"
#include "engine/core/NOutputTarget.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "engine/core/NStandardDescriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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

}  // namespace

const char* const NOutputFile::kStandardErrorTaken = "standard error holds a file of the run";

const char* (*NOutputFile::TemporaryNameHook)(int attempt) = nullptr;
SafeWriteHook NOutputFile::StepHook = nullptr;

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
  if (descriptor == 1 || descriptor == 2) {
    const std::string stream = descriptor == 1 ? "it is the program's standard output" : "it is the program's standard error";
    // Closed at start-up it holds a bare handle; closed later, the writer's
    // own folder took its number.
    const bool closed = StandardDescriptorClosed(descriptor) || descriptor == folder;
    const std::string about = stream + (closed                       ? ", which is closed"
                                        : OpenForWriting(descriptor) ? ", not a plain file"
                                                                     : ", open only for reading");
    return Refuse(EINVAL, about.c_str());
  }
  const std::string about =
      "it is the program's descriptor " + std::to_string(descriptor) + ", not its standard output or error";
  return Refuse(EINVAL, about.c_str());
}

bool NOutputFile::RefuseNotOpen(int descriptor) {
  if (descriptor == 1 || descriptor == 2) return RefuseDescriptor(descriptor);
  return Refuse(EBADF, "it leads into a descriptor that is not open");
}

bool NOutputFile::RefusedAsInput() {
  // Said nowhere: standard error holds /dev/null by now.
  if (NRunInputs::StandardErrorTaken()) {
    TellRefused(kStandardErrorTaken);
    return true;
  }
  if (!standing) return false;
  // Through a standard stream the bytes land in the very file it holds,
  // after what that held: not even a file the run replaces by name may take
  // them.
  const bool throughStream = standardStream >= 0;
  std::string why = NRunInputs::Refusal(objectDevice, objectInode, throughStream);
  if (why.empty()) return false;
  if (throughStream && !toStandardOutput)
    why = std::string(standardStream == 1 ? "standard output" : "standard error") + " holds it, and " + why;
  TellRefused(why);
  return true;
}

bool NOutputFile::Refuse(int error, const char* about) {
  TellRefused(about ? about : std::strerror(error));
  Abandon();
  return false;
}

void NOutputFile::TellRefused(const std::string& why) {
  reason = why;
  if (!failureToCaller)
    NLog("%s %s: refused (%s); left as it was", what.c_str(), PrintablePath(path).c_str(), reason.c_str());
}

bool NOutputFile::Open(const char* newPath, const char* newWhat) {
  Abandon();
  toStandardOutput = false;
  what = newWhat ? newWhat : "File";
  path = newPath ? newPath : "";
  reason.clear();
  if (NRunInputs::StandardErrorTaken()) return Refuse(EINVAL, kStandardErrorTaken);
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
  toStandardOutput = false;
  what = newWhat ? newWhat : "File";
  path = shownPath ? shownPath : newName ? newName : "";
  reason.clear();
  if (NRunInputs::StandardErrorTaken()) return Refuse(EINVAL, kStandardErrorTaken);
  if (NoPath(newName) || std::strchr(newName, '/')) {
    reason = "no name given";
    if (!failureToCaller) NLog("%s: no name given to write in its folder", what.c_str());
    return false;
  }
  folder = ::fcntl(inFolder, F_DUPFD_CLOEXEC, 0);
  if (folder < 0) return Fail("opening the folder", errno);
  return Prepare(newName);
}

bool NOutputFile::OpenStandardOutput(const char* newWhat) {
  Abandon();
  what = newWhat ? newWhat : "File";
  path = "-";
  reason.clear();
  toStandardOutput = true;
  ClearTarget();
  if (NRunInputs::StandardErrorTaken()) return Refuse(EINVAL, kStandardErrorTaken);
  if (StandardDescriptorClosed(1)) return Refuse(EBADF, "it is closed");
  if (!OpenForWriting(1)) return Refuse(EBADF, "it is open only for reading");
  struct stat st {};
  if (::fstat(1, &st) != 0) return Fail("looking at standard output", errno);
  standing = true;
  objectDevice = uint64_t(st.st_dev);
  objectInode = uint64_t(st.st_ino);
  discards = IsDiscardingDevice(st);
  // Its bytes would come back to the program as its input.
  if (IsStandardInput(1)) return Refuse(EINVAL, "it holds what standard input reads");
  return PrepareStandardStream(1);
}

bool NOutputFile::PrepareStandardStream(int standard) {
  standardStream = standard;
  if (RefusedAsInput()) {
    Abandon();
    return false;
  }
  // Shares the stream's position and its appending: written where the
  // stream stands, never reopened or truncated.
  const int into = ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
  if (into < 0) return Fail("opening", errno);
  return PrepareStraight(into);
}

void NOutputFile::ClearTarget() {
  name.clear();
  written = 0;
  keepsOwner = false;
  standardStream = -1;
  named = linkEnd = Place{};
  standing = false;
  discards = false;
}

bool NOutputFile::Prepare(const char* baseName) {
  ClearTarget();
  name = baseName;
  if (name.empty() || name == "." || name == "..") return Refuse(EISDIR, "it is a folder");
  struct stat st {};
  if (::fstat(folder, &st) == 0) named = Place{uint64_t(st.st_dev), uint64_t(st.st_ino), name};
  // Another program's descriptors are never looked into, let alone written.
  const DescriptorFolder descriptors = DescriptorFolderOf(folder);
  if (descriptors == DescriptorFolder::Another) return Refuse(EINVAL, "it is another program's descriptor");
  // The name itself, never followed; for a link, then, what it ends at. Each
  // is judged by its own descriptor, so whatever is swapped in between is
  // judged as what it is, and nothing is written through a link to a file.
  ScopedDescriptor at;
  at.fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (at.fd < 0) {
    if (errno != ENOENT) return Fail("looking at the target", errno);
    // No file is ever made in /proc: /dev/fd/9 with nothing open there is a
    // descriptor not open, any other name there is missing.
    if (descriptors != DescriptorFolder::None && IsDescriptorNumber(name))
      return RefuseNotOpen(std::atoi(name.c_str()));
    if (IsProcFolder(folder)) return Refuse(ENOENT);
    return PrepareReplacing();
  }
  if (::fstat(at.fd, &st) != 0) return Fail("looking at the target", errno);
  const bool viaLink = S_ISLNK(st.st_mode);
  int descriptor = -1;  // the program's own that a link leads into
  if (viaLink) {
    const LinkChain chain = FollowLinkChain(folder, name);
    if (chain.ends)
      linkEnd = Place{uint64_t(chain.endFolder.st_dev), uint64_t(chain.endFolder.st_ino), chain.endName};
    if (chain.descriptors == DescriptorFolder::Another) return Refuse(EINVAL, "it is another program's descriptor");
    ::close(at.fd);
    at.fd = ::openat(folder, name.c_str(), O_PATH | O_CLOEXEC);
    if (at.fd < 0) {
      if (chain.descriptor >= 0) return RefuseNotOpen(chain.descriptor);
      // A link that leads nowhere this user can reach is replaced like any other.
      return PrepareReplacing();
    }
    if (::fstat(at.fd, &st) != 0) return Fail("looking at the target", errno);
    if (chain.throughProc) descriptor = OwnDescriptorHolding(st, chain.descriptor, at.fd);
  }
  standing = true;
  objectDevice = uint64_t(st.st_dev);
  objectInode = uint64_t(st.st_ino);
  discards = IsDiscardingDevice(st);
  // A file standard error holds, reached by a name of the file rather than
  // as the stream, would be written into the stream, after and among what
  // the run says: the run is refused whole. Where only plain files go, the
  // file is replaced, never written through a stream.
  const bool plainOnly = targets == OutputTargets_PlainFiles;
  if (!plainOnly) NRunInputs::Writing(st, descriptor);
  // A file the run reads is never written over, by whatever name it is
  // reached.
  if (RefusedAsInput()) {
    Abandon();
    return false;
  }

  // A link into the program's descriptors (/dev/stdin, /dev/fd/N) means the
  // descriptor, not a name to replace: written only as standard output or
  // error.
  if (descriptor >= 0 && (plainOnly || (descriptor != 1 && descriptor != 2) || !OpenForWriting(descriptor)))
    return RefuseDescriptor(descriptor);
  // What the program reads is never written, by whatever name it is reached:
  // not even where standard output or error holds the same file or fifo.
  if (IsStandardInput(at.fd)) return RefuseDescriptor(0);
  int standard = -1;
  if (descriptor >= 0) {
    standard = descriptor;
  } else if (!plainOnly) {
    standard = StandardStreamHolding(st);
  }
  if (standard >= 0) return PrepareStandardStream(standard);
  // The kernel makes every name in /proc; a new file never takes one.
  if (IsProcFolder(folder)) return Refuse(EPERM, "it is in /proc, where no file can be made or replaced");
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
  // A link to a folder is a name to replace, but not where only plain files go.
  if (S_ISDIR(st.st_mode) && (!viaLink || plainOnly)) return Refuse(EISDIR, "it is a folder");
  if (S_ISDIR(st.st_mode)) return PrepareReplacing();
  if (plainOnly) {
    const std::string about = std::string("it is ") + FileKindName(st.st_mode) + ", not a plain file";
    return Refuse(EINVAL, about.c_str());
  }
  if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode))
    return Refuse(EINVAL, "it is neither a file nor a device");
  // A pipe without a name is some process's descriptor, reached here only
  // when the name changed after its chain was read: never written into.
  if (IsUnnamedPipe(at.fd)) {
    const int own = OwnDescriptorHolding(st, -1, at.fd);
    return own >= 0 ? RefuseDescriptor(own) : Refuse(EINVAL, "it is another program's descriptor");
  }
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
  // Unnamed until the commit: nothing is left behind however the program ends
  // before it. A file system without such files gets a named one, which an
  // interrupted tool removes.
  body = CreateUnnamedIn(folder);
  if (body < 0 && UnnamedUnsupported(errno)) {
    const OutputNamingSection naming;
    body = CreateTemporary(folder, temporary);
    if (body >= 0) temporarySlot = RememberLeftover(folder, temporary);
  }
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
  GivePreviousMode(body);
  return true;
}

void NOutputFile::GivePreviousMode(int fd) const {
  if (!keepsOwner) return;
  if (previousOwner != uint32_t(::geteuid()) || previousGroup != uint32_t(::getegid()))
    (void)::fchown(fd, uid_t(previousOwner), gid_t(previousGroup));
  ::fchmod(fd, mode_t(previousMode));
}

bool NOutputFile::Write(const void* bytes, size_t size) {
  if (body < 0) return false;
  if (!WriteAll(body, static_cast<const uint8_t*>(bytes), bytes ? size : 0, hook, written))
    return Fail("writing", errno);
  written += bytes ? size : 0;
  return true;
}

namespace {

// The bytes of `from` from its start appended to `to`: 0, or the error and
// whether it came from reading.
int CopyFromStart(int from, int to, bool& reading) {
  uint8_t chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(from, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    reading = got < 0;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (!WriteAll(to, chunk, size_t(got), nullptr)) return errno ? errno : EIO;
    at += got;
  }
}

}  // namespace

// No second name for the unnamed file (no hard links here, or no /proc):
// its bytes go into a named temporary file, synced before it is renamed.
bool NOutputFile::CopyBodyToNamed(int error) {
  if (error == EEXIST) return Note("naming the temporary file", error, nullptr, true);
  std::string named;
  int copy = -1;
  {
    const OutputNamingSection naming;
    copy = CreateTemporary(folder, named);
    if (copy >= 0) {
      temporary = named;
      temporarySlot = RememberLeftover(folder, temporary);
    }
  }
  if (copy < 0) return Note("creating a temporary file", errno, nullptr, true);
  if (keepsOwner) {
    GivePreviousMode(copy);
  } else {
    // As the unnamed file was made: 0666 less the umask.
    struct stat made {};
    if (::fstat(body, &made) == 0) ::fchmod(copy, made.st_mode & 07777);
  }
  bool reading = false;
  int failed = CopyFromStart(body, copy, reading);
  if (!failed && ::fsync(copy) != 0) failed = errno;
  if (failed) {
    ::close(copy);
    ::unlinkat(folder, temporary.c_str(), 0);
    ForgetLeftover(temporarySlot);
    temporary.clear();
    return Note("copying into a temporary file", failed, nullptr, true);
  }
  ::close(body);
  body = copy;
  return true;
}

// The staged bytes copied from the start into the device, fifo or stream.
bool NOutputFile::WriteIntoTarget() {
  // What the program printed before lands before the output, as it was said.
  if (standardStream >= 0) std::fflush(standardStream == 1 ? stdout : stderr);
  const HeldBrokenPipe held;
  bool reading = false;
  if (const int error = CopyFromStart(body, straight, reading); error != 0) {
    if (reading) return Fail("reading back", error);
    return Fail("writing into the target", error, error == EPIPE ? "its reader has left" : nullptr);
  }
  CloseIfOpen(body);
  if (::close(straight) != 0) {
    straight = -1;
    return Fail("writing into the target", errno);
  }
  straight = -1;
  return true;
}

void NOutputFile::Abandon() {
  CloseIfOpen(body);
  CloseIfOpen(straight);
  if (!temporary.empty() && folder >= 0) ::unlinkat(folder, temporary.c_str(), 0);
  // Forgotten only once gone, so that no signal in between leaves it.
  ForgetLeftover(temporarySlot);
  temporary.clear();
  CloseIfOpen(folder);
  target = Target::None;
}

bool WriteFileReplacing(const char* path, const void* bytes, size_t size, const char* what,
                        SafeWriteHook hook, EOutputTargets targets) {
  NOutputFile out(hook, targets);
  return out.Open(path, what) && out.Write(bytes, size) && out.Commit();
}
