#include "tests/e2e/RunFolders.h"

#include <filesystem>
#include <system_error>

namespace e2e {

std::string PrepareTestFolder(const std::string& root, const std::string& suite, const std::string& name) {
  const std::string leaf = suite + "." + name;
  // A test's name comes from the code, but a folder removed by it must lie
  // under root: one name with a dot in it, never "." or "..".
  if (suite.empty() || name.empty() || leaf.find('/') != std::string::npos) return "";
  namespace fs = std::filesystem;
  const std::string folder = root + "/" + leaf;
  std::error_code error;
  // A link there is taken away, never followed.
  fs::remove_all(folder, error);
  if (error) return "";
  fs::create_directories(folder, error);
  return error ? "" : folder;
}

}  // namespace e2e
