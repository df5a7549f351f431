// libFuzzer target: console.
#include "fuzz/FuzzEntries.h"

// Passes the input bytes to FuzzConsole, with FuzzFrameUpkeep following it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzConsole(data, size);
  FuzzFrameUpkeep();
  return 0;
}
