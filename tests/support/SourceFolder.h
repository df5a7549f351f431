#pragma once
// A temporary folder registered as a loose source of the stream manager while
// alive; readers find the files written into it by their bare names.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "tests/support/TempUserFolder.h"

namespace trov_test {

class SourceFolder {
 public:
  SourceFolder() : path(folder.root() + "/") { NStreamMgr::GetInstance()->AddSourceFolder(path.c_str()); }
  ~SourceFolder() { NStreamMgr::GetInstance()->RemoveSourceFolder(path.c_str()); }
  SourceFolder(const SourceFolder&) = delete;
  SourceFolder& operator=(const SourceFolder&) = delete;

  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string at(const std::string& name) const { return path + name; }

 private:
  TempUserFolder folder;
  std::string path;
};

}  // namespace trov_test
