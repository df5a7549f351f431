#include "tools/nm2c/Nm2c.h"

#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  return tools::FinishStandardStreams("nm2c", nm2c::Run(argc, argv));
}
