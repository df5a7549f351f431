#include "tools/common/EngineLogEcho.h"

#include <cstdio>

#include "engine/core/NPrintableText.h"

namespace tools {

EngineLogEcho::EngineLogEcho(const char* tool) : echo_(&EngineLogEcho::Print, const_cast<char*>(tool)) {}

void EngineLogEcho::Print(const char* text, void* tool) {
  // The engine's lines name files escaped already: a backslash is kept, so
  // those escapes show once, and any control byte left is still escaped.
  std::fprintf(stderr, "%s: %s\n", static_cast<const char*>(tool),
               PrintableText(text, kPrintableWholeText, EPrintableBackslash::Kept).c_str());
}

}  // namespace tools
