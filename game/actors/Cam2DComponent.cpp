#include "game/actors/Cam2DComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/actors/ActorWorldInterface.h"

namespace {

struct CameraKeys {
  NHashedString extent{"Extent"}, vector{"Vector"};
  NHashedString extended{"bExtendedCamera"}, extents{"CameraExtents"}, smoothX{"bSmoothExtentsX"},
      smoothY{"bSmoothExtentsY"}, extendedExtents{"ExtendedExtents"};
};
const CameraKeys& CameraKeySet() {
  static const CameraKeys keys;
  return keys;
}

// The dead zone of half size (w, h) around p applied to the camera c; where
// the two limits cross, the upper one wins.
float DeadZone(float c, float p, float half) { return std::min(p + half, std::max(c, p - half)); }

// The centre kept half a view inside the bounds; bounds narrower than the
// view give the upper limit.
NVec2 ClampToBounds(NVec2 v, ActorCameraBounds const& b) {
  return NVec2(
      std::min(b.Right - Cam2DComponent::kHalfViewX, std::max(v.x, b.Left + Cam2DComponent::kHalfViewX)),
      std::min(b.Bottom - Cam2DComponent::kHalfViewY, std::max(v.y, b.Top + Cam2DComponent::kHalfViewY)));
}

}  // namespace

Cam2DComponent::Cam2DComponent() = default;
Cam2DComponent::~Cam2DComponent() = default;

void Cam2DComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  CameraExtents = GetVector(node.GetChildByName(CameraKeySet().extent).GetChildByName(CameraKeySet().vector));
  DoEZLoad(node, CameraKeySet().extended, bExtendedCamera);
  DoEZLoad(node, CameraKeySet().extents, CameraExtents);
  DoEZLoad(node, CameraKeySet().smoothX, bSmoothExtentsX);
  DoEZLoad(node, CameraKeySet().smoothY, bSmoothExtentsY);
  DoEZLoad(node, CameraKeySet().extendedExtents, ExtendedExtents);
}

NHashedString Cam2DComponent::GetSerialDataTag() {
  static const NHashedString tag("Cam2D");
  return tag;
}

void Cam2DComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, CameraKeySet().extended, bExtendedCamera);
  DoEZSave(section, CameraKeySet().extents, CameraExtents);
  DoEZSave(section, CameraKeySet().smoothX, bSmoothExtentsX);
  DoEZSave(section, CameraKeySet().smoothY, bSmoothExtentsY);
  DoEZSave(section, CameraKeySet().extendedExtents, ExtendedExtents);
}

NCamera* Cam2DComponent::GetCamera() {
  NCameraComponent* component = Owner ? Owner->GetComponent<NCameraComponent>() : nullptr;
  return component ? component->camera : nullptr;
}

NVec3 Cam2DComponent::GetCameraPosition(bool bExtended, bool& bStillExtended) {
  NCamera* camera = GetCamera();
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!camera || !spatial) return NVec3();

  const NVec3 c = camera->position;
  const NVec3 p = spatial->Render_Curr.Position;
  const NVec3 q = spatial->Render_Prev.Position;
  const float dX = std::fabs(c.x - q.x);
  const float dY = std::fabs(c.y - q.y);

  float w = CameraExtents.x;
  float h = CameraExtents.y;
  if (bExtended) {
    // In extended mode the extension never grows.
    ExtendedExtents = NVec2(std::min(ExtendedExtents.x, dX), std::min(ExtendedExtents.y, dY));
    w = std::max(CameraExtents.x, ExtendedExtents.x);
    h = std::max(CameraExtents.y, ExtendedExtents.y);
    bStillExtended = ExtendedExtents.x > CameraExtents.x || ExtendedExtents.y > CameraExtents.y;
    if (bStillExtended) {
      // The horizontal extension shrinks only while the camera lies behind
      // the entity relative to where it faces.
      if (NFacingComponent* facing = Owner->GetComponent<NFacingComponent>()) {
        if (facing->Facing == EFacing_Left)
          bSmoothExtentsX = c.x > q.x;
        else if (facing->Facing == EFacing_Right)
          bSmoothExtentsX = q.x > c.x;
      }
      bSmoothExtentsY = true;
    }
  } else {
    ExtendedExtents = NVec2(dX, dY);
    bSmoothExtentsX = bSmoothExtentsY = false;
  }

  const NVec2 followed(DeadZone(c.x, p.x, w), DeadZone(c.y, p.y, h));
  const NVec2 clamped = ClampToBounds(followed, ActorWorldInterface::CameraBounds(false));
  return NVec3(clamped.x, clamped.y, c.z);
}

void Cam2DComponent::Update(float dt) {
  NCamera* camera = GetCamera();
  if (!camera || !Owner || !Owner->GetComponent<NSpatialComponent>()) return;
  // The mode is its own out-flag: extended mode ends by itself once the
  // extension fits inside CameraExtents.
  const NVec3 position = GetCameraPosition(bExtendedCamera, bExtendedCamera);
  camera->setPos(position);
  if (bExtendedCamera) SmoothExtension(dt);
}

void Cam2DComponent::SmoothExtension(float dt) {
  if (bSmoothExtentsX)
    ExtendedExtents.x = std::max(0.0f, ExtendedExtents.x - dt * std::max(kMinShrinkSpeed, ExtendedExtents.x));
  if (bSmoothExtentsY)
    ExtendedExtents.y = std::max(0.0f, ExtendedExtents.y - dt * std::max(kMinShrinkSpeed, ExtendedExtents.y));
}

void Cam2DComponent::InitCamera() {
  NCamera* camera = GetCamera();
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (camera && spatial) {
    const NVec3 p = spatial->Render_Curr.Position;
    camera->setPos(NVec3(p.x, p.y, kPlacedDepth));
    bool unused = false;
    camera->setPos(GetCameraPosition(false, unused));
  }
  bSmoothExtentsX = bSmoothExtentsY = false;
}

NVec3 Cam2DComponent::GetAltCameraPositionForTransition(NVec3 const& shift, POINT direction) {
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return NVec3();

  // Without a second camera the entity's own one still shows the room
  // being left.
  NCamera* second = ActorWorldInterface::TransitionCamera();
  if (!second) second = GetCamera();
  const NVec3 c = second ? second->position : NVec3();
  const NVec3 p = spatial->Render_Curr.Position - shift;
  const NVec3 q = spatial->Render_Prev.Position - shift;
  ExtendedExtents = NVec2(std::fabs(c.x - q.x), std::fabs(c.y - q.y));
  bSmoothExtentsX = bSmoothExtentsY = false;

  NVec2 v(c.x, c.y);
  if (direction.x == 0) v.x = DeadZone(c.x, p.x, CameraExtents.x);
  if (direction.y == 0) v.y = DeadZone(c.y, p.y, CameraExtents.y);
  const NVec2 clamped = ClampToBounds(v, ActorWorldInterface::CameraBounds(true));
  return NVec3(clamped.x, clamped.y, c.z);
}
