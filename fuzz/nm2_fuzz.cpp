// libFuzzer target: nm2.
#include "fuzz/FuzzEntries.h"

// Hands FuzzNm2 the whole input, then calls FuzzFrameUpkeep after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNm2(data, size);
  FuzzFrameUpkeep();
  return 0;
}
