#include "tools/nm2c/Nm2c.h"

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  // Ctrl-C, TERM or HUP leave no temporary file behind.
  EndOutputsCleanlyOnInterrupt();
  return tools::FinishStandardStreams("nm2c", nm2c::Run(argc, argv));
}
