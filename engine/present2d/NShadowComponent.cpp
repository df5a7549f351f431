/*
 * Places an entity's shadow on the ground and supplies its matrix when it is drawn.
 * SetShadowRenderable takes ownership of a renderable and names this component as its deferred
 * informant, which is how requests for wvpMat arrive at SetParam. SetParam takes the world matrix
 * either fresh from GetWorldMat, which probes for ground along Down, or from the copy frozen by
 * SetStatic, and then applies the owner's camera.
 */
#include "engine/present2d/NShadowComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/entity/NSpatialInterface.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderParams.h"

NShadowComponent::NShadowComponent() = default;

NShadowComponent::~NShadowComponent() { SetShadowRenderable(nullptr); }

void NShadowComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString kDown("Down"), kVector("Vector");
  const NDefFileNode& down = node.GetChildByName(kDown);
  if (down.Null) return;
  const NDefFileNode& vector = down.GetChildByName(kVector);
  if (vector.Null) return;
  NVec3 way(0.0f, 0.0f, 0.0f);
  AppendVector(vector, way);
  // A way of no length finds no ground: the default stands.
  if (way.dot(way) > 0.0f) Down = way.getNormalized();
}

NHashedString NShadowComponent::GetSerialDataTag() {
  static const NHashedString tag("Shadow");
  return tag;
}

void NShadowComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NShadowComponent::SetShadowRenderable(NRenderableInterface* renderable) {
  // Without this test, setting the same renderable again would delete it and then keep the dead
  // pointer.
  if (renderable == shadowRenderable) return;
  if (shadowRenderable) {
    if (NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(shadowRenderable);
    delete shadowRenderable;
  }
  shadowRenderable = renderable;
  if (!shadowRenderable) return;
  shadowRenderable->SetDeferredSPI(this);
  NRenderableComponent* renderables = Owner ? Owner->GetComponent<NRenderableComponent>() : nullptr;
  // A shadow added while its entity is hidden starts hidden too; with no renderable component it
  // starts visible.
  shadowRenderable->visible = !renderables || renderables->visibility;
}

NMat4 NShadowComponent::GetWorldMat() {
  NSpatialInterface* spatial = NSpatialInterface::Instance;
  NEntity* entity = Owner;
  if (!spatial || !entity || !spatial->HasSpatialComponent(entity)) return NMat4();

  const NVec3 p = spatial->GetDrawnPosition(entity);
  // If the probe finds nothing, the shadow stays at the entity's drawn position with the default
  // orientation.
  NVec3 ground = p;
  NMat4 orientation;
  NVec3 hit, normal;
  if (spatial->ProbeGround(p, p + Down * kProbeDepth, hit, normal)) {
    ground = hit;
    // Builds axes that lie in the ground plane: a normal of (0, 0, 1) gives y as (0, 1, 0) and x
    // as (1, 0, 0).
    const NVec3 yAxis = normal.cross(NVec3(1.0f, 0.0f, 0.0f)).getNormalized();
    const NVec3 xAxis = yAxis.cross(normal).getNormalized();
    orientation = CreateRotationMatrix(xAxis, yAxis, normal);
  }
  ground += Down * spatial->GetSkinDistance();
  const NVec3 scale = spatial->GetDrawnScale(entity) * scaleFactor;
  // Scale comes first and translation last, so the ground position is neither scaled nor turned.
  return CreateScaleMatrix(scale) * orientation * CreateTranslationMatrix(ground);
}

bool NShadowComponent::SetStatic(bool on) {
  // Only the change from moving to static takes a snapshot; repeating the call with true keeps the
  // old one, and UpdateStatic refreshes it.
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
  // The camera is applied on every request, so a frozen shadow still follows camera movement;
  // without a camera the world matrix goes out alone.
  if (camera && camera->camera) m = m * camera->camera->getViewProjMatrix();
  mapping->SetMatrixValue(m);
  return true;
}
