#pragma once
// A tool keeps no log, yet the engine code it runs says in its log why a
// file did not read or write: while this is alive, those lines of the
// constructing thread go to standard error as "<tool>: <line>", every byte
// outside printable ASCII escaped and nothing cut, since the reason comes
// last.

#include "engine/core/NLogger.h"

namespace tools {

class EngineLogEcho {
 public:
  enum class Lines {
    All,
    // All but the output writer's own failure ("...; left as it was"),
    // which the tool says itself once it has failed.
    ButWriteFailures,
  };
  // tool must outlive the echo.
  explicit EngineLogEcho(const char* tool, Lines lines = Lines::All);

 private:
  static void Print(const char* text, void* self);

  const char* tool_;
  Lines lines_;
  NLogEcho echo_;
};

}  // namespace tools
