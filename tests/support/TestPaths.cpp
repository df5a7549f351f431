/*
 * Joins relative paths onto folders fixed by build macros. Nothing is looked up or checked at run
 * time, so a returned path may not exist.
 */
#include "tests/support/TestPaths.h"

namespace trov_test {

std::string SourceDir() { return TROV_TEST_BUILT_SOURCE_DIR; }

std::string SourcePath(const std::string& relative) { return SourceDir() + "/" + relative; }

std::string BuildPath(const std::string& relative) {
  return std::string(TROV_TEST_BUILD_DIR) + "/" + relative;
}

std::string RuntimeDir() { return TROV_TEST_BUILT_RUNTIME_DIR; }

std::string RuntimePath(const std::string& relative) { return RuntimeDir() + "/" + relative; }

}  // namespace trov_test
