// libFuzzer target: nddcook_xml.
#include "fuzz/FuzzEntries.h"

// Sends the input to FuzzCookXml before the per-input FuzzFrameUpkeep call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCookXml(data, size);
  FuzzFrameUpkeep();
  return 0;
}
