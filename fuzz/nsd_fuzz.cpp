// libFuzzer target: nsd.
#include "fuzz/FuzzEntries.h"

// Forwards the input to FuzzNsd, then lets FuzzFrameUpkeep finish the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNsd(data, size);
  FuzzFrameUpkeep();
  return 0;
}
