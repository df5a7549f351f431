#include "tools/crtmesh/CRTMesh.h"

#include "engine/core/NStandardDescriptors.h"
#include "tools/common/StandardStreams.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  tools::StartStandardStreams();
  return tools::FinishStandardStreams("crtmesh", crtmesh::Run(argc, argv));
}
