// libFuzzer target: ini.
#include "fuzz/FuzzEntries.h"

// Passes the bytes to FuzzIni; FuzzFrameUpkeep then closes the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzIni(data, size);
  FuzzFrameUpkeep();
  return 0;
}
