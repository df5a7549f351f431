/*
 * Gives readers and writers that take paths something to open. An input is copied into an
 * anonymous descriptor and reached through /proc/self/fd, so its path works only while the object
 * lives. Writers share one folder, made on the first request and kept in a file-wide string until
 * the exit handler removes it. The two helpers move file contents by path.
 */
#include "fuzz/FuzzFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

FuzzMemoryFile::FuzzMemoryFile(const uint8_t* data, size_t size) {
  fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) return;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n <= 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    done += size_t(n);
  }
  std::snprintf(path_, sizeof(path_), "/proc/self/fd/%d", fd_);
}

FuzzMemoryFile::~FuzzMemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

std::string gScratchFolder;

void RemoveScratchFolder() {
  // rmdir removes only an empty folder, so one file left behind keeps it on disk.
  if (!gScratchFolder.empty()) ::rmdir(gScratchFolder.c_str());
}

}  // namespace

const std::string& FuzzScratchFolder() {
  if (gScratchFolder.empty()) {
    char shm[] = "/dev/shm/trov-fuzz-XXXXXX";
    char tmp[] = "/tmp/trov-fuzz-XXXXXX";
    const char* made = ::mkdtemp(shm);
    if (!made) made = ::mkdtemp(tmp);
    gScratchFolder = made ? made : "/tmp";
    // The /tmp fallback was not made here, so it is never registered for removal.
    if (made) std::atexit(RemoveScratchFolder);
  }
  return gScratchFolder;
}

std::vector<uint8_t> FuzzReadFile(const std::string& path) {
  // Straight into the vector: a stdio stream would allocate and fill a
  // buffer of its own every call.
  std::vector<uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return bytes;
}

bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  // Buffered bytes may fail only when flushed, so fclose runs first, even after a short write, and
  // its result counts.
  return std::fclose(f) == 0 && written;
}
