#include "tools/npk/PackLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"

namespace npk {

namespace {

// An exclusive lock of the open file: flock belongs to this descriptor
// alone, so the pack reader opening and closing the same file leaves it held.
bool LockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool Refuse(const std::string& what, const char* path, int error) {
  std::fprintf(stderr, "npk: cannot lock %s\"%s\": %s\n", what.c_str(), PrintablePath(path).c_str(),
               std::strerror(error));
  return false;
}

}  // namespace

PackLock::~PackLock() { Release(); }

void PackLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  there_ = false;
}

bool PackLock::Take(const char* path, bool makeMissing) {
  Release();
  for (;;) {
    // Non-blocking, so that opening a fifo does not wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno != ENOENT) return Refuse("", path, errno);
    if (fd < 0) {
      if (!makeMissing) return true;
      const std::string folder = FolderOfPath(path);
      const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (held < 0 || !LockExclusive(held)) {
        const int error = errno;
        if (held >= 0) ::close(held);
        return Refuse("the folder of ", path, error);
      }
      struct stat now;
      if (::stat(path, &now) != 0 && errno == ENOENT) {
        fd_ = held;
        return true;
      }
      ::close(held);  // made meanwhile: its own lock is the one to take
      continue;
    }
    struct stat held;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      there_ = true;
      return true;
    }
    if (!LockExclusive(fd)) {
      const int error = errno;
      ::close(fd);
      return Refuse("", path, error);
    }
    struct stat now;
    if (::stat(path, &now) == 0 && SameFileObject(now, held)) {
      fd_ = fd;
      there_ = true;
      return true;
    }
    ::close(fd);  // replaced while this edit waited: lock the file there now
  }
}

}  // namespace npk
