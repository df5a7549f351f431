/*
 * Provides the shared quads and materials for sprites and their drop shadows. The meshes build
 * fixed geometry once in their constructors, and the materials load a shader and answer the few
 * parameters that are the same for every instance. Other names go through
 * NShaderParamInformant::SetParam, along with the asker, so that per-instance values can be found
 * there.
 */
#include "game/crt/SpriteMaterials.h"

#include <vector>

#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NRenderData.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NVertBuf.h"
#include "game/crt/CRTParams.h"

namespace {
NHashedString SpritesShaderName() {
  static const NHashedString name("Sprites Shader");
  return name;
}
NHashedString ShadowsShaderName() {
  static const NHashedString name("Shadows Shader");
  return name;
}
}  // namespace

SpriteMaterial::SpriteMaterial() {
  SetDefaultTechnique(NRenderer::GetInstance()->loadShader("sprites.fxo", SpritesShaderName()),
                      NHashedString("SpriteTech"));
}

SpriteMaterial::~SpriteMaterial() {
  // Uses the name from SpritesShaderName, as the constructor did, so load and unload refer to the
  // same shader.
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(SpritesShaderName());
}

bool SpriteMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  static const NHashedString kMaskColor("MaskColor");
  // The null test comes first because mapping->name is read here; a null mapping falls through to
  // the informant call at the end.
  if (mapping && mapping->name == kMaskColor) {
    mapping->SetVectorValue(NVec4(1.0f, 0.0f, 1.0f, 1.0f));
    return true;
  }
  // The grid is fetched at each request rather than stored, so the material holds no copy that
  // could go stale.
  if (mapping && mapping->name == crt::N().gamePixelGrid) {
    mapping->SetVectorValue(crt::GamePixelGrid());
    return true;
  }
  // Names the informant's version explicitly, so NMaterial's own SetParam is bypassed, unlike in
  // NTSCMaterial.
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

VorlikSprite::VorlikSprite() {
  NMeshData data;
  data.vertexCount = 4;
  data.AddStream(StreamUsage_Position,
                 std::vector<NVec3>{{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}});
  data.AddStream(StreamUsage_TexCoord0, std::vector<NVec2>{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}});
  // The corners are listed row by row, lower row first, so the triangles share the edge between
  // corners 1 and 2. Both run clockwise seen with x to the right and y up; reordering the corners
  // means changing these indices too.
  data.indices = {0, 2, 1, 1, 2, 3};
  CreateBuffers(data);
}

VorlikSprite::~VorlikSprite() { AdoptBuffers(nullptr, nullptr); }

bool VorlikSprite::SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) {
  // Calls the informant's version directly, passing over any that NMesh may have.
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

ShadowMaterial::ShadowMaterial() {
  SetDefaultTechnique(NRenderer::GetInstance()->loadShader("shadows.fxo", ShadowsShaderName()),
                      NHashedString("ShadowTech"));
}

ShadowMaterial::~ShadowMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(ShadowsShaderName());
}

bool ShadowMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                              NShaderParamInformant* asker) {
  const crt::Names& n = crt::N();
  if (mapping && mapping->name == n.framePixels) {
    mapping->SetVectorValue(crt::FramePixels());
    return true;
  }
  if (mapping && mapping->name == n.gamePixelGrid) {
    mapping->SetVectorValue(crt::GamePixelGrid());
    return true;
  }
  if (mapping && mapping->name == n.shadowExtent) {
    // Sends the ellipse's own size, 6 and 3, without kMargin. The constructor of VorlikShadow
    // builds its quad from the same constants, so the two stay in step when they change.
    mapping->SetVectorValue(NVec4(VorlikShadow::kHalfWidth, VorlikShadow::kDepth, 0.0f, 0.0f));
    return true;
  }
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

VorlikShadow::VorlikShadow() {
  NMeshData data;
  data.vertexCount = 4;
  // The ellipse is cut out per game pixel; the quad reaches past it so that
  // each game pixel it holds is drawn at any size of the picture.
  constexpr float x = kHalfWidth + kMargin, top = kMargin, bottom = -kDepth - kMargin;
  // With the present constants x is 8, top is 2 and bottom is -5, so the quad measures 16 by 7 in
  // the local x-z plane. Only positions are added; there is no texture coordinate stream.
  data.AddStream(StreamUsage_Position,
                 std::vector<NVec3>{{-x, 0.0f, top}, {x, 0.0f, top}, {-x, 0.0f, bottom}, {x, 0.0f, bottom}});
  data.indices = {0, 2, 1, 1, 2, 3};
  CreateBuffers(data);
}

VorlikShadow::~VorlikShadow() { AdoptBuffers(nullptr, nullptr); }
