/*
 * Tells what an output path or an open descriptor really refers to, comparing device and inode
 * numbers rather than path text. LookAtTarget opens the path as a bare handle and, when its last
 * name is a link, has FollowLinkChain walk the links one by one. If that walk passes through
 * /proc, OwnDescriptorHolding looks for this process's descriptor on the same object, and
 * StandardStreamNamed narrows the answer to 1 or 2. The other functions sort descriptors and modes
 * into kinds. Each answer describes the moment of the call, since nothing is cached.
 */
#include "engine/core/NOutputTarget.h"

#include "engine/core/NOutputFile.h"
#include "engine/core/NOutputNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

bool HoldsObject(int fd, const struct stat& object) {
  struct stat held {};
  return ::fstat(fd, &held) == 0 && SameFileObject(held, object);
}

bool OpenForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  // O_RDONLY is zero, so the access mode has to be masked out and compared; a closed descriptor
  // gives -1 and counts as not writable.
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

int StandardStreamHolding(const struct stat& into) {
  // Where both streams hold the object, 1 is the answer.
  for (int stream : {1, 2})
    if (OpenForWriting(stream) && HoldsObject(stream, into)) return stream;
  return -1;
}

bool IsProcFolder(int folder) {
  struct statfs kind {};
  return ::fstatfs(folder, &kind) == 0 && kind.f_type == PROC_SUPER_MAGIC;
}

DescriptorFolder DescriptorFolderOf(int folder) {
  if (!IsProcFolder(folder)) return DescriptorFolder::None;
  // The kernel's own name for the folder, whatever link or alias led there.
  char text[PATH_MAX];
  // The byte held back keeps `at = end + 1` below within the array even when the text fills it.
  const ssize_t length = ::readlink(DescriptorProcEntry(folder).c_str(), text, sizeof text - 1);
  if (length <= 0) return DescriptorFolder::None;
  std::vector<std::string> steps;
  for (const char* at = text; at < text + length;) {
    const char* slash = static_cast<const char*>(std::memchr(at, '/', size_t(text + length - at)));
    const char* end = slash ? slash : text + length;
    if (end > at) steps.emplace_back(at, end);
    at = end + 1;
  }
  const size_t n = steps.size();
  // "/proc/1234/task/1240/fd" gives five steps, with "1240" before "fd" and "task" before that, so
  // the process is 1234; "/proc/1234/fd" has three and takes 1234 directly.
  if (n < 2 || steps[n - 1] != "fd" || !IsDescriptorNumber(steps[n - 2])) return DescriptorFolder::None;
  // A thread's folder belongs to its process.
  const std::string& process =
      n >= 4 && steps[n - 3] == "task" && IsDescriptorNumber(steps[n - 4]) ? steps[n - 4] : steps[n - 2];
  if (process == std::to_string(::getpid())) return DescriptorFolder::Own;
  // One of this program's threads, named by its own number.
  struct stat thread {};
  const std::string ours = "/proc/self/task/" + process;
  return ::stat(ours.c_str(), &thread) == 0 ? DescriptorFolder::Own : DescriptorFolder::Another;
}

bool IsDescriptorNumber(const std::string& name) {
  // At most nine digits, so the number always fits an int when atoi reads it.
  return !name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos;
}

