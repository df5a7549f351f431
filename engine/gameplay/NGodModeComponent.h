#pragma once
// A switch that keeps accepted damage from taking health. The game flips it
// on the player from its console; nothing else touches it, and it is not
// saved.

#include "engine/entity/NSerialComponent.h"

class NGodModeComponent : public NSerialComponent {
  NRTTI_DECLARE(NGodModeComponent, NSerialComponent)

 public:
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  bool bGodMode = false;
};
