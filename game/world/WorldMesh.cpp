#include "game/world/WorldMesh.h"

NUtilVector<NVec2> WorldMesh::SubPalAtlasCoords_Indexed;
// Constant-initialised: no start-up code touches them.
float WorldMesh::RcpSubPalAtlasWidth = 0.0f;
float WorldMesh::RcpSubPalAtlasHeight = 0.0f;
