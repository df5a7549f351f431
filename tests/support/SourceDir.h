#pragma once
// The repository's root, for tests that read sources kept beside the code
// (effects, corpora). The ctest preset sets TROV_TEST_SOURCE_DIR; a test
// executable started by hand falls back on the folder it was built from.

#include <cstdlib>
#include <string>

#include "tests/support/TestPaths.h"

namespace trov_test {

inline std::string SourceDir() {
  if (const char* dir = std::getenv("TROV_TEST_SOURCE_DIR")) return dir;
  return BuiltSourceDir();
}

}  // namespace trov_test
