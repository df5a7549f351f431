// libFuzzer target: fontbake.
#include "fuzz/FuzzEntries.h"

// Sends the input through FuzzFontSource, then calls FuzzFrameUpkeep without it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFontSource(data, size);
  FuzzFrameUpkeep();
  return 0;
}
