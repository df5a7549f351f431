/*
 * Builds the popup panel's quad with its own material and finds it again through the game's
 * persistent entities. The material loads its shader and texture under fixed names and unloads
 * them by the same names. Its SetParam turns width and height, which NPopupComponent::Render
 * writes, into the panel's matrix.
 */
#include "engine/ui/NPopupBackdrop.h"

#include "engine/app/NBaseGame.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

namespace {

NHashedString ShaderName() {
  static const NHashedString name("Popup Backdrop Shader");
  return name;
}
NHashedString TextureName() {
  static const NHashedString name("Popup Backdrop Texture");
  return name;
}

}  // namespace

PopupBackdropMaterial::PopupBackdropMaterial() {
  NRenderer* r = NRenderer::GetInstance();
  SetDefaultTechnique(r->loadShader("popupbackdrop.fxo", ShaderName()), NHashedString("BackdropTech"));
  r->loadTexture("dialog_backdrop.dds", TextureName(), nullptr);
}

PopupBackdropMaterial::~PopupBackdropMaterial() {
  // With no renderer left there is nothing to unload from.
  if (!NRenderer::Instance) return;
  NRenderer::Instance->unloadShader(ShaderName());
  NRenderer::Instance->unloadTexture(TextureName());
}

bool PopupBackdropMaterial::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                     NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat"), kTexture("BackdropTexture");
  if (mapping && mapping->name == kWvp) {
    // Scaling comes first so that the offset is not scaled too. For a quad reaching from -1 to 1,
    // a height of 0.2 puts the centre at -0.8 and the edges at -1 and -0.6, a fifth of the screen.
    mapping->SetMatrixValue(CreateScaleMatrix(NVec3(width, height, 1.0f)) *
                            CreateTranslationMatrix(NVec3(0.0f, height - 1.0f, 0.0f)));
    return true;
  }
  if (mapping && mapping->name == kTexture) {
    mapping->SetStringValue(TextureName());
    return true;
  }
  return NMaterial::SetParam(mapping, passName, asker);
}

PopupBackdropQuad::PopupBackdropQuad() : NBackdropQuad(1.0f) { material = new PopupBackdropMaterial(); }

NPopupBackdrop::NPopupBackdrop() {
  PopupBackdropQuad* quad = new PopupBackdropQuad();
  quad->visible = false;
  // FindQuad asks for this same empty name, so the two must change together.
  AddComponent<NRenderableComponent>()->AddRenderable(quad, gEmptyStr);
}

NPopupBackdrop::~NPopupBackdrop() {
  if (NRenderableComponent* component = GetComponent<NRenderableComponent>()) component->DeleteRenderables();
}

NHashedString NPopupBackdrop::PersistentName() {
  static const NHashedString name("Popup Backdrop");
  return name;
}

PopupBackdropQuad* NPopupBackdrop::FindQuad() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  // A missing game, entity or component carries null through to the result. NPopupComponent looks
  // the quad up at each use instead of keeping the pointer, so a removed backdrop reads as null.
  NPopupBackdrop* backdrop =
      game ? Cast<NPopupBackdrop>(game->GetPersistentEntity(PersistentName())) : nullptr;
  NRenderableComponent* component = backdrop ? backdrop->GetComponent<NRenderableComponent>() : nullptr;
  NRenderableInterface* renderable = component ? component->GetRenderableByName(gEmptyStr) : nullptr;
  // Only the panel's own quad carries its material.
  return dynamic_cast<PopupBackdropQuad*>(renderable);
}
