// libFuzzer target: pal.
#include "fuzz/FuzzEntries.h"

// Feeds the bytes to FuzzPal, and calls FuzzFrameUpkeep when it returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPal(data, size);
  FuzzFrameUpkeep();
  return 0;
}
