#pragma once
// One hit of a collision query, copied by value. The default record is "no
// hit": no primitive, T at +infinity, everything else zero.

#include <limits>

#include "engine/core/NHandle.h"
#include "engine/core/math/NVecMath.h"
#include "engine/physics/NExpandedCollision.h"

struct NCollisionResult {
  // The primitive that was hit; none in a sweep's final record.
  NHandle Hit;
  // Where the mover's owner stands at the hit.
  NVec3 Position;
  // The piece's normal at the hit; a controller may change it.
  NVec3 Normal;
  // The piece's normal as found, before any change; slides and landings
  // use this one.
  NVec3 SurfaceNormal;
  // Fraction of the swept segment at the hit, in [0, 1]; +infinity for none.
  float T = std::numeric_limits<float>::infinity();
  // 0 from the engine's queries; overlap tests of other shapes may say where
  // across the mover's box they found their surface.
  float OverlapFraction = 0.0f;
  // Copy of the piece that was hit, its surface as the mover sees it.
  NExpandedCollision Piece;
};
