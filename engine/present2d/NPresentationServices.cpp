/*
 * Connects the presentation classes to the entity framework, the application, the settings, the
 * video code and the renderer. Install fills their function entries and registers the component
 * and entity classes; Release empties the entries that are still ours and frees what is left. In
 * between, PreLoadEngineAssets makes the glyph sets, and LoadEngineAssets makes the fonts, the
 * camera and the two full-screen pass quads. The quads and the camera are shared through static
 * pointers, which the video entries also use to swap the pre-HUD material, so those pointers must
 * be null whenever their objects do not exist.
 */
#include "engine/present2d/NPresentationServices.h"

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NColorBlind.h"
#include "engine/present2d/NDepthBackdrop.h"
#include "engine/present2d/NDialogBackdrop.h"
#include "engine/present2d/NFinalPassMaterial.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/present2d/NLightComponent.h"
#include "engine/present2d/NPreHUDPassMaterial.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NResolutionSensitive.h"
#include "engine/present2d/NSPIComponent.h"
#include "engine/present2d/NShadowComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NDefaultRenderPathHandlers.h"
#include "engine/renderer/NRenderer.h"

// All three are owned here: LoadEngineAssets makes them, and UnloadLoadedAssets deletes them and
// sets them back to null.
NResSensQuad* NPresentationServices::PreHUDQuad = nullptr;
NResSensQuad* NPresentationServices::FinalQuad = nullptr;
NResSensCamera* NPresentationServices::EngineCamera = nullptr;

