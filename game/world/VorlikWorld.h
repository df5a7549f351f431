#pragma once
// The tile world of the loaded map. For now only the lookup from a cell's
// collision type to its physical-material name.

#include "engine/core/NHashedString.h"
#include "game/world/VorlikTileType.h"

class VorlikWorld {
 public:
  // The material name of a tile type; the null name for a value that is
  // no tile type, which matches none of the materials.
  static NHashedString GetPhysMatForTileType(VorlikTileType type);
};
