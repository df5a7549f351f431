/*
 * Lists source-tree files by folder and suffix, and copies chosen ones under another folder. Both
 * use paths relative to the tree's top, so the list from one can go straight into the other.
 */
#include "tests/support/OwnCheckout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tests/support/TestPaths.h"

namespace trov_test {

namespace fs = std::filesystem;

std::vector<std::string> CheckoutFiles(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> files;
  const fs::path top = SourceDir();
  std::error_code error;
  for (fs::recursive_directory_iterator entry(top / folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // The length test comes first: for a name shorter than suffix the subtraction would wrap and
    // compare would throw.
    if (entry->is_regular_file() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(entry->path().lexically_relative(top).string());
  }
  // A failed open or step ends the loop with error set; names gathered before it are still
  // returned.
  EXPECT_FALSE(error) << "cannot list " << (top / folder).string() << ": " << error.message();
  std::sort(files.begin(), files.end());
  return files;
}

bool CopyCheckoutFiles(const std::string& top, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    std::error_code error;
    // Each folder from the top down, so that the umask leaves none closed.
    fs::path folder = top;
    fs::create_directories(folder, error);
    if (!error) fs::permissions(folder, fs::perms(0755), error);
    // "tests/support/a.sh" gives tests, then support; a bare file name gives no parts and lands in
    // top itself.
    for (const fs::path& part : fs::path(file).parent_path()) {
      if (error) break;
      folder /= part;
      fs::create_directory(folder, error);
      if (!error) fs::permissions(folder, fs::perms(0755), error);
    }
    // With no overwrite option an existing target is an error, so a file listed twice fails.
    if (!error) fs::copy_file(SourcePath(file), folder / fs::path(file).filename(), error);
    if (error) {
      ADD_FAILURE() << "cannot copy " << SourcePath(file) << " under " << top << ": " << error.message();
      return false;
    }
  }
  return true;
}

}  // namespace trov_test
