/*
 * Sets up the standard streams, runs sfxgen and exits with what FinishStandardStreams returns.
 */
#include "tools/sfxgen/SfxGen.h"

#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  return tools::FinishStandardStreams("sfxgen", sfxgen::Run(argc, argv));
}
