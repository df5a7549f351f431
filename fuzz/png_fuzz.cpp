// libFuzzer target: png.
#include "fuzz/FuzzEntries.h"

// Runs FuzzPng on the input first, and FuzzFrameUpkeep second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPng(data, size);
  FuzzFrameUpkeep();
  return 0;
}
