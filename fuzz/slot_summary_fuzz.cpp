// libFuzzer target: slot_summary.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input's size picks the variant: a run meets each alike at the cost of one.
  FuzzSlotSummary(data, size, int(size % 2));
  FuzzFrameUpkeep();
  return 0;
}
