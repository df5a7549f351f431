#pragma once
// What damage dealers need of the health subsystem: one damage event as a
// plain record, the process-wide list of damage modifiers that every damage
// call runs first, and the health operations a weapon uses. The health
// component lives in a later folder; it registers itself here when it
// starts (and runs dModifyDamage at the start of each of its damage
// calls). Until then no object has health: nothing is found, so nothing is
// damaged, knocked back or refused.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/math/NVecMath.h"

class NComponent;
class NRTTIBase;

// The three handles of a damage event by role; 0 is no role.
enum EDamageRole : int32_t {
  DamageRole_None = 0,
  DamageRole_Instigator = 1,
  DamageRole_Causer = 2,
  DamageRole_Target = 3,
};

// One hit, kill or heal, built on the stack by whoever deals it.
struct DamageInstance {
  // The one ultimately responsible.
  NHandle Instigator;
  // What delivered it: a weapon's combat component, a touching entity.
  NHandle Causer;
  // The entity that owns the health being damaged.
  NHandle Target;
  int32_t Damage = 0;
  NHashedString DamageType = NHashedString();
  // Horizontal knockback speed, and its decay per second.
  float Knockback = 0.0f;
  float Falloff = 0.0f;
  // Only the x of its normalised form pushes.
  NVec3 Direction;
  // Reached this health from a weak point.
  bool Forwarded = false;
  // The target accepted it; dealers read it back.
  bool Applied = false;
  // A downward thrust may bounce off the target.
  bool CanBounce = true;
};

class NDamageInterface {
 public:
  virtual ~NDamageInterface() = default;

  // The health component that governs object (found by the Resolve rules,
  // then followed along the weak-point chain to the health it forwards to),
  // or null; *forwarded (when given) tells whether a step was made.
  virtual NComponent* ResolveHealth(NRTTIBase* object, bool* forwarded) = 0;
  // The whole damage pipeline of that health, dModifyDamage first.
  virtual void Damage(NComponent* health, DamageInstance& damage) = 0;
  // Whether the record may hurt that health now; changes nothing.
  virtual bool CanBeDamagedBy(NComponent* health, DamageInstance& damage) = 0;
  // Offers the record's knockback to that health; deals no damage.
  virtual void ApplyKnockback(NComponent* health, DamageInstance& damage) = 0;

  // Run in order at the start of every damage call; empty at start. The game
  // puts its damage rules here at start-up.
  static NDelegate<VOID_TYPE, DamageInstance&> dModifyDamage;

  // The registered health subsystem, or null. Not owned: whoever registers
  // it clears it (SetInstance(nullptr)) before it dies.
  static NDamageInterface* Instance;
  static void SetInstance(NDamageInterface* damage) { Instance = damage; }
};
