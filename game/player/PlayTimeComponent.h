#pragma once
// The time the player has spent in control, in seconds: the frame delta of
// every frame (not the game step, so slow motion and fixed steps do not
// change it) while its owner is a player that is not indisposed. The level
// start sets it from the title card and the death sequence reads it.

#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class PlayTimeComponent : public NSerialComponent, public NTickableEngine {
  NRTTI_DECLARE(PlayTimeComponent, NSerialComponent)

 public:
  PlayTimeComponent();
  ~PlayTimeComponent() override;

  // The saved "PlayTime" when present.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // In the engine tick (mask bit 1): the frame delta, while the owner is a
  // player base that is not indisposed.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  void Tick_CommitUpdate(float, unsigned char) override {}

  float PlayTime = 0.0f;
};
