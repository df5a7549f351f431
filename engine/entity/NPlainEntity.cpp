/*
 * Ties loose renderables to one entity: construction attaches the components, AddRenderable hands
 * each renderable to the renderer and the presentation, and SetParam answers matrix requests from
 * the entity's current transform. Each subsystem is reached through a pointer tested for null, so
 * the work of an absent one is skipped.
 */
#include "engine/entity/NPlainEntity.h"

#include <cstdio>

#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/entity/NRenderInterface.h"
#include "engine/entity/NSpatialInterface.h"

int32_t NPlainEntity::PlainEntityRenderableNum = 0;

namespace {
// Without a spatial subsystem the result is the identity.
NMat4 WorldMatrix(NEntity* entity) {
  NSpatialInterface* spatial = NSpatialInterface::Instance;
  return spatial ? spatial->GetWorldMatrix(entity) : NMat4();
}
}  // namespace

NPlainEntity::NPlainEntity() {
  if (NPresentationInterface* presentation = NPresentationInterface::Instance) {
    presentation->AddRenderableComponent(this);
    presentation->AddCameraComponent(this, NEntityGameHooks::Get().GetCamera());
  }
  if (NSpatialInterface* spatial = NSpatialInterface::Instance) spatial->AddSpatialComponent(this);
}

NPlainEntity::~NPlainEntity() {
  if (NPresentationInterface* presentation = NPresentationInterface::Instance)
    presentation->RemoveRenderables(this);
}

void NPlainEntity::AddRenderable(NRenderableInterface* renderable, NMaterialInterface* material,
                                 NHashedString group) {
  RenderGroupName = group;
  if (NRenderInterface* renderer = NRenderInterface::Instance) {
    if (NShaderParamInformant* informant = renderer->GetInformant(renderable))
      informant->SetDeferredSPI(this);
    if (material) renderer->SetMaterial(renderable, material);
    renderer->AddRenderableToRenderGroup(renderable, group);
  }
  // The name must differ each time, because the presentation replaces an entry of the same name.
  // With the counter at 7 this gives "__PLAIN_7", and the next call gets 8. The longest int32_t
  // needs 20 bytes with its terminator, so 32 suffice.
  char name[32];
  std::snprintf(name, sizeof name, "__PLAIN_%d", int(PlainEntityRenderableNum));
  if (NPresentationInterface* presentation = NPresentationInterface::Instance)
    presentation->AddRenderable(this, renderable, NHashedString(name));
  // Advances even when no presentation took the name.
  ++PlainEntityRenderableNum;
}

bool NPlainEntity::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                            NShaderParamInformant* asker) {
  static const NHashedString wvpMat("wvpMat");
  static const NHashedString worldMat("worldMat");
  NRenderInterface* renderer = NRenderInterface::Instance;
  if (mapping && renderer) {
    const NHashedString param = renderer->GetParamName(mapping);
    if (param == wvpMat) {
      NCamera* camera = NEntityGameHooks::Get().GetCameraForPass(passName);
      NPresentationInterface* presentation = NPresentationInterface::Instance;
      // With no camera for this pass, or no presentation, the identity stands in and "wvpMat"
      // equals the world matrix.
      const NMat4 viewProj = camera && presentation ? presentation->GetViewProjMatrix(camera) : NMat4();
      // Recomputed on every call, so a move of the entity or the camera shows
      // at the next draw.
      renderer->SetMatrixValue(mapping, WorldMatrix(this) * viewProj);
      return true;
    }
    if (param == worldMat) {
      renderer->SetMatrixValue(mapping, WorldMatrix(this));
      return true;
    }
  }
  // Reached for other parameter names, and for all of them when the mapping or the renderer is
  // null.
  return NShaderParamInformant::SetParam(mapping, passName, asker);
}

void NPlainEntity::Tick_CalcUpdate(float /*delta*/, unsigned char /*mask*/) {}

void NPlainEntity::Tick_CommitUpdate(float delta, unsigned char mask) {
  // The mask is tested as bits, so a tick combining the game phase with others still integrates.
  if (!(mask & kTickMaskGame)) return;
  if (NSpatialInterface* spatial = NSpatialInterface::Instance) spatial->Integrate(this, delta);
}
