#pragma once
// A second, simpler pool of points beside health: drained only by a hostile
// source, with a short pause after each drain (a second for the player, a
// quarter second and a bit for anyone else), refilled by code. Raises
// "OnDamaged" and "OnDepleted". Not saved: a loaded entity starts from its
// definition.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NEntity;

class NManaComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NManaComponent, NSerialComponent)

 public:
  NManaComponent();
  ~NManaComponent() override;

  // Drains amount: ignored while the pause runs, when the pool is empty, or
  // when the owner has a side and a live source is not its enemy. A negative
  // amount refills, but never past MaxMana.
  void Damage(int amount, NHandle source);
  // Refills up to MaxMana; no events.
  void Heal(int amount, NHandle source);
  void ResetMana() { Mana = MaxMana; }
  void SetMana(int value);
  void SetMaxMana(int value);

  // "Max" as SetMaxMana, then "Default" as SetMana.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  // The pause runs down in game steps.
  void Tick_CalcUpdate(float step, unsigned char mask) override;
  void Tick_CommitUpdate(float step, unsigned char mask) override;

  // (owner, source)
  NDelegate<VOID_TYPE, NEntity*, NHandle> dOnDepleted;
  NDelegate<VOID_TYPE, NEntity*, NHandle> dOnDamaged;
  int32_t Mana = 3;
  int32_t MaxMana = 3;
  // Until the next drain is accepted; runs below 0.
  float RemDamageDelay = 0.0f;
};
