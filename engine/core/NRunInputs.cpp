#include "engine/core/NRunInputs.h"

#include "engine/core/NOutputTarget.h"
#include "engine/core/NPrintableText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The newest scope alive; the others are reached through `older`.
NRunInputs* gNewest = nullptr;

// Never cleared: the stream the run was given is gone for good.
std::atomic<bool> gStandardErrorTaken{false};

// Where standard error, open for writing, holds the object read or written,
// it is given /dev/null before anything more is said.
void JudgeStandardError(const struct stat& object) {
  if (!gNewest || S_ISCHR(object.st_mode) || !OpenForWriting(2) || !HoldsObject(2, object)) return;
  // Without /dev/null a bare handle takes no line either.
  int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) nowhere = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (nowhere >= 0) {
    ::dup2(nowhere, 2);
    ::close(nowhere);
  }
  gStandardErrorTaken = true;
}

}  // namespace

NRunInputs::NRunInputs() : older(gNewest) {
  if (older) older->newer = this;
  gNewest = this;
}

NRunInputs::~NRunInputs() {
  // Unlinked wherever it stands, so that a scope ending before a newer one
  // leaves no pointer to it behind.
  if (older) older->newer = newer;
  if (newer)
    newer->older = older;
  else
    gNewest = older;
}

void NRunInputs::Note(int fd, const char* path) { Add(fd, path, false); }

void NRunInputs::NoteReplaced(int fd, const char* path) { Add(fd, path, true); }

void NRunInputs::Reading(int fd) {
  struct stat read {};
  if (gNewest && fd >= 0 && ::fstat(fd, &read) == 0) JudgeStandardError(read);
}

void NRunInputs::ReadingAt(const char* path) {
  struct stat standing {};
  if (gNewest && path && ::stat(path, &standing) == 0) JudgeStandardError(standing);
}

void NRunInputs::ReadingUnder(const char* folder) {
  struct stat held {};
  if (!gNewest || !folder || !*folder || ::fstat(2, &held) != 0 || !S_ISREG(held.st_mode)) return;
  // Folders by their objects, so that a link back up ends the walk there.
  std::set<std::pair<dev_t, ino_t>> walked;
  std::vector<std::string> pending = {folder};
  while (!pending.empty() && !gStandardErrorTaken) {
    const std::string at = std::move(pending.back());
    pending.pop_back();
    const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat self {};
    const bool fresh = ::fstat(fd, &self) == 0 && walked.insert({self.st_dev, self.st_ino}).second;
    DIR* listing = fresh ? ::fdopendir(fd) : nullptr;
    if (!listing) {
      ::close(fd);
      continue;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      struct stat object {};
      if (::fstatat(fd, name, &object, 0) != 0) continue;
      if (S_ISDIR(object.st_mode))
        pending.push_back(at + "/" + name);
      else if (S_ISREG(object.st_mode) && object.st_dev == held.st_dev && object.st_ino == held.st_ino)
        JudgeStandardError(object);
    }
    ::closedir(listing);
  }
}

void NRunInputs::Writing(const struct stat& target, int named) {
  if (named < 0) JudgeStandardError(target);
}

void NRunInputs::WritingAt(const char* path) {
  struct stat standing {};
  int named = -1;
  if (gNewest && LookAtTarget(path, standing, named)) Writing(standing, named);
}

bool NRunInputs::StandardErrorTaken() { return gStandardErrorTaken; }

void NRunInputs::Add(int fd, const char* path, bool replaced) {
  struct stat read {};
  if (!gNewest || fd < 0 || ::fstat(fd, &read) != 0 || S_ISCHR(read.st_mode)) return;
  JudgeStandardError(read);
  for (Input& input : gNewest->inputs) {
    if (input.device != uint64_t(read.st_dev) || input.inode != uint64_t(read.st_ino)) continue;
    // Read as a source too, it is kept from every output.
    if (!replaced && input.replaced) {
      input.replaced = false;
      input.path = path ? path : "";
    }
    return;
  }
  gNewest->inputs.push_back({uint64_t(read.st_dev), uint64_t(read.st_ino), path ? path : "", replaced});
}

std::string NRunInputs::Refusal(uint64_t device, uint64_t inode, bool throughStream) {
  for (const NRunInputs* run = gNewest; run; run = run->older)
    for (const Input& input : run->inputs)
      if (input.device == device && input.inode == inode && (throughStream || !input.replaced))
        return "it is the input \"" + PrintablePath(input.path) + "\"";
  return std::string();
}

std::string NRunInputs::RefusalAt(const char* path) {
  struct stat standing {};
  if (!gNewest || !path || ::stat(path, &standing) != 0) return std::string();
  return Refusal(uint64_t(standing.st_dev), uint64_t(standing.st_ino));
}
