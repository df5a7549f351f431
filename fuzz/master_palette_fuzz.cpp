// libFuzzer target: master_palette.
#include "fuzz/FuzzEntries.h"

// Runs FuzzMasterPalette over the input, then FuzzFrameUpkeep, which takes no input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMasterPalette(data, size);
  FuzzFrameUpkeep();
  return 0;
}
