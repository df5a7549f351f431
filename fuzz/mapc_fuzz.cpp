// libFuzzer target: mapc.
#include "fuzz/FuzzEntries.h"

// Feeds the input to FuzzMapSource, with FuzzFrameUpkeep as the last step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMapSource(data, size);
  FuzzFrameUpkeep();
  return 0;
}
