/*
 * Sets up the standard descriptors and streams before Run starts, then returns what
 * FinishStandardStreams makes of Run's exit code.
 */
#include "tools/fontbake/FontBake.h"

#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  return tools::FinishStandardStreams("fontbake", fontbake::Run(argc, argv));
}
