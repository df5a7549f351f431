#include "engine/core/NOutputNames.h"

#include "engine/core/NOutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr char kTemporaryPrefix[] = ".trov-";
constexpr char kTemporarySuffix[] = ".tmp";
// A previous file kept aside is named apart from the temporary files: a
// crash before the new file took its place can leave it as the only copy,
// so the clearing of leftovers must never take it.
constexpr char kKeptSuffix[] = ".kept";
constexpr char kTemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz234567";
constexpr size_t kTemporaryRandom = 12;

// A fresh name: 60 random bits, so names cannot be foreseen and never collide
// in practice; an attempt that meets a taken name simply draws again.
std::string RandomName(const char* suffix) {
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

}  // namespace

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  folder = FolderOfPath(path);
  const size_t slash = path.find_last_of('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathIn(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int OpenFolder(const char* folder) {
  int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

std::string RandomKeptName() { return RandomName(kKeptSuffix); }

int CreateTemporary(int folder, std::string& name) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const char* chosen = NOutputFile::TemporaryNameHook ? NOutputFile::TemporaryNameHook(attempt) : nullptr;
    name = chosen ? chosen : RandomName(kTemporarySuffix);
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

int CreateUnnamedIn(int folder) { return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); }

bool UnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

bool NameUnnamed(int body, int folder, std::string& name) {
  const std::string entry = DescriptorProcEntry(body);
  for (int attempt = 0; attempt < 64; ++attempt) {
    const char* chosen = NOutputFile::TemporaryNameHook ? NOutputFile::TemporaryNameHook(attempt) : nullptr;
    name = chosen ? chosen : RandomName(kTemporarySuffix);
    // Through /proc any user may name the file; the descriptor itself only
    // with the right to reach files by descriptor.
    if (::linkat(AT_FDCWD, entry.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == ENOENT && ::linkat(body, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  name.clear();
  errno = error;
  return false;
}

std::string StagingFolder() {
  const char* chosen = std::getenv("TMPDIR");
  return chosen && chosen[0] ? chosen : "/tmp";
}

int CreateUnnamed(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = folder + "/" + kTemporaryPrefix + "XXXXXX";
  // Named only for the instant between the two calls, which no ending
  // signal splits.
  const OutputNamingSection naming;
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

ScopedDescriptor::~ScopedDescriptor() {
  if (fd >= 0) ::close(fd);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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
