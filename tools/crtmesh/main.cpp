#include "tools/crtmesh/CRTMesh.h"

int main(int argc, char** argv) { return crtmesh::Run(argc, argv); }
