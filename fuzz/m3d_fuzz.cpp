// libFuzzer target: m3d.
#include "fuzz/FuzzEntries.h"

// Gives FuzzM3d the input as it came, then calls FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzM3d(data, size);
  FuzzFrameUpkeep();
  return 0;
}
