#include "tools/common/EngineLogEcho.h"

#include <cstdio>
#include <cstring>

#include "engine/core/NPrintableText.h"

namespace tools {

EngineLogEcho::EngineLogEcho(const char* tool, Lines lines)
    : tool_(tool), lines_(lines), echo_(&EngineLogEcho::Print, this) {}

void EngineLogEcho::Print(const char* text, void* self) {
  const EngineLogEcho& echo = *static_cast<const EngineLogEcho*>(self);
  if (echo.lines_ == Lines::ButWriteFailures) {
    static const char kFailed[] = "; left as it was";
    const size_t length = std::strlen(text), tail = sizeof kFailed - 1;
    if (length >= tail && std::strcmp(text + length - tail, kFailed) == 0) return;
  }
  // The engine names files escaped already: a backslash is kept, so that
  // its "\xNN" reads as it was written.
  std::fprintf(stderr, "%s: %s\n", echo.tool_, PrintablePath(text).c_str());
}

}  // namespace tools
