/*
 * Moves the camera by one rule, Follow, which pulls its old position into a dead zone around the
 * entity and then clamps it to the camera bounds. The rule runs on two sets of fields: the drawn
 * ones, with render positions and the real camera, and Stepped, with game positions and a camera
 * position of its own. In both, Follow comes before Shrink, because it caps the extension by the
 * present distance and sets the flags Shrink obeys. InitCamera and the transition methods measure
 * the extension afresh, so a later extended follow starts from the real gap.
 */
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
// Built on the first call, so the names are hashed once and not during static initialisation.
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
  // The order of min and max decides the narrow case: with Left 0, Right 100 and a half view of
  // 60, max gives at least 60 and min then brings it to 40.
  return NVec2(
      std::min(b.Right - Cam2DComponent::kHalfViewX, std::max(v.x, b.Left + Cam2DComponent::kHalfViewX)),
      std::min(b.Bottom - Cam2DComponent::kHalfViewY, std::max(v.y, b.Top + Cam2DComponent::kHalfViewY)));
}

// One follow's fields, drawn or stepped.
struct FollowFields {
  // References, so Follow and Shrink write straight into whichever set they were given; the struct
  // must not outlive that set.
  NVec2& extension;
  bool& smoothX;
  bool& smoothY;
};

// The followed camera position from the camera at c, the entity at p and
// its position before at q; updates the extension and the smoothing flags.
NVec3 Follow(NEntity* owner, NVec3 const& cameraExtents, NVec3 const& c, NVec3 const& p, NVec3 const& q,
             bool bExtended, bool& bStillExtended, FollowFields f) {
  // The distance is taken to the earlier position q, while the dead zone below lies around the
  // current p, so the entity's latest movement does not count into the extension.
  const float dX = std::fabs(c.x - q.x);
  const float dY = std::fabs(c.y - q.y);

  float w = cameraExtents.x;
  float h = cameraExtents.y;
  if (bExtended) {
    // In extended mode the extension never grows.
    f.extension = NVec2(std::min(f.extension.x, dX), std::min(f.extension.y, dY));
    // The extension matters only beyond the normal dead zone: with CameraExtents.x 16, an
    // extension of 40 gives a half width of 40, and one of 10 gives 16 again.
    w = std::max(cameraExtents.x, f.extension.x);
    h = std::max(cameraExtents.y, f.extension.y);
    // One axis still too wide keeps the mode on for both. The normal branch does not write this
    // flag, so a caller's value survives there.
    bStillExtended = f.extension.x > cameraExtents.x || f.extension.y > cameraExtents.y;
    if (bStillExtended) {
      // The horizontal extension shrinks only while the camera lies behind
      // the entity relative to where it faces.
      if (NFacingComponent* facing = owner->GetComponent<NFacingComponent>()) {
        // Without a facing component, or with a facing that is neither left nor right, smoothX
        // keeps its former value.
        if (facing->Facing == EFacing_Left)
          f.smoothX = c.x > q.x;
        else if (facing->Facing == EFacing_Right)
          f.smoothX = q.x > c.x;
      }
      f.smoothY = true;
    }
  } else {
    // Normal mode keeps recording the gap, so extended mode switched on later starts with a dead
    // zone that already reaches the camera.
    f.extension = NVec2(dX, dY);
    f.smoothX = f.smoothY = false;
  }

  // With c.x 100 and w 16, an entity at 130 gives limits 114 and 146 and moves the camera to 114;
  // an entity at 110 gives 94 and 126 and leaves it at 100.
  const NVec2 followed(DeadZone(c.x, p.x, w), DeadZone(c.y, p.y, h));
  const NVec2 clamped = ClampToBounds(followed, ActorWorldInterface::CameraBounds(false));
  return NVec3(clamped.x, clamped.y, c.z);
}

// Large extensions shrink in proportion to their size, small ones at the fixed minimum, and
// neither goes below 0. With dt 0.1, 96 loses 9.6 and becomes 86.4, while 20 loses 4.8 and becomes
// 15.2.
void Shrink(FollowFields f, float dt) {
  if (f.smoothX)
    f.extension.x = std::max(0.0f, f.extension.x - dt * std::max(Cam2DComponent::kMinShrinkSpeed, f.extension.x));
  if (f.smoothY)
    f.extension.y = std::max(0.0f, f.extension.y - dt * std::max(Cam2DComponent::kMinShrinkSpeed, f.extension.y));
}

FollowFields Fields(Cam2DComponent::SteppedFollow& s) {
  return FollowFields{s.ExtendedExtents, s.bSmoothExtentsX, s.bSmoothExtentsY};
}

}  // namespace

Cam2DComponent::Cam2DComponent() = default;
Cam2DComponent::~Cam2DComponent() = default;

void Cam2DComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  // The definition's extent goes in first, so that a saved CameraExtents loaded below replaces it.
  CameraExtents = GetVector(node.GetChildByName(CameraKeySet().extent).GetChildByName(CameraKeySet().vector));
  DoEZLoad(node, CameraKeySet().extended, bExtendedCamera);
  DoEZLoad(node, CameraKeySet().extents, CameraExtents);
  DoEZLoad(node, CameraKeySet().smoothX, bSmoothExtentsX);
  DoEZLoad(node, CameraKeySet().smoothY, bSmoothExtentsY);
  DoEZLoad(node, CameraKeySet().extendedExtents, ExtendedExtents);
  // Stepped.Camera is not among the saved fields; InitCamera is what places it on the entity.
  Stepped.bExtendedCamera = bExtendedCamera;
  Stepped.bSmoothExtentsX = bSmoothExtentsX;
  Stepped.bSmoothExtentsY = bSmoothExtentsY;
  Stepped.ExtendedExtents = ExtendedExtents;
}

