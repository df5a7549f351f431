// libFuzzer target: ndd.
#include "fuzz/FuzzEntries.h"

// Lets FuzzNdd work on the input, then runs FuzzFrameUpkeep once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNdd(data, size);
  FuzzFrameUpkeep();
  return 0;
}
