#include "tools/crtmesh/CRTMesh.h"

#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  return crtmesh::Run(argc, argv);
}
