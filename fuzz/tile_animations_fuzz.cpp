// libFuzzer target: tile_animations.
#include "fuzz/FuzzEntries.h"

// Passes the unmodified input to FuzzTileAnimations, then runs FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTileAnimations(data, size);
  FuzzFrameUpkeep();
  return 0;
}
