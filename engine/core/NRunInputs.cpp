#include "engine/core/NRunInputs.h"

#include "engine/core/NPrintableText.h"

#include <sys/stat.h>

namespace {

NRunInputs* gCurrent = nullptr;

}  // namespace

NRunInputs::NRunInputs() : previous(gCurrent) { gCurrent = this; }

NRunInputs::~NRunInputs() {
  // Made and dying in order, as scopes are.
  if (gCurrent == this) gCurrent = previous;
}

void NRunInputs::Note(int fd, const char* path) {
  struct stat read {};
  if (!gCurrent || fd < 0 || ::fstat(fd, &read) != 0 || S_ISCHR(read.st_mode)) return;
  for (const Input& input : gCurrent->inputs)
    if (input.device == uint64_t(read.st_dev) && input.inode == uint64_t(read.st_ino)) return;
  gCurrent->inputs.push_back({uint64_t(read.st_dev), uint64_t(read.st_ino), path ? path : ""});
}

std::string NRunInputs::Refusal(uint64_t device, uint64_t inode) {
  for (const NRunInputs* run = gCurrent; run; run = run->previous)
    for (const Input& input : run->inputs)
      if (input.device == device && input.inode == inode)
        return "it is the input \"" + PrintablePath(input.path) + "\"";
  return std::string();
}

std::string NRunInputs::RefusalAt(const char* path) {
  struct stat standing {};
  if (!gCurrent || !path || ::stat(path, &standing) != 0) return std::string();
  return Refusal(uint64_t(standing.st_dev), uint64_t(standing.st_ino));
}
