// libFuzzer target: crtmesh.
#include "fuzz/FuzzEntries.h"

// Gives the input to FuzzMeshSource, then finishes with FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMeshSource(data, size);
  FuzzFrameUpkeep();
  return 0;
}
