// libFuzzer target: control_bindings.
#include "fuzz/FuzzEntries.h"

// Runs FuzzControlBindings on the input before the closing FuzzFrameUpkeep call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzControlBindings(data, size);
  FuzzFrameUpkeep();
  return 0;
}
