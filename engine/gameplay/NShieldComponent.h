#pragma once
// Tells whether an entity is shielded against a blow from a direction: while
// raised, the shield covers everything within 60 degrees of the entity's
// forward vector (its rotation applied to +x). Not saved.

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NShieldComponent : public NSerialComponent {
  NRTTI_DECLARE(NShieldComponent, NSerialComponent)

 public:
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  void SetShielded(bool shielded) { bShielded = shielded; }
  // True while raised and the direction's dot product with the forward
  // vector is at least 0.5. An entity without a spatial component has no
  // forward vector and is never shielded.
  bool Shields(const NVec3& direction);

  bool bShielded = false;
};
