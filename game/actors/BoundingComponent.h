#pragma once
// Deletes its entity once the entity has wholly left the visible area: the
// view of the default game camera (one room around its position), or the
// world's camera bounds. Both the collision box and the sprite frame must be
// out; each side may be ignored, and an entity may be allowed to start
// outside, counting only once it has been inside. Nothing calls it: it acts
// on its own tick.

#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"
#include "game/world/VorlikRoomSize.h"

class BoundingComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(BoundingComponent, NSerialComponent)

 public:
  static constexpr float kHalfViewX = 0.5f * kRoomWidth;
  static constexpr float kHalfViewY = 0.5f * kRoomHeight;

  BoundingComponent();
  ~BoundingComponent() override;

  // "MayStartOutside", "IgnoreTop", "IgnoreBottom", "IgnoreSides" and
  // "CameraBounded" as booleans; a missing key gives false.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: a loaded entity starts its grace again.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The whole check, in every calculate phase of both masks.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  void Tick_CommitUpdate(float dt, unsigned char mask) override;

  bool MayStartOutside = false;
  bool bHasBeenInside = false;
  bool IgnoreTop = false;
  bool IgnoreBottom = false;
  bool IgnoreSides = false;
  bool CameraBounded = false;
};
