#include "tools/ddsconv/DDSConv.h"

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  // Ctrl-C, TERM or HUP leave no temporary file behind.
  EndOutputsCleanlyOnInterrupt();
  return ddsconv::Run(argc, argv);
}
