/*
 * Loads a sprite's sheet, names it to the shader and builds the unit quad that sprites are drawn
 * with. The texture is held by name in the renderer: LoadTex takes one reference, and a second
 * load or the destructor gives it back under the stored name. SetParam answers with that same
 * name, so textureName and texture have to change together.
 */
#include "engine/present2d/NSprite.h"

#include "engine/renderer/NMaterial.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"
#include "engine/renderer/NTexture.h"

NSprite::NSprite() = default;

NSprite::~NSprite() {
  // Without a renderer there is no GL state left to clear, and asking for
  // one would start a new renderer.
  if (NRenderer::Instance) {
    if (NMaterialInterface* m = GetMaterial()) {
      NTechnique* technique = m->GetTechniqueForPass(gEmptyStr);
      if (technique && technique->shader) technique->shader->ClearAllParams();
    }
    if (texture) NRenderer::Instance->unloadTexture(textureName);
  }
  texture = nullptr;
  SetTemplate(nullptr);
}

NTexture* NSprite::LoadTex(const NString& path, NHashedString name, void (*prepare)(NImage&)) {
  NRenderer* r = NRenderer::GetInstance();
  // A sheet loaded before holds a reference of its own.
  if (texture) r->unloadTexture(textureName);
  // Overwritten only after the old sheet is released, since that release goes by the old name. The
  // name stays set even if loading yields no texture, and GetTextureDimensions then reports (0,
  // 0).
  textureName = name;
  texture = r->loadTexture(path.text, name, prepare);
  return texture;
}

bool NSprite::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  static const NHashedString kDiffuseMap("DiffuseMap");
  if (mapping && mapping->name == kDiffuseMap) {
    mapping->SetStringValue(textureName);
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

NVec2 NSprite::GetTextureDimensions() const {
  if (!texture) return NVec2(0.0f, 0.0f);
  return NVec2(float(texture->width), float(texture->height));
}

bool NSprite::CreateQuadTemplate(NMesh& mesh) {
  NMeshData data;
  data.vertexCount = 4;
  data.AddStream(StreamUsage_Position, std::vector<NVec3>{{-0.5f, -0.5f, 0.0f},
                                                          {0.5f, -0.5f, 0.0f},
                                                          {0.5f, 0.5f, 0.0f},
                                                          {-0.5f, 0.5f, 0.0f}});
  data.AddStream(StreamUsage_TexCoord0, std::vector<NVec2>{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
  // Two triangles share the diagonal from corner 0 to corner 2, both wound the same way.
  data.indices = {0, 1, 2, 0, 2, 3};
  return mesh.CreateBuffers(data);
}
