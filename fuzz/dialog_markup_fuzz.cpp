// libFuzzer target: dialog_markup.
#include "fuzz/FuzzEntries.h"

// Lets FuzzDialogMarkup consume the input before FuzzFrameUpkeep ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDialogMarkup(data, size);
  FuzzFrameUpkeep();
  return 0;
}
