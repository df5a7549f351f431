// libFuzzer target: map.
#include "fuzz/FuzzEntries.h"

// Hands the input to FuzzMap, and calls FuzzFrameUpkeep once that returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMap(data, size);
  FuzzFrameUpkeep();
  return 0;
}
