#include "engine/present2d/NShadowComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/entity/NSpatialInterface.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

NShadowComponent::NShadowComponent() = default;

NShadowComponent::~NShadowComponent() { SetShadowRenderable(nullptr); }

NHashedString NShadowComponent::GetSerialDataTag() {
  static const NHashedString tag("Shadow");
  return tag;
}

void NShadowComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NShadowComponent::SetShadowRenderable(NRenderableInterface* renderable) {
  if (renderable == shadowRenderable) return;
  if (shadowRenderable) {
    if (NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(shadowRenderable);
    delete shadowRenderable;
  }
  shadowRenderable = renderable;
  if (shadowRenderable) shadowRenderable->SetDeferredSPI(this);
}

NMat4 NShadowComponent::GetWorldMat() {
  NSpatialInterface* spatial = NSpatialInterface::Instance;
  NEntity* entity = Owner;
  if (!spatial || !entity || !spatial->HasSpatialComponent(entity)) return NMat4();

  const NVec3 p = spatial->GetDrawnPosition(entity);
  NVec3 ground = p;
  NMat4 orientation;
  NVec3 hit, normal;
  if (spatial->ProbeGround(p, p + NVec3(0.0f, 0.0f, -kProbeDepth), hit, normal)) {
    ground = hit;
    const NVec3 yAxis = normal.cross(NVec3(1.0f, 0.0f, 0.0f)).getNormalized();
    const NVec3 xAxis = yAxis.cross(normal).getNormalized();
    orientation = CreateRotationMatrix(xAxis, yAxis, normal);
  }
  ground.z -= spatial->GetSkinDistance();
  const NVec3 scale = spatial->GetDrawnScale(entity) * scaleFactor;
  return CreateScaleMatrix(scale) * orientation * CreateTranslationMatrix(ground);
}

bool NShadowComponent::SetStatic(bool on) {
  if (!isStatic && on) frozenWorld = GetWorldMat();
  isStatic = on;
  return isStatic;
}

void NShadowComponent::UpdateStatic() {
  if (isStatic) frozenWorld = GetWorldMat();
}

bool NShadowComponent::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                NShaderParamInformant* asker) {
  static const NHashedString kWvp("wvpMat");
  if (!mapping || mapping->name != kWvp) return NShaderParamInformant::SetParam(mapping, passName, asker);
  NMat4 m = isStatic ? frozenWorld : GetWorldMat();
  NCameraComponent* camera = Owner ? Owner->GetComponent<NCameraComponent>() : nullptr;
  if (camera && camera->camera) m = m * camera->camera->getViewProjMatrix();
  mapping->SetMatrixValue(m);
  return true;
}
