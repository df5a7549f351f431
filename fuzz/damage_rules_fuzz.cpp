// libFuzzer target: damage_rules.
#include "fuzz/FuzzEntries.h"

// Forwards data and size unchanged to FuzzDamageRules, then calls FuzzFrameUpkeep.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDamageRules(data, size);
  FuzzFrameUpkeep();
  return 0;
}
