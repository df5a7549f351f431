/*
 * Makes a unique folder, points XDG_DATA_HOME at it and undoes both on destruction. The variable
 * belongs to the whole process, so overlapping objects must end in reverse order.
 */
#include "tests/support/TempUserFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace trov_test {

TempUserFolder::TempUserFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/trov-user-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, NUL-ended copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::abort();  // nothing sensible to test without a folder
  }
  root_ = buffer.data();
  if (const char* old = std::getenv("XDG_DATA_HOME")) {
    hadPrevious_ = true;
    previous_ = old;
  }
  setenv("XDG_DATA_HOME", root_.c_str(), 1);
}

TempUserFolder::~TempUserFolder() {
  if (hadPrevious_) {
    setenv("XDG_DATA_HOME", previous_.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempUserFolder::prefPath(const char* publisher, const char* application) const {
  return root_ + "/" + publisher + "/" + application + "/";
}

}  // namespace trov_test
