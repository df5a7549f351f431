#pragma once
// The player's remaining lives and the lives a run starts with. The level
// start takes one on a respawn; the death and title sequences and the one-up
// action read and change them. Lives may fall below 0: the game-over card
// is chosen by lives below 1.

#include <cstdint>

#include "engine/entity/NSerialComponent.h"

class LivesComponent : public NSerialComponent {
  NRTTI_DECLARE(LivesComponent, NSerialComponent)

 public:
  LivesComponent();
  ~LivesComponent() override;

  // "Default" sets both counts; then the saved "Lives" and "StartingLives",
  // each only when present.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // "Lives", then "StartingLives".
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  int32_t Lives = 0;
  int32_t StartingLives = 0;
};