LinkChain FollowLinkChain(int folder, const std::string& name) {
  LinkChain found;
  // A duplicate, because each hop closes the folder it leaves and the caller's descriptor must
  // stay open.
  ScopedDescriptor at(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  std::string step = name;
  for (int hop = 0; hop < 40 && at.fd >= 0; ++hop) {
    // A name in /proc reached by a link counts even when nothing stands
    // there: a descriptor closed meanwhile.
    if (IsProcFolder(at.fd)) {
      found.throughProc = true;
      const DescriptorFolder whose = DescriptorFolderOf(at.fd);
      if (whose != DescriptorFolder::None && IsDescriptorNumber(step)) {
        // A later hop through /proc replaces an earlier number. With a link to "/proc/self/fd/1",
        // the next hop has step "1" and stores 1; if that reads as "pipe:[77]", the following step
        // is no number and 1 stays.
        found.descriptor = std::atoi(step.c_str());
        found.descriptors = whose;
      }
    }
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(at.fd, step.c_str(), text, sizeof text - 1);
    if (length <= 0) {
      // Not a link, or nothing there: the chain ends at this name.
      found.ends = !step.empty() && step != "." && step != ".." && ::fstat(at.fd, &found.endFolder) == 0;
      if (found.ends) found.endName = step;
      break;
    }
    text[length] = 0;
    std::string nextFolder;
    SplitPath(text, nextFolder, step);
    // A relative target starts from the folder holding the link, so this open must come before
    // that folder is closed. On failure at.fd becomes -1, which ends the loop without an end name.
    const int next = ::openat(text[0] == '/' ? AT_FDCWD : at.fd, nextFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at.fd);
    at.fd = next;
  }
  return found;
}

int OwnDescriptorHolding(const struct stat& object, int named, int besides) {
  // The number from the link chain is only a hint, checked against the object before it is
  // believed.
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
    // The listing promises no order, so the lowest match is kept explicitly.
    if ((found < 0 || fd < found) && HoldsObject(int(fd), object)) found = int(fd);
  }
  ::closedir(listing);
  return found;
}

bool LookAtTarget(const char* path, struct stat& object, int& descriptor) {
  descriptor = -1;
  if (NoPath(path)) return false;
  std::string folderName, name;
  SplitPath(path, folderName, name);
  if (name.empty() || name == "." || name == "..") return false;
  const ScopedDescriptor folder(OpenFolder(folderName.c_str()));
  if (folder.fd < 0) return false;
  // O_PATH follows the links to the object without opening it for input or output, so a fifo
  // cannot block here and a device is not started.
  const ScopedDescriptor at(::openat(folder.fd, name.c_str(), O_PATH | O_CLOEXEC));
  if (at.fd < 0 || ::fstat(at.fd, &object) != 0) return false;
  struct stat itself {};
  if (::fstatat(folder.fd, name.c_str(), &itself, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(itself.st_mode))
    return true;
  // As the writer follows a link: one through /proc names a descriptor.
  const LinkChain chain = FollowLinkChain(folder.fd, name);
  // The handle opened above holds the same object and would match itself, so it is passed as the
  // one to leave out.
  if (chain.throughProc) descriptor = OwnDescriptorHolding(object, chain.descriptor, at.fd);
  return true;
}

int StandardStreamNamed(const char* path) {
  struct stat object {};
  int descriptor = -1;
  if (!LookAtTarget(path, object, descriptor)) return -1;
  // A plain path to the file that stdout writes to still gives -1: only a link through /proc sets
  // descriptor.
  return descriptor == 1 || descriptor == 2 ? descriptor : -1;
}

bool IsDiscardingDevice(const struct stat& object) {
  // Linux numbers its memory devices 1: null is 3, zero 5.
  return S_ISCHR(object.st_mode) && major(object.st_rdev) == 1 &&
         (minor(object.st_rdev) == 3 || minor(object.st_rdev) == 5);
}

bool IsUnnamedPipe(int fd) {
  struct stat held {};
  struct statfs kind {};
  // A fifo made with a name has the same mode but lies on its folder's file system, so the file
  // system type tells the two apart.
  return ::fstat(fd, &held) == 0 && S_ISFIFO(held.st_mode) && ::fstatfs(fd, &kind) == 0 &&
         kind.f_type == PIPEFS_MAGIC;
}

bool IsStandardInput(int fd) {
  struct stat input {}, held {};
  return ::fstat(0, &input) == 0 && ::fstat(fd, &held) == 0 && SameFileObject(input, held) &&
         (S_ISFIFO(held.st_mode) || S_ISREG(held.st_mode));
}

std::string DescriptorProcEntry(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFileObject(const struct stat& a, const struct stat& b) {
  // Inode numbers are unique only within one device, so both must match.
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
