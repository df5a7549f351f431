// libFuzzer target: slot_summary.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSlotSummary(data, size);
  FuzzFrameUpkeep();
  return 0;
}
