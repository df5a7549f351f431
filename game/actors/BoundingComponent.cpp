/*
 * Checks on each calculate tick whether the owner has left the allowed area, and asks its delete
 * component to remove it if so. The area comes from the world's camera bounds or from the default
 * camera's view. The collision box and the sprite frame are tested against it separately, and
 * either one still inside keeps the entity alive. That also sets bHasBeenInside, which ends the
 * grace of an entity that may start outside.
 */
#include "game/actors/BoundingComponent.h"

#include <cmath>

#include "engine/app/NBaseGame.h"
#include "engine/core/math/NMat4.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "game/actors/ActorWorldInterface.h"

namespace {

bool ReadFlag(NDefFileNode const& node, const char* key) {
  const NString* value = node.Keys(NHashedString(key));
  return value && value->GetBool();
}

}  // namespace

BoundingComponent::BoundingComponent() = default;
BoundingComponent::~BoundingComponent() = default;

void BoundingComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  MayStartOutside = ReadFlag(node, "MayStartOutside");
  IgnoreTop = ReadFlag(node, "IgnoreTop");
  IgnoreBottom = ReadFlag(node, "IgnoreBottom");
  IgnoreSides = ReadFlag(node, "IgnoreSides");
  CameraBounded = ReadFlag(node, "CameraBounded");
}

NHashedString BoundingComponent::GetSerialDataTag() {
  static const NHashedString tag("Bounding");
  return tag;
}

void BoundingComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void BoundingComponent::Tick_CalcUpdate(float /*dt*/, unsigned char /*mask*/) {
  ActorCameraBounds bounds = ActorWorldInterface::CameraBounds(false);
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  NCamera* camera = game ? game->GetDefaultCameraForComponents() : nullptr;
  // Without a camera, a CameraBounded entity falls back on the world's bounds fetched above.
  if (CameraBounded && camera) {
    const NVec3 c = camera->position;
    // The camera position is the centre of the view: with c.x equal to kHalfViewX the bounds run
    // from 0 to kRoomWidth.
    bounds.Left = c.x - kHalfViewX;
    bounds.Right = c.x + kHalfViewX;
    bounds.Top = c.y - kHalfViewY;
    bounds.Bottom = c.y + kHalfViewY;
  }

  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NDeleteComponent* deleter = Owner ? Owner->GetComponent<NDeleteComponent>() : nullptr;
  // Leaves before bHasBeenInside can change, since without a position nothing can be judged.
  if (!spatial || !deleter) return;
  const NVec3 position = spatial->Game_Curr.Position;

  // The comparisons are strict, so a box that just touches an edge is still in: with Left 0, a
  // maxX of 0 is inside and -1 is out.
  const auto isOut = [&](float minX, float minY, float maxX, float maxY) {
    return (!IgnoreSides && (maxX < bounds.Left || minX > bounds.Right)) ||
           (!IgnoreTop && maxY < bounds.Top) || (!IgnoreBottom && minY > bounds.Bottom);
  };

  // Stays false without an active primitive, which counts as inside, so such an entity is not
  // deleted here. The same holds for spriteOut without an animation component.
  bool boxOut = false;
  NCollisionComponent* collision = Owner->GetComponent<NCollisionComponent>();
  if (NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr) {
    const NAABB box =
        primitive->GetStandardTraversalAABB(position, position, AABBFlagGrowBySkin | AABBFlagAddOffset);
    boxOut = isOut(box.Min.x, box.Min.y, box.Max.x, box.Max.y);
  }

  bool spriteOut = false;
  if (NAnimComponent* anim = Owner->GetComponent<NAnimComponent>()) {
    // The frame's size as scale and its offset as translation.
    const NMat4 frame = anim->GetWorldMatrix();
    // The scale may be negative, as in a mirrored frame, and half extents must not be. A scale of
    // -32 with offset 4 at position 100 spans 88 to 120.
    const float halfW = 0.5f * std::fabs(frame.m[0]);
    const float halfH = 0.5f * std::fabs(frame.m[5]);
    const float cx = position.x + frame.m[12];
    const float cy = position.y + frame.m[13];
    spriteOut = isOut(cx - halfW, cy - halfH, cx + halfW, cy + halfH);
  }

  if (!boxOut || !spriteOut) {
    bHasBeenInside = true;
    return;
  }
  // Grace applies until the first tick inside; after that, leaving deletes the entity like any
  // other.
  if (MayStartOutside && !bHasBeenInside) return;
  deleter->TryDelete(true);
}

void BoundingComponent::Tick_CommitUpdate(float /*dt*/, unsigned char /*mask*/) {}
