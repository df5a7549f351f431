// libFuzzer target: wav.
#include "fuzz/FuzzEntries.h"

// Hands data and size to FuzzWav, then runs FuzzFrameUpkeep once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWav(data, size);
  FuzzFrameUpkeep();
  return 0;
}
