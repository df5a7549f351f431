#include "tools/common/EngineLogEcho.h"

#include <cstdio>

#include "engine/core/NPrintableText.h"

namespace tools {

EngineLogEcho::EngineLogEcho(const char* tool) : echo_(&EngineLogEcho::Print, const_cast<char*>(tool)) {}

void EngineLogEcho::Print(const char* text, void* tool) {
  std::fprintf(stderr, "%s: %s\n", static_cast<const char*>(tool), PrintableText(text, kPrintableWholeText).c_str());
}

}  // namespace tools
