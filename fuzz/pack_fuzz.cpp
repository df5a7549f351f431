// libFuzzer target: pack.
#include "fuzz/FuzzEntries.h"

// Passes the input to FuzzPack with no size check, then FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPack(data, size);
  FuzzFrameUpkeep();
  return 0;
}
