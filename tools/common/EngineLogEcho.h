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
  // tool must outlive the echo.
  explicit EngineLogEcho(const char* tool);

 private:
  static void Print(const char* text, void* self);

  const char* tool_;
  NLogEcho echo_;
};

}  // namespace tools
