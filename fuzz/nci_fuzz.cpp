// libFuzzer target: nci.
#include "fuzz/FuzzEntries.h"

// Passes data and size straight to FuzzNci, then calls FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNci(data, size);
  FuzzFrameUpkeep();
  return 0;
}