namespace {

// The master palette's place in the ordered shut-down.
constexpr int kSubPalShutdownStep = 3;
// No screen comes near this share of itself; more is a typing error.
constexpr float kMaxScreenShare = 8.0f;

// What the entity framework asks of this folder.
class Presentation : public NInterfacePresentation {
 public:
  NMat4 GetViewProjMatrix(NCamera* camera) override { return camera ? camera->getViewProjMatrix() : NMat4(); }
  void MoveCamera(NCamera* camera, float forward, float left, float up, float roll, float yaw,
                  float pitch) override {
    if (!camera) return;
    camera->moveForward(forward);
    camera->moveLeft(left);
    camera->moveUp(up);
    camera->adjustRoll(roll);
    camera->adjustYaw(yaw);
    camera->adjustPitch(pitch);
  }
  void AddRenderableComponent(NEntity* entity) override {
    if (entity) entity->AddComponent<NRenderableComponent>();
  }
  void AddCameraComponent(NEntity* entity, NCamera* camera) override {
    if (entity) entity->AddComponent<NCameraComponent>()->camera = camera;
  }
  // The entity must already have its renderable component, from AddRenderableComponent for
  // instance; without one the call is ignored and the renderable is not taken.
  void AddRenderable(NEntity* entity, NRenderableInterface* renderable, NHashedString name) override {
    NRenderableComponent* component = entity ? entity->GetComponent<NRenderableComponent>() : nullptr;
    if (component) component->AddRenderable(renderable, name);
  }
  void RemoveRenderables(NEntity* entity) override {
    NRenderableComponent* component = entity ? entity->GetComponent<NRenderableComponent>() : nullptr;
    if (component) component->RemoveRenderables();
  }
  // The object may be an entity, as SetEntityVisibility passes one. When Resolve finds no
  // renderable component nothing happens, and the other calls that use Resolve follow the same
  // rule.
  void SetRenderableVisibility(NRTTIBase* object, bool visible) override {
    if (NRenderableComponent* component = Resolve<NRenderableComponent>(object)) component->SetVisibility(visible);
  }
  // Copies two things: the visibility the source component keeps as its own, and the result of its
  // GetVisibility, which becomes the drawn state of the target. Both components must exist or
  // neither value is copied.
  void CopyRenderableVisibility(NRTTIBase* from, NRTTIBase* to) override {
    NRenderableComponent* source = Resolve<NRenderableComponent>(from);
    NRenderableComponent* target = Resolve<NRenderableComponent>(to);
    if (!source || !target) return;
    target->visibility = source->visibility;
    target->SetDrawnVisibility(source->GetVisibility());
  }
  void CopySubpalette(NEntity* from, NEntity* to) override {
    NSpriteComponent* source = from ? from->GetComponent<NSpriteComponent>() : nullptr;
    NSpriteComponent* target = to ? to->GetComponent<NSpriteComponent>() : nullptr;
    if (!source || !target) return;
    target->subpaletteName = source->subpaletteName;
    // This lookup runs with the new subpalette name and the target's old override; the second one
    // runs once both names are copied.
    target->TrySubpaletteLookup();
    target->overrideName = source->overrideName;
    target->TrySubpaletteLookup();
  }
  // Changes just one of the two names and leaves the other, then looks up again so that the sprite
  // follows the new name.
  void SetSubpalette(NRTTIBase* object, NHashedString name, bool asOverride) override {
    NSpriteComponent* sprite = Resolve<NSpriteComponent>(object);
    if (!sprite) return;
    (asOverride ? sprite->overrideName : sprite->subpaletteName) = name;
    sprite->TrySubpaletteLookup();
  }
  void PlayAnimation(NRTTIBase* object, NHashedString sequence, bool rewind, float rate) override {
    if (NAnimComponent* anim = Resolve<NAnimComponent>(object)) anim->Play(sequence, rewind, rate);
  }
  void StopAnimation(NRTTIBase* object, NHashedString sequence, bool rewind) override {
    if (NAnimComponent* anim = Resolve<NAnimComponent>(object)) anim->Stop(sequence, rewind);
  }
  void StopAllAnimations(NRTTIBase* object, bool rewind) override {
    if (NAnimComponent* anim = Resolve<NAnimComponent>(object)) anim->StopAll(rewind);
  }
  void StopAllAnimationsAndPlay(NRTTIBase* object, NHashedString sequence, bool rewind) override {
    if (NAnimComponent* anim = Resolve<NAnimComponent>(object)) anim->StopAllAndPlay(sequence, rewind);
  }
  void SetShadowStatic(NRTTIBase* object, bool on) override {
    if (NShadowComponent* shadow = Resolve<NShadowComponent>(object)) shadow->SetStatic(on);
  }
};

// Lives until exit, so the seam never outlives it.
Presentation& ThePresentation() {
  static Presentation presentation;
  return presentation;
}

void SetEntityVisibility(NEntity* entity, bool visible) { ThePresentation().SetRenderableVisibility(entity, visible); }

void SetCameraFOV(NCamera* camera, float degrees) {
  if (camera) camera->setFOV(degrees);
}

void ResolutionChanged(NResolutionSensitive* object, int width, int height) {
  if (object) object->ResolutionChanged(width, height);
}

bool PreHUDPassQuadExists() { return NPresentationServices::PreHUDQuad != nullptr; }

// Leaves the quad in place with a null material until SetPreHUDPassMaterial supplies the next one.
void DropPreHUDPassMaterial() {
  NResSensQuad* quad = NPresentationServices::PreHUDQuad;
  if (!quad) return;
  delete quad->material;
  quad->material = nullptr;
}

// Takes ownership of the material in every case: without a quad to hold it, it is deleted at once,
// so the caller must not use it afterwards unless the quad exists.
void SetPreHUDPassMaterial(NMaterial* material) {
  NResSensQuad* quad = NPresentationServices::PreHUDQuad;
  if (!quad) {
    delete material;
    return;
  }
  // Setting the material the quad already has must not delete it, or the quad would keep a
  // dangling pointer.
  if (quad->material != material) delete quad->material;
  quad->material = material;
}

NMaterial* NewPreHUDPassMaterial(int level) { return new NPreHUDPassMaterial(level); }
NMaterial* NewFinalPassMaterial() { return new NFinalPassMaterial(); }

// The target maker that was in place before Install, kept so that Release can put it back.
NDefaultRenderPathHandlers::ScreenSizedTargetFn gPreviousTargetMaker = nullptr;

NRenderTarget* MakeScreenSizedTarget(NHashedString name, float widthShare, float heightShare, NTextureFormat format,
                                     bool mips, bool depthStencil) {
  // Written as a negated test so that a NaN share, for which every comparison is false, is refused
  // too. Shares of 0.5 and 8 pass; 0, -1 and 9 are refused and the caller gets null.
  if (!(widthShare > 0.0f && heightShare > 0.0f && widthShare <= kMaxScreenShare &&
        heightShare <= kMaxScreenShare)) {
    NLog("NPresentationServices: render target \"%s\" of %g x %g of the screen skipped", name.getString(),
         double(widthShare), double(heightShare));
    return nullptr;
  }
  return new NResSensTarget(widthShare, heightShare, name, format, mips, depthStencil);
}

template <typename C>
void Register() {
  NDefaultCreationCallbacks::RegisterComponentClass<C>();
}

// Undoes Register, but only while the class name still leads to our handler, so a handler
// registered over it later stays.
template <typename C>
void Withdraw() {
  if (NDefaultCreationCallbacks::GetHandler(C::StaticGetClassName()) == &NDefaultCreationCallbacks::HandleComponent<C>)
    NDefaultCreationCallbacks::RegisterHandler(C::StaticGetClassName(), nullptr);
}

// Compares before clearing, so an entry that someone else has since taken over keeps its new
// function.
template <typename F>
void ClearPresentationHookIfOurs(F*& entry, F* ours) {
  if (entry == ours) entry = nullptr;
}

// Deletes a pass quad together with the material it owns.
void DeleteQuad(NResSensQuad*& quad) {
  // The pointer is taken by reference, so the static itself ends up null; a second call then
  // returns here.
  if (!quad) return;
  delete quad->material;
  quad->material = nullptr;
  delete quad;
  quad = nullptr;
}

}  // namespace

