// libFuzzer target: uv.
#include "fuzz/FuzzEntries.h"

// Runs FuzzGlyphMapping on the input, with FuzzFrameUpkeep as the final step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzGlyphMapping(data, size);
  FuzzFrameUpkeep();
  return 0;
}
