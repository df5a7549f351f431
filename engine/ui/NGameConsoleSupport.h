#pragma once
// Small helpers shared by the console's drawing and its line editing.

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NTimer.h"

namespace console_support {

inline NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

inline float Now() { return gTimer ? gTimer->getAbsoluteTime() : 0.0f; }

// Copies at most limit bytes of text into out (limit + 1 bytes) and ends it;
// returns the bytes copied.
inline int CopyCut(char* out, const char* text, int limit) {
  int n = 0;
  if (text)
    while (n < limit && text[n]) {
      out[n] = text[n];
      ++n;
    }
  out[n] = 0;
  return n;
}

}  // namespace console_support
