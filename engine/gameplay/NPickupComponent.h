#pragma once
// Makes an entity an item that a carrier picks up and carries on its head,
// throws, puts away into its inventory and takes back out. Carrying uses
// the basing of both entities: the item becomes a hard-attached child of the
// carrier, written directly so that no "OnBased" runs. Every operation needs
// the item's spatial and basing components and the carrier's basing
// component (and the carrier's spatial component to take an item out); when
// one is missing it does nothing.

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;

class NPickupComponent : public NSerialComponent {
  NRTTI_DECLARE(NPickupComponent, NSerialComponent)

 public:
  // Where a carried item sits relative to its carrier.
  static const NVec3 kCarryOffset;
  // Out of the scene: where a stored item waits.
  static constexpr float kStoredHeight = 10000.0f;
  static constexpr float kPickupVolume = 0.8f;
  static constexpr float kThrowVolume = 0.45f;

  NPickupComponent();
  ~NPickupComponent() override;

  NHashedString GetSerialDataTag() override;
  // Nothing: carrying is rebuilt at run time.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Carried by carrier from now on, with the sound "Pickup" and its physics
  // off. A null carrier picks up nothing.
  void PickedUpBy(NEntity* carrier);
  // Leaves the carrier along the thrower's forward axis and upwards, both by
  // power, and may bounce once.
  void ThrownBy(NEntity* thrower, float power);
  // Off the carrier and out of the scene, its ticks suppressed and off the
  // game's dynamic-entity list. The carrier is not needed.
  void SentToInventoryBy(NEntity* carrier);
  // Back in play one unit ahead of the carrier, carried again.
  void RetrievedFromInventoryBy(NEntity* carrier);

 private:
  // The item becomes carrier's hard-attached child at the carry offset;
  // false, changing nothing, when either side has no basing component.
  bool AttachTo(NEntity* carrier);
};
