#include "tools/npk/npk.h"

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  // Ctrl-C, TERM or HUP leave no temporary file behind.
  EndOutputsCleanlyOnInterrupt();
  return npk::Run(argc, argv);
}
