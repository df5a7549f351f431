/*
 * Prepares the standard streams, runs the converter, and passes its exit code through
 * FinishStandardStreams.
 */
#include "tools/ddsconv/DDSConv.h"

#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  return tools::FinishStandardStreams("ddsconv", ddsconv::Run(argc, argv));
}
