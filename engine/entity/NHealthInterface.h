#pragma once
// What the engine needs of the health subsystem: whether an entity's health
// holds its motion still (knockback, stun), the chance to end a knockback at
// a wall, and the maximum, healing and damage that logic texts ask for. The
// health component lives in a later folder; it registers itself here when it
// starts, and until then no entity has health: motion is never held, walls
// end nothing and the logic leaves its health actions to the game.
//
// Every call reaches "the governing health" of an object: the health
// component related to it by the Resolve rules, followed from a weak point
// to the health it forwards its damage to.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/entity/DamageInstance.h"

class NComponent;
class NEntity;
class NRTTIBase;
struct NCollisionResult;

class NHealthInterface {
 public:
  virtual ~NHealthInterface() = default;

  // True while the governing health holds the entity's own motion still;
  // false without one.
  virtual bool SuppressMotion(NRTTIBase* object) = 0;
  // Lets the governing health end its current knockback after the entity
  // ran into a wall with this hit; nothing without one.
  virtual void ConditionalKillKnockback(NRTTIBase* object, NCollisionResult const& hit) = 0;

  // The current health and the maximum of the governing health, or with
  // resolve false of the object's own health component without following a
  // weak point; false (both untouched) without one.
  virtual bool GetHealthValues(NRTTIBase* /*object*/, bool /*resolve*/, int& /*health*/, int& /*maximum*/) {
    return false;
  }
  // The governing health's maximum in out; false (out untouched) without one.
  virtual bool GetMaxHealth(NRTTIBase* /*object*/, int& /*out*/) { return false; }
  // Sets the maximum and holds the current health within 0 and it.
  virtual void SetMaxHealth(NRTTIBase* /*object*/, int /*maximum*/) {}
  // Heals by the record's Damage up to the maximum; a heal from 0 runs
  // "OnRevived", one that reaches the maximum "OnRefilled", each with the
  // record's Causer as other. Nothing without a governing health.
  virtual void Heal(NRTTIBase* /*object*/, DamageInstance& /*damage*/) {}
  // Hands the record to the governing health's damage operation, with
  // Target set to that health's entity and Forwarded when a weak point was
  // followed. Nothing without a governing health.
  virtual void Damage(NRTTIBase* /*object*/, DamageInstance& /*damage*/) {}
  // The governing health component itself, or null; *forwarded (when given)
  // tells whether a weak point was followed to reach it.
  virtual NComponent* ResolveHealth(NRTTIBase* /*object*/, bool* forwarded) {
    if (forwarded) *forwarded = false;
    return nullptr;
  }
  // Whether the record may hurt the governing health now; changes nothing.
  // False without one.
  virtual bool CanBeDamagedBy(NRTTIBase* /*object*/, DamageInstance& /*damage*/) { return false; }
  // Offers the record's knockback to the governing health; deals no damage
  // and runs no modifier. Nothing without one.
  virtual void ApplyKnockback(NRTTIBase* /*object*/, DamageInstance& /*damage*/) {}

  // What the rules of play read of a health: its current value, its hurt
  // state (0 none, 1 hurt, 2 dying), the seconds left of its stun or dying
  // time, the stun time left that stops moving and jumping, and whether a
  // knockback is under way (speed of at least 4).
  struct Status {
    int32_t Health = 0;
    int32_t HurtState = 0;
    float HurtTimer = 0.0f;
    float RemStunTime = 0.0f;
    bool KnockedBack = false;
  };
  // The governing health's status in out; false (out untouched) without one.
  virtual bool GetStatus(NRTTIBase* /*object*/, Status& /*out*/) { return false; }
  // Advances the governing health's running knockback by dt seconds;
  // nothing without one.
  virtual void KnockbackUpkeep(NRTTIBase* /*object*/, float /*dt*/) {}
  // Stops the governing health's knockback; nothing without one.
  virtual void KillKnockback(NRTTIBase* /*object*/) {}

  // An owner's own handling of its health's moments: after a damage that
  // hurt, when the health reaches 0, when the dying time has run out (each
  // with the owner and the damage's causer), and the final say on whether a
  // damage may hurt (owner, causer, the health's own answer, forwarded,
  // damage type).
  struct Handlers {
    void (*Damaged)(NEntity* self, NHandle causer) = nullptr;
    void (*Depleted)(NEntity* self, NHandle killer) = nullptr;
    void (*Died)(NEntity* self, NHandle killer) = nullptr;
    bool (*CanBeDamaged)(NEntity* self, NHandle causer, bool answer, bool forwarded,
                         NHashedString damageType) = nullptr;
  };
  // Empties the damaged, depleted, died and can-be-damaged override
  // delegates of the health component related to object and makes these
  // (the non-null ones) their only entries. Nothing without one.
  virtual void SetHandlers(NRTTIBase* /*object*/, Handlers const& /*handlers*/) {}

  // The damage modifiers: every damage call of the health runs them, in
  // order, on the record before anything else. Empty at start; the game puts
  // its damage rules here at start-up.
  static NDelegate<VOID_TYPE, DamageInstance&> dModifyDamage;

  // The registered health, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NHealthInterface* Instance;
  static void SetInstance(NHealthInterface* health) { Instance = health; }
};
