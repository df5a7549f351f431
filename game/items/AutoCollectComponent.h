#pragma once
// Gives a freshly built pickup one push in a random direction, length 100,
// on its first game step, added to whatever velocity it has. Nothing is
// saved, so a rebuilt pickup is pushed again.

#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class AutoCollectComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(AutoCollectComponent, NSerialComponent)

 public:
  AutoCollectComponent();
  ~AutoCollectComponent() override;

  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  // Arms the launch again.
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Game steps only: the launch, once.
  void Tick_CalcUpdate(float dt, unsigned char mask) override;
  void Tick_CommitUpdate(float dt, unsigned char mask) override;

  // The angle in radians that a draw of rand() gives.
  static float LaunchAngle(int draw);

  bool Launched = false;
};
