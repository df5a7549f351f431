/*
 * Opens the standard descriptors before starting the streams, then finishes them with Run's
 * result.
 */
#include "tools/mapc/MapCompiler.h"

#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  return tools::FinishStandardStreams("mapc", mapc::Run(argc, argv));
}
