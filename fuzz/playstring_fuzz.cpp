// libFuzzer target: playstring.
#include "fuzz/FuzzEntries.h"

// Gives FuzzPlayString the bytes with their size, then runs FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPlayString(data, size);
  FuzzFrameUpkeep();
  return 0;
}
