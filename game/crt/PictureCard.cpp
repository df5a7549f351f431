/*
 * Builds and manages the full-viewport quad that shows one picture. FillCardQuad fills the mesh,
 * AttachCardQuad hands it to an entity's renderable component, and CardQuad and DeleteCardQuad
 * reach it again through that component.
 */
#include "game/crt/PictureCard.h"

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NMesh.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"
#include "game/crt/QuadMesh.h"

namespace crt {

bool FillCardQuad(NMesh& mesh) {
  // The corners must run counterclockwise from the bottom left, because FillQuadMesh assigns
  // texture coordinates by position in this array.
  const NVec3 corners[4] = {NVec3(-1.0f, -1.0f, 0.0f), NVec3(1.0f, -1.0f, 0.0f), NVec3(1.0f, 1.0f, 0.0f),
                            NVec3(-1.0f, 1.0f, 0.0f)};
  return FillQuadMesh(mesh, corners);
}

// The mapping is dereferenced at once, so callers must pass a non-null one.
bool SetCardParam(NShaderParamMapping* mapping, NHashedString texParam, NHashedString texture) {
  static const NHashedString kScroll("Scroll");
  if (mapping->name == texParam) {
    mapping->SetStringValue(texture);
  } else if (mapping->name == kScroll) {
    mapping->SetFloatValue(0.0f);
  } else {
    return false;
  }
  return true;
}

void AttachCardQuad(NEntity& entity, NMesh* quad, NHashedString group) {
  NRenderableComponent* component = entity.AddComponent<NRenderableComponent>();
  NRenderer::GetInstance()->AddRenderableToRenderGroup(quad, group);
  // CardQuad looks the quad up under this same name, so the two must change together.
  component->AddRenderable(quad, gEmptyStr);
}

NRenderableInterface* CardQuad(NEntity& entity) {
  NRenderableComponent* component = entity.GetComponent<NRenderableComponent>();
  return component ? component->GetRenderableByName(gEmptyStr) : nullptr;
}

void DeleteCardQuad(NEntity& entity) {
  if (NRenderableComponent* component = entity.GetComponent<NRenderableComponent>()) component->DeleteRenderables();
}

}  // namespace crt