void NPresentationServices::Install() {
  NPresentationInterface::SetInstance(&ThePresentation());
  NAppServices::SetEntityVisibility = &SetEntityVisibility;
  NAppServices::PreLoadEngineAssets = &NPresentationServices::PreLoadEngineAssets;
  NAppServices::LoadEngineAssets = &NPresentationServices::LoadEngineAssets;
  NAppServices::UnloadEngineAssets = &NPresentationServices::UnloadEngineAssets;
  NAppServices::FinalPassChangesPicture = &NFinalPassMaterial::FiltersChangePicture;
  NSettingsServices::SetCameraFOV = &SetCameraFOV;
  NVideoServices::ResolutionChanged = &ResolutionChanged;
  NVideoServices::PreHUDPassQuadExists = &PreHUDPassQuadExists;
  NVideoServices::DropPreHUDPassMaterial = &DropPreHUDPassMaterial;
  NVideoServices::SetPreHUDPassMaterial = &SetPreHUDPassMaterial;
  NVideoServices::NewPreHUDPassMaterial = &NewPreHUDPassMaterial;
  NVideoServices::NewFinalPassMaterial = &NewFinalPassMaterial;
  // Guards against a second Install: without the test our own function would be saved as the
  // previous maker, and Release would then put it back instead of removing it.
  if (NDefaultRenderPathHandlers::MakeScreenSizedTarget != &MakeScreenSizedTarget) {
    gPreviousTargetMaker = NDefaultRenderPathHandlers::MakeScreenSizedTarget;
    NDefaultRenderPathHandlers::MakeScreenSizedTarget = &MakeScreenSizedTarget;
  }
  // Each class registered here needs its matching Withdraw in Release.
  Register<NRenderableComponent>();
  Register<NSpriteComponent>();
  Register<NCameraComponent>();
  Register<NSPIComponent>();
  Register<NLightComponent>();
  Register<NShadowComponent>();
  Register<NAnimComponent>();
  NDefaultEntityCreationCallbacks::RegisterEntityClass<NDepthBackdrop>();
  NDefaultEntityCreationCallbacks::RegisterEntityClass<NDialogBackdrop>();
  NColorBlind::InitMatrices();
  NShutdown::SetStep(kSubPalShutdownStep, &NSubPalMgr::DestroyInstance);
  NShutdown::AddRelease(&NPresentationServices::Release);
  NInterfaceAssets::Install();
}