NHashedString Cam2DComponent::GetSerialDataTag() {
  static const NHashedString tag("Cam2D");
  return tag;
}

void Cam2DComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  // The game steps' follow: the drawn one depends on the frames.
  DoEZSave(section, CameraKeySet().extended, Stepped.bExtendedCamera);
  // Both follows share this one value, so it has no stepped counterpart.
  DoEZSave(section, CameraKeySet().extents, CameraExtents);
  DoEZSave(section, CameraKeySet().smoothX, Stepped.bSmoothExtentsX);
  DoEZSave(section, CameraKeySet().smoothY, Stepped.bSmoothExtentsY);
  DoEZSave(section, CameraKeySet().extendedExtents, Stepped.ExtendedExtents);
}

// Looked up anew on each call; null without an owner or a camera component, so callers have to
// check.
NCamera* Cam2DComponent::GetCamera() {
  NCameraComponent* component = Owner ? Owner->GetComponent<NCameraComponent>() : nullptr;
  return component ? component->camera : nullptr;
}

NVec3 Cam2DComponent::GetCameraPosition(bool bExtended, bool& bStillExtended) {
  NCamera* camera = GetCamera();
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (!camera || !spatial) return NVec3();
  return Follow(Owner, CameraExtents, camera->position, spatial->Render_Curr.Position, spatial->Render_Prev.Position,
                bExtended, bStillExtended, FollowFields{ExtendedExtents, bSmoothExtentsX, bSmoothExtentsY});
}

void Cam2DComponent::Update(float dt) {
  NCamera* camera = GetCamera();
  // Checked here too, because GetCameraPosition would answer (0, 0, 0) and the camera would be
  // sent to the origin.
  if (!camera || !Owner || !Owner->GetComponent<NSpatialComponent>()) return;
  // The mode is its own out-flag: extended mode ends by itself once the
  // extension fits inside CameraExtents.
  const NVec3 position = GetCameraPosition(bExtendedCamera, bExtendedCamera);
  camera->setPos(position);
  // Tested after the follow, so a mode that has just ended shrinks nothing more.
  if (bExtendedCamera) SmoothExtension(dt);
}

void Cam2DComponent::SmoothExtension(float dt) {
  Shrink(FollowFields{ExtendedExtents, bSmoothExtentsX, bSmoothExtentsY}, dt);
}

void Cam2DComponent::StepUpdate(float dt, bool transitioning) {
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  // The real camera is not moved here, but it is required so that both follows run under the same
  // condition.
  if (!GetCamera() || !spatial) return;
  if (transitioning) {
    Stepped.bExtendedCamera = true;
    return;
  }
  // The mode goes in by value and comes out by reference, so Follow decides by the old value and
  // may then clear it.
  Stepped.Camera = Follow(Owner, CameraExtents, Stepped.Camera, spatial->Game_Curr.Position,
                          spatial->Game_Prev.Position, Stepped.bExtendedCamera, Stepped.bExtendedCamera, Fields(Stepped));
  if (Stepped.bExtendedCamera) Shrink(Fields(Stepped), dt);
}

void Cam2DComponent::SetExtendedCamera(bool extended) { bExtendedCamera = Stepped.bExtendedCamera = extended; }

void Cam2DComponent::InitCamera() {
  NCamera* camera = GetCamera();
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  if (camera && spatial) {
    const NVec3 p = spatial->Render_Curr.Position;
    // Starting from the entity's own place, the follow below finds it inside the dead zone, and
    // only the bounds can still move the camera.
    camera->setPos(NVec3(p.x, p.y, kPlacedDepth));
    bool unused = false;
    camera->setPos(GetCameraPosition(false, unused));
    const NVec3 g = spatial->Game_Curr.Position;
    Stepped.Camera = Follow(Owner, CameraExtents, NVec3(g.x, g.y, kPlacedDepth), g, spatial->Game_Prev.Position, false,
                            unused, Fields(Stepped));
  }
  // Follow has cleared these already when it ran; this covers an entity without a camera or a
  // spatial component.
  bSmoothExtentsX = bSmoothExtentsY = false;
  Stepped.bSmoothExtentsX = Stepped.bSmoothExtentsY = false;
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
  // The stepped camera moved into the new room with the followed one.
  const NVec3 stepped = Stepped.Camera - shift;
  // Only the distance is stored; Stepped.Camera itself stays in the new room's frame.
  const NVec3 steppedQ = spatial->Game_Prev.Position - shift;
  Stepped.ExtendedExtents = NVec2(std::fabs(stepped.x - steppedQ.x), std::fabs(stepped.y - steppedQ.y));
  Stepped.bSmoothExtentsX = Stepped.bSmoothExtentsY = false;

  NVec2 v(c.x, c.y);
  // For a direction of (1, 0), x stays at the second camera's and y follows the entity; the clamp
  // below still acts on both.
  if (direction.x == 0) v.x = DeadZone(c.x, p.x, CameraExtents.x);
  if (direction.y == 0) v.y = DeadZone(c.y, p.y, CameraExtents.y);
  const NVec2 clamped = ClampToBounds(v, ActorWorldInterface::CameraBounds(true));
  return NVec3(clamped.x, clamped.y, c.z);
}

NVec3 Cam2DComponent::GetCameraPositionForTransitionEnd() {
  bool unused = false;
  const NVec3 end = GetCameraPosition(false, unused);
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  // The stepped mode flag is left as it was, since the out-flag is a local, so the next game step
  // can still follow in extended mode.
  if (GetCamera() && spatial)
    Stepped.Camera = Follow(Owner, CameraExtents, Stepped.Camera, spatial->Game_Curr.Position,
                            spatial->Game_Prev.Position, false, unused, Fields(Stepped));
  return end;
}
