#include "tools/nddcook/nddcook.h"

#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  return tools::FinishStandardStreams("nddcook", nddcook::Run(argc, argv));
}