// Takes the entries away first, so nothing reaches this code through them while the assets are
// being deleted. Tolerates assets that are already unloaded, since the unloading steps accept
// empty pointers and lists.
void NPresentationServices::Release() {
  if (NPresentationInterface::Instance == &ThePresentation()) NPresentationInterface::SetInstance(nullptr);
  ClearPresentationHookIfOurs(NAppServices::SetEntityVisibility, &SetEntityVisibility);
  ClearPresentationHookIfOurs(NAppServices::PreLoadEngineAssets, &NPresentationServices::PreLoadEngineAssets);
  ClearPresentationHookIfOurs(NAppServices::LoadEngineAssets, &NPresentationServices::LoadEngineAssets);
  ClearPresentationHookIfOurs(NAppServices::UnloadEngineAssets, &NPresentationServices::UnloadEngineAssets);
  ClearPresentationHookIfOurs(NAppServices::FinalPassChangesPicture, &NFinalPassMaterial::FiltersChangePicture);
  ClearPresentationHookIfOurs(NSettingsServices::SetCameraFOV, &SetCameraFOV);
  ClearPresentationHookIfOurs(NVideoServices::ResolutionChanged, &ResolutionChanged);
  ClearPresentationHookIfOurs(NVideoServices::PreHUDPassQuadExists, &PreHUDPassQuadExists);
  ClearPresentationHookIfOurs(NVideoServices::DropPreHUDPassMaterial, &DropPreHUDPassMaterial);
  ClearPresentationHookIfOurs(NVideoServices::SetPreHUDPassMaterial, &SetPreHUDPassMaterial);
  ClearPresentationHookIfOurs(NVideoServices::NewPreHUDPassMaterial, &NewPreHUDPassMaterial);
  ClearPresentationHookIfOurs(NVideoServices::NewFinalPassMaterial, &NewFinalPassMaterial);
  // The earlier maker returns only if ours is still in place; a maker installed over ours is left
  // working.
  if (NDefaultRenderPathHandlers::MakeScreenSizedTarget == &MakeScreenSizedTarget) {
    NDefaultRenderPathHandlers::MakeScreenSizedTarget = gPreviousTargetMaker;
    gPreviousTargetMaker = nullptr;
  }
  Withdraw<NRenderableComponent>();
  Withdraw<NSpriteComponent>();
  Withdraw<NCameraComponent>();
  Withdraw<NSPIComponent>();
  Withdraw<NLightComponent>();
  Withdraw<NShadowComponent>();
  Withdraw<NAnimComponent>();
  NDefaultEntityCreationCallbacks::RegisterMaker(NDepthBackdrop::StaticGetClassName(), nullptr);
  NDefaultEntityCreationCallbacks::RegisterMaker(NDialogBackdrop::StaticGetClassName(), nullptr);
  // Assets still held here (a start that never reached its end) go while
  // their renderer is still there.
  UnloadEngineAssets();
  NSpriteComponent::SubPalMap.clear();
  // The fonts and glyph sets are already gone after UnloadEngineAssets, so what remains for this
  // call is to clear the glyph-override entries.
  NInterfaceAssets::Release();
}

void NPresentationServices::PreLoadEngineAssets() { NInterfaceAssets::LoadGlyphSets(); }

void NPresentationServices::LoadEngineAssets() {
  NBaseGame* game = NBaseGame::GetInstance();
  if (!game) return;
  // Drops only what this function makes. The glyph sets from PreLoadEngineAssets must survive, so
  // UnloadEngineAssets would be the wrong call here.
  UnloadLoadedAssets();
  NInterfaceAssets::LoadFonts();

  static const NHashedString fov("FOV");
  const float degrees = NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, fov);
  // 1920 x 1080 gives about 1.78; the casts keep the division from being cut to the whole number
  // 1. A height of 0 gives 1 instead of a division by zero.
  const float aspect =
      game->screenHeight > 0 ? float(game->screenWidth) / float(game->screenHeight) : 1.0f;
  // The configured angle is in degrees and is converted for the constructor: 60 becomes about
  // 1.047.
  NResSensCamera* camera = new NResSensCamera(degrees * kDegreesToRadians, aspect, 0.01f, 1000.0f);
  camera->update();
  // Remembered apart from the game's own pointer, so that unloading can tell this camera from one
  // the game put in its place.
  EngineCamera = camera;
  game->camera = camera;

  NRenderer* r = NRenderer::GetInstance();
  PreHUDQuad = new NResSensQuad();
  r->AddRenderableToRenderGroup(PreHUDQuad, game->GetPreHUDGroupName());
  // The quad owns its material from here on: DeleteQuad and the pre-HUD drop and set entries
  // delete it through the quad.
  PreHUDQuad->material = game->GetNewPreHUDPassMaterial();
  FinalQuad = new NResSensQuad(1.0f, 1.0f, true);
  r->AddRenderableToRenderGroup(FinalQuad, game->GetFinalGroupName());
  FinalQuad->material = game->GetNewFinalPassMaterial();
  // Called once both quads exist and have their materials.
  game->OnRenderPipelineChanged();
  NDepthBackdrop::CreateForGame();
}

// The full unload: the fonts, quads and camera go first, then the glyph sets, the reverse of the
// order in which they were loaded.
void NPresentationServices::UnloadEngineAssets() {
  UnloadLoadedAssets();
  NInterfaceAssets::UnloadGlyphSets();
}

// Works on a partly loaded or empty state, which is why LoadEngineAssets can call it on the first
// start as well as on a reload.
void NPresentationServices::UnloadLoadedAssets() {
  DeleteQuad(PreHUDQuad);
  DeleteQuad(FinalQuad);
  NInterfaceAssets::UnloadFonts();
  if (!EngineCamera) return;
  // A game may have put a camera of its own in place; that one is its own.
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  // The game's pointer is cleared before the camera is deleted, and only when it is ours;
  // otherwise it would be left pointing at freed memory.
  if (game && game->camera == EngineCamera) game->camera = nullptr;
  delete EngineCamera;
  EngineCamera = nullptr;
}
