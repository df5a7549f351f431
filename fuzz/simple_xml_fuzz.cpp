// libFuzzer target: simple_xml.
#include "fuzz/FuzzEntries.h"

// Sends data and size to FuzzSimpleXml, then calls FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSimpleXml(data, size);
  FuzzFrameUpkeep();
  return 0;
}
