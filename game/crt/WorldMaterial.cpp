/*
 * Supplies the world effect with its textures, mask colour and scales. The constructor loads the
 * shared shader and sets its technique, SetParam answers five parameter names, and the destructor
 * unloads the shader under the name it was loaded by.
 */
#include "game/crt/WorldMaterial.h"

#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/CRTParams.h"
#include "game/world/WorldMesh.h"

namespace {

struct WorldMaterialNames {
  NHashedString shader{"World Shader"}, technique{"WorldTech"}, maskColor{"MaskColor"},
      diffuseMap{"DiffuseMap"}, subpaletteAtlasMap{"SubpaletteAtlasMap"}, rcpDims{"RcpSubPalAtlasDims"},
      tiles{"Texture_WorldTiles"}, subpalettes{"Texture_Subpalette_Atlas"};
};
const WorldMaterialNames& WorldMaterialNameSet() {
  // The names are hashed on the first call rather than before main; later calls only hand back the
  // same object.
  static const WorldMaterialNames names;
  return names;
}

}  // namespace

WorldMaterial::WorldMaterial() {
  SetDefaultTechnique(NRenderer::GetInstance()->loadShader("world.fxo", WorldMaterialNameSet().shader),
                      WorldMaterialNameSet().technique);
}

WorldMaterial::~WorldMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(WorldMaterialNameSet().shader);
}

bool WorldMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                             NShaderParamInformant* asker) {
  if (mapping) {
    const WorldMaterialNames& n = WorldMaterialNameSet();
    if (mapping->name == n.maskColor) {
      mapping->SetVectorValue(NVec4(1.0f, 0.0f, 1.0f, 1.0f));
      return true;
    }
    // Both maps are answered with the name of a texture, not with a texture object.
    if (mapping->name == n.diffuseMap) {
      mapping->SetStringValue(n.tiles);
      return true;
    }
    if (mapping->name == n.subpaletteAtlasMap) {
      mapping->SetStringValue(n.subpalettes);
      return true;
    }
    if (mapping->name == crt::N().gamePixelGrid) {
      mapping->SetVectorValue(crt::GamePixelGrid());
      return true;
    }
    if (mapping->name == n.rcpDims) {
      mapping->SetFloatValue(WorldMesh::RcpSubPalAtlasWidth);
      return true;
    }
  }
  // Goes straight to NShaderParamInformant::SetParam, not to NMaterial's; a null mapping ends here
  // too.
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}
