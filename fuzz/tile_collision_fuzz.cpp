// libFuzzer target: tile_collision.
#include "fuzz/FuzzEntries.h"

// Feeds FuzzTileCollision the input, and finishes with one FuzzFrameUpkeep call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTileCollision(data, size);
  FuzzFrameUpkeep();
  return 0;
}
