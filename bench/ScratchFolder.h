#pragma once
// A fresh folder under /tmp for one benchmark's files, removed with all it
// holds when the object dies.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench_support {

struct ScratchFolder {
  std::string root;
  // name: the start of the folder's name, such as "packs-bench".
  explicit ScratchFolder(const std::string& name) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    root = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

}  // namespace bench_support
