// libFuzzer target: sfxgen.
#include "fuzz/FuzzEntries.h"

// Hands the input to FuzzSoundSource, then closes the run with FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSoundSource(data, size);
  FuzzFrameUpkeep();
  return 0;
}
