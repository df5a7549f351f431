#pragma once
// Marks an actor that can crouch and holds its stance, which the side-view
// player rewrites on every calculate tick; the player's attack, throw and
// animation choices and the lifts it rides read it.

#include <cstdint>

#include "engine/entity/NSerialComponent.h"

enum CrouchState : int32_t {
  CrouchState_Standing = 0,
  CrouchState_Crouching = 1,
  CrouchState_LookingUp = 2,
};

class CrouchComponent : public NSerialComponent {
  NRTTI_DECLARE(CrouchComponent, NSerialComponent)

 public:
  CrouchComponent();
  ~CrouchComponent() override;

  // Only the base: the component reads no keys.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the stance is set afresh every tick.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  int32_t CrouchState = CrouchState_Standing;
};
