// libFuzzer target: tga.
#include "fuzz/FuzzEntries.h"

// Lets FuzzTga read the input, with FuzzFrameUpkeep called right after.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTga(data, size);
  FuzzFrameUpkeep();
  return 0;
}
