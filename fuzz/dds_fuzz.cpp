// libFuzzer target: dds.
#include "fuzz/FuzzEntries.h"

// Hands the input to FuzzDds unfiltered, empty input included, then FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDds(data, size);
  FuzzFrameUpkeep();
  return 0;
}
