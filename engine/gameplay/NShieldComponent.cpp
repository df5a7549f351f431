#include "engine/gameplay/NShieldComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/physics/NSpatialComponent.h"

NHashedString NShieldComponent::GetSerialDataTag() {
  static const NHashedString tag("Shield");
  return tag;
}

void NShieldComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool NShieldComponent::Shields(const NVec3& direction) {
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
  if (!spatial || !bShielded) return false;
  // A copy: turning a rotation into a vector normalises it, and asking must
  // not change the entity.
  NQuat rotation = spatial->Game_Curr.Rotation;
  const NVec3 forward = rotation.toVector();
  return direction.dot(forward) >= 0.5f;
}
