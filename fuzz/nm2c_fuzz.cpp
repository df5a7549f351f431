// libFuzzer target: nm2c.
#include "fuzz/FuzzEntries.h"

// Runs FuzzTuneSource on the input, followed by one FuzzFrameUpkeep call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTuneSource(data, size);
  FuzzFrameUpkeep();
  return 0;
}
