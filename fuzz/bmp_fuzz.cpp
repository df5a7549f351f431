// libFuzzer target: bmp.
#include "fuzz/FuzzEntries.h"

// Hands the raw input to FuzzBmp, then runs FuzzFrameUpkeep once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBmp(data, size);
  FuzzFrameUpkeep();
  return 0;
}
