#pragma once
// What movement needs of the health subsystem: whether an entity's health
// holds its motion still (knockback, stun) and the chance to end a knockback
// at a wall. The health component lives in a later folder; it registers
// itself here when it starts, and until then no entity has health: motion is
// never held and walls end nothing.

class NRTTIBase;
struct NCollisionResult;

class NHealthInterface {
 public:
  virtual ~NHealthInterface() = default;

  // True while the health component that governs object (reached by the
  // Resolve rules, then followed to the health it forwards its damage to)
  // holds the entity's own motion still; false without one.
  virtual bool SuppressMotion(NRTTIBase* object) = 0;
  // Lets that governing health component end its current knockback after the
  // entity ran into a wall with this hit; nothing without one.
  virtual void ConditionalKillKnockback(NRTTIBase* object, NCollisionResult const& hit) = 0;

  // The registered health, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NHealthInterface* Instance;
  static void SetInstance(NHealthInterface* health) { Instance = health; }
};
