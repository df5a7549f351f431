#include "tools/nddcook/nddcook.h"

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  // Ctrl-C, TERM or HUP leave no temporary file behind.
  EndOutputsCleanlyOnInterrupt();
  return tools::FinishStandardStreams("nddcook", nddcook::Run(argc, argv));
}
