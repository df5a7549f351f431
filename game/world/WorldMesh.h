#pragma once
// The drawable of the static tiles of one tile layer. For now its class data:
// where each sub-palette sits in the campaign's sub-palette atlas, which the
// atlas upload fills and every world mesh reads.

#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NMesh.h"

class WorldMesh : public NMesh {
  NRTTI_DECLARE(WorldMesh, NMesh)

 public:
  // Atlas position of each sub-palette, by sub-palette index.
  static NUtilVector<NVec2> SubPalAtlasCoords_Indexed;
  // 1 / the atlas size in pixels; 0 until an atlas is uploaded.
  static float RcpSubPalAtlasWidth;
  static float RcpSubPalAtlasHeight;
};
