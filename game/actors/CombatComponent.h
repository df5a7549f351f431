#pragma once
// Fighting. On an actor it tells which attack sequence plays and remembers
// the enemy last struck for the HUD. On a weapon (definition key "Role"
// "weapon") it runs the hit test in every game step: every shape the weapon
// overlaps, now or along its wielder's movement in this step, is damaged
// once per contact; then a downward thrust bounces the wielder, an upward
// one stops its rise, or a hit that did no damage pushes it back; and the
// breakable blocks under the weapon's box break.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NUtilSet.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class CombatComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(CombatComponent, NSerialComponent)

 public:
  // Ticks before the default priority, so hits land before bodies move.
  static constexpr int kTickPriority = -50;
  // Chains of handlers and attachments are a few links long.
  static constexpr int kMaxInstigatorHops = 16;

  CombatComponent();
  ~CombatComponent() override;

  // "Role" ("weapon", any case, makes it a weapon), "Damage", "Knockback",
  // "Falloff", then the saved target handles.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // TargetEnemy and DefaultTargetEnemy.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Which attack sequences play on the entity's animation (current or not);
  // all false without one.
  bool IsAttacking();
  bool IsCoolingDown();
  bool IsStabUp();
  bool IsUpThrust();
  bool IsDownThrust();
  bool IsVerticalAttack();

  void Tick_CalcUpdate(float step, unsigned char mask) override;
  // A weapon's hit test in game steps, along the movement its wielder's
  // integration will make in this step.
  void Tick_CommitUpdate(float step, unsigned char mask) override;

  // The hit test; displacement is the wielder's movement expected in this
  // step. The step length is not read.
  void DoWeaponTest(float step, NVec3 const& displacement);

  // Who is behind damage the object of the handle causes: handlers where
  // there are handler components, attachment parents elsewhere, until the
  // answer stops changing. A chain that loops back, or runs on past
  // kMaxInstigatorHops, ends at the last object reached, with one log line.
  static NHandle ResolveInstigator(NHandle const& handle);

  bool bIsWeapon = false;
  // Shapes damaged during the current contact, by handle: a shape freed and
  // another made in its memory is never taken for the old one.
  NUtilSet<NHandle> AlreadyHit;
  // Every shape the latest test met, counting or not, with repeats.
  NUtilVector<NHandle> CurrentHits;
  // Scratch: members of AlreadyHit to forget after a test.
  NUtilVector<NHandle> Released;
  // The enemy last struck (on the player: last striking it), and the one the
  // HUD shows when that one is gone.
  NHandle TargetEnemy;
  NHandle DefaultTargetEnemy;
  int32_t Damage = 0;
  float Knockback = 0.0f;
  float Falloff = 1.0f;

 private:
  bool IsPlaying(NHashedString sequence);
  void ForgetFinishedContacts();
};
