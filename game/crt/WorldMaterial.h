#pragma once
// The material of every world mesh, static and animated: the world effect
// and what it needs to recolour tiles through sub-palettes. The atlas's
// three slot colours take the colours of the cell's sub-palette, read from
// the sub-palette atlas; the see-through magenta is not drawn.

#include "engine/renderer/NMaterial.h"

class WorldMaterial : public NMaterial {
 public:
  // Loads "world.fxo" as "World Shader" (shared by every world material),
  // technique "WorldTech".
  WorldMaterial();
  ~WorldMaterial() override;
  WorldMaterial(const WorldMaterial&) = delete;
  WorldMaterial& operator=(const WorldMaterial&) = delete;

  // "MaskColor" magenta, "DiffuseMap" the tile atlas "Texture_WorldTiles",
  // "SubpaletteAtlasMap" "Texture_Subpalette_Atlas", "RcpSubPalAtlasDims"
  // 1 / the sub-palette atlas width; every other name goes down the chain.
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;
};
