#pragma once
// A lift platform that its riders steer from on board: each rider within the
// platform that looks up moves it up at 96 units per second, each one that
// crouches moves it down, and the two cancel. A rider sticking out over an
// edge does not count and is told which way to walk to get fully on board.
// The component only sets the platform's velocity; the platform's spatial
// integration moves it and its basing carries the riders. A move that runs
// into something leaves the platform on whole units.

#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NEntity;

class ElevatorComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(ElevatorComponent, NSerialComponent)

 public:
  static constexpr float kSpeedPerRider = 96.0f;
  // Allowance on each side of the platform's box.
  static constexpr float kBoundsTolerance = 1.0f;

  ElevatorComponent();
  ~ElevatorComponent() override;

  // Only the base: the component reads no keys.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Puts the rounding handler on the entity's spatial component.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the velocity comes from the riders every step.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // In game steps: the velocity from the riders.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  void Tick_CommitUpdate(float dt, unsigned char mask) override;

  // Whether entity lies within the platform in x (1 unit of allowance each
  // side). Otherwise suggestion is +1 when only its left side sticks out, -1
  // when only its right side does, 0 when both do or a box is missing.
  bool IsEntityWithinBounds(NEntity* entity, float& suggestion);
  // True when entity rides this platform without lying within it;
  // suggestion then says which way to walk.
  bool NeedsWalkSuggestion(NEntity* entity, float& suggestion);

  // The platform's set-position handler: a blocked move leaves it on whole
  // units; the carrying that follows the move takes its riders along.
  static void OnSetPosition(NEntity* entity, NVec3 const& position, bool blocked);
};
