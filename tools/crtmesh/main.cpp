#include "tools/crtmesh/CRTMesh.h"

#include "engine/core/NOutputFile.h"
#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  // Ctrl-C, TERM or HUP leave no temporary file behind.
  EndOutputsCleanlyOnInterrupt();
  return tools::FinishStandardStreams("crtmesh", crtmesh::Run(argc, argv));
}
