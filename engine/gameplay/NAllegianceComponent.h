#pragma once
// Puts an entity on a side. Two sides are enemies exactly when both exist and
// differ; only an enemy hurts a health or drains a mana pool. Nothing is
// saved: the side comes from the definition.

#include <cstdint>

#include "engine/entity/NSerialComponent.h"

enum EAllegiance : int32_t {
  Allegiance_None = 0,
  Allegiance_Player = 1,
  Allegiance_Enemy = 2,
  Allegiance_Environmental = 3,
};

class NAllegianceComponent : public NSerialComponent {
  NRTTI_DECLARE(NAllegianceComponent, NSerialComponent)

 public:
  // "Name": "None", "Player", "Enemy" or "Environmental" (any case); any
  // other text keeps the side it had.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // False when either side is missing, else whether the two differ.
  static bool IsEnemy(NAllegianceComponent* a, NAllegianceComponent* b);
  // True when either side is missing, else whether the two agree.
  static bool IsFriendly(NAllegianceComponent* a, NAllegianceComponent* b);

  EAllegiance Allegiance = Allegiance_None;
};
