// libFuzzer target: nir.
#include "fuzz/FuzzEntries.h"

// Gives the raw bytes to FuzzNir, and ends with FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNir(data, size);
  FuzzFrameUpkeep();
  return 0;
}
