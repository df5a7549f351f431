#pragma once
// A data folder and a per-user folder of string files for one localisation
// test: the data folder is a stream source while the object lives, and the
// per-user folder is a fresh one, with a test application object in place
// until a test puts its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace loc_test {

class LocFolders {
 public:
  LocFolders() : data_(folder_.root() + "/data/") {
    std::filesystem::create_directories(data_);
    NStreamMgr::GetInstance()->AddSourceFolder(data_.c_str());
  }
  ~LocFolders() { NStreamMgr::GetInstance()->RemoveSourceFolder(data_.c_str()); }
  LocFolders(const LocFolders&) = delete;
  LocFolders& operator=(const LocFolders&) = delete;

  // Writes a file (folders made on the way) below the data folder.
  void Data(const std::string& relative, const std::string& text) const { Write(data_ + relative, text); }
  // The same below the per-user folder, and below its localisation folder.
  void User(const std::string& relative, const std::string& text) const {
    Write(UserRoot() + relative, text);
  }
  void UserLanguage(const std::string& relative, const std::string& text) const {
    Write(UserRoot() + "Localization/" + relative, text);
  }
  // Of whichever application object stands in NCore::Instance now.
  std::string UserRoot() const {
    NCore* core = NCore::GetInstance();
    return folder_.prefPath(core->GetPublisherName(), core->GetLocalAppDataPathName());
  }

  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
  }

 private:
  trov_test::TempUserFolder folder_;
  trov_test::ScopedCore core_;
  std::string data_;
};

}  // namespace loc_test
