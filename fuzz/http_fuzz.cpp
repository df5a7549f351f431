// libFuzzer target: http.
#include "fuzz/FuzzEntries.h"

// Runs FuzzHttp on the unmodified bytes, followed by FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHttp(data, size);
  FuzzFrameUpkeep();
  return 0;
}
