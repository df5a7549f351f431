/*
 * Sets up the entity that draws the scene's backdrop and lets its material be replaced later.
 * CreateForGame registers the entity with the game under a persistent name, the constructor gives
 * it one renderable, and AssignDepthBackdropMaterial finds that renderable again through both
 * names. The game may supply its own entity, renderable or material; where it returns null, the
 * default from this code is used.
 */
#include "engine/present2d/NDepthBackdrop.h"

#include "engine/app/NBaseGame.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

namespace {

NHashedString DepthBackdropShaderName() {
  static const NHashedString name("__Depth_Backdrop Shader");
  return name;
}

NBaseGame* DepthBackdropGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

}  // namespace

NDepthBackdrop::NDepthBackdrop() {
  NRenderableComponent* component = AddComponent<NRenderableComponent>();
  NBaseGame* game = DepthBackdropGame();
  NRenderable* renderable = game ? game->GetNewDepthBackdropRenderable() : nullptr;
  if (!renderable) renderable = new NDepthBackdropQuad();
  NRenderer::GetInstance()->AddRenderableToRenderGroup(
      renderable, game ? game->GetDefaultBackdropGroupName() : NBaseGame::BaseDefaultBackdropGroupName);
  // AssignDepthBackdropMaterial looks the renderable up by this same name, so the two must change
  // together.
  component->AddRenderable(renderable, gEmptyStr);
}

NDepthBackdrop::~NDepthBackdrop() {
  // Deletes the renderables through the component, whether the game supplied them or the
  // constructor made the default.
  if (NRenderableComponent* component = GetComponent<NRenderableComponent>()) component->DeleteRenderables();
}

NHashedString NDepthBackdrop::PersistentName() {
  static const NHashedString name("Depth Backdrop");
  return name;
}

void NDepthBackdrop::CreateForGame() {
  NBaseGame* game = DepthBackdropGame();
  // An entity already registered under the name stays, so a second call changes nothing.
  if (!game || !game->GameWantsDepthBackdrop() || game->GetPersistentEntity(PersistentName())) return;
  NEntity* entity = game->GetNewDepthBackdropEntity();
  if (!entity) entity = NEntityFactory::BuildEntity(gNullStr, StaticGetClassName());
  if (entity) game->SetPersistentEntity(PersistentName(), entity);
}

void NDepthBackdrop::AssignDepthBackdropMaterial(NMaterialInterface* material) {
  NBaseGame* game = DepthBackdropGame();
  NEntity* entity = game ? game->GetPersistentEntity(PersistentName()) : nullptr;
  NRenderableComponent* component = entity ? entity->GetComponent<NRenderableComponent>() : nullptr;
  NRenderableInterface* renderable = component ? component->GetRenderableByName(gEmptyStr) : nullptr;
  // The material belongs to this function from the call on. With no backdrop to take it, it is
  // deleted, so callers must not use or free the pointer afterwards unless they know it was
  // stored.
  if (!renderable) {
    delete material;
    return;
  }
  // The renderable may be the game's own type, so the material is swapped directly rather than
  // through SetOwnedMaterial. The one it held must have come from new.
  if (renderable->material != material) delete renderable->material;
  renderable->material = material;
}

// A z of 1 puts the quad at the far end of the depth range, behind the scene.
NDepthBackdropQuad::NDepthBackdropQuad() : NBackdropQuad(1.0f) {
  NBaseGame* game = DepthBackdropGame();
  NMaterial* own = game ? game->GetNewDepthBackdropMaterial() : nullptr;
  // Whichever material is chosen, the base quad's destructor deletes it, so the game has to return
  // a new one for each quad.
  material = own ? own : new NDepthBackdropMaterial();
}

NDepthBackdropMaterial::NDepthBackdropMaterial() {
  NShader* shader =
      NRenderer::GetInstance()->loadShader("__TROV_Depth_Backdrop.fxo", DepthBackdropShaderName());
  SetDefaultTechnique(shader, NHashedString("BackdropTech"));
}

NDepthBackdropMaterial::~NDepthBackdropMaterial() {
  if (NRenderer::Instance) NRenderer::Instance->unloadShader(DepthBackdropShaderName());
}

bool NDepthBackdropMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                      NShaderParamInformant* asker) {
  static const NHashedString kColour("BackdropColor");
  if (mapping && mapping->name == kColour) {
    // The same half grey, with alpha also at one half, is given for every pass; passName isn't
    // consulted.
    mapping->SetVectorValue(NVec4(0.5f, 0.5f, 0.5f, 0.5f));
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}
