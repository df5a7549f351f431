#pragma once
// The repository's root, for tests that read sources kept beside the code
// (effects, corpora). The ctest preset sets TROV_TEST_SOURCE_DIR; a test
// executable started by hand falls back on the folder it was built from.

#include <cstdlib>
#include <string>

namespace trov_test {

inline std::string SourceDir() {
  if (const char* dir = std::getenv("TROV_TEST_SOURCE_DIR")) return dir;
  return TROV_TEST_BUILT_SOURCE_DIR;
}

}  // namespace trov_test
