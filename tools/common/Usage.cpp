#include "tools/common/Usage.h"

#include <cstdio>
#include <cstring>

namespace tools {

bool AsksForHelp(int argc, const char* const* argv, std::initializer_list<const char*> valued) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    for (const char* option : valued)
      if (std::strcmp(argv[i], option) == 0) ++i;
  }
  return false;
}

int SayUsage(const char* usage, bool asked) {
  std::fputs(usage, asked ? stdout : stderr);
  return asked ? 0 : 2;
}

}  // namespace tools
