// libFuzzer target: tile_customs.
#include "fuzz/FuzzEntries.h"

// Gives the input bytes to FuzzTileCustoms, then calls FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTileCustoms(data, size);
  FuzzFrameUpkeep();
  return 0;
}
