#include "tools/common/EngineLogEcho.h"

#include <cstdio>

#include "engine/core/NPrintableText.h"

namespace tools {

EngineLogEcho::EngineLogEcho(const char* tool) : tool_(tool), echo_(&EngineLogEcho::Print, this) {}

void EngineLogEcho::Print(const char* text, void* self) {
  const EngineLogEcho& echo = *static_cast<const EngineLogEcho*>(self);
  // The engine names files escaped already: a backslash is kept, so that
  // its "\xNN" reads as it was written.
  std::fprintf(stderr, "%s: %s\n", echo.tool_, PrintablePath(text).c_str());
}

}  // namespace tools
