#pragma once
// Stand-ins for the combat tests, where the health subsystem and the tile
// collision are not built yet: a health component (made for the engine's
// "Health" tag) with a damage pipeline behind the health seam that runs the
// game's damage modifiers first, as the real one will; and the fixture
// tiles.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/physics/NAttachmentComponent.h"
#include "tests/game/actors/FixtureTiles.h"

namespace combat_test {

// "Health" (hit points), "Invulnerable" (seconds of invulnerability a hit
// starts) and "WeakPoint" (forwards its damage to its attachment parent).
class FakeHealthComponent : public NSerialComponent {
  NRTTI_DECLARE(FakeHealthComponent, NSerialComponent)

 public:
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override {
    NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
    if (const NString* v = node.Keys(NHashedString("Health"))) Health = v->GetInt();
    if (const NString* v = node.Keys(NHashedString("Invulnerable"))) InvulnerableTime = v->GetFloat();
    if (const NString* v = node.Keys(NHashedString("WeakPoint"))) WeakPoint = v->GetBool();
  }
  NHashedString GetSerialDataTag() override { return NHashedString("Health"); }
  void CollateSerialData(NDefFileNode&, NUtilVector<NString>&) override {}

  int Health = 10;
  int MaxHealth = 10;
  float InvulnerableTime = 0;
  float RemainingInvulnerable = 0;
  bool WeakPoint = false;
  // What the rules of play read: hurt state (2 dying), stun or dying time
  // left, a knockback under way, and motion held still.
  int HurtState = 0;
  float HurtTimer = 0;
  float RemStunTime = 0;
  bool KnockedBack = false;
  bool HoldsMotion = false;
  // The time given to each knockback upkeep, the knockbacks stopped and the
  // owner's handlers.
  std::vector<float> knockbackUpkeeps;
  int knockbackKills = 0;
  NHealthInterface::Handlers handlers;
  // Every record given to Damage, as the pipeline left it.
  std::vector<DamageInstance> damaged;
  // Every record given to ApplyKnockback.
  std::vector<DamageInstance> knockbacks;
};

// The health subsystem over those components: the modifiers first, then
// weak-point forwarding, eligibility (no invulnerability left) and
// acceptance, as the real pipeline runs them.
class FakeHealth : public NHealthInterface {
 public:
  FakeHealth() : previous_(Instance) {
    SetInstance(this);
    NDefaultCreationCallbacks::RegisterHandler(
        NHashedString("NHealthComponent"), &NDefaultCreationCallbacks::HandleComponent<FakeHealthComponent>);
  }
  ~FakeHealth() override {
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NHealthComponent"), nullptr);
    SetInstance(previous_);
  }
  FakeHealth(const FakeHealth&) = delete;
  FakeHealth& operator=(const FakeHealth&) = delete;

  static FakeHealthComponent* ParentHealth(FakeHealthComponent* health) {
    NAttachmentComponent* attachment =
        health->Owner ? health->Owner->GetComponent<NAttachmentComponent>() : nullptr;
    NEntity* parent = attachment ? attachment->GetParent() : nullptr;
    return parent ? parent->GetComponent<FakeHealthComponent>() : nullptr;
  }
  FakeHealthComponent* Governing(NRTTIBase* object, bool* forwarded) {
    FakeHealthComponent* health = Resolve<FakeHealthComponent>(object);
    if (forwarded) *forwarded = false;
    while (health && health->WeakPoint) {
      FakeHealthComponent* parent = ParentHealth(health);
      if (!parent) break;
      health = parent;
      if (forwarded) *forwarded = true;
    }
    return health;
  }

  bool SuppressMotion(NRTTIBase* object) override {
    FakeHealthComponent* health = Governing(object, nullptr);
    return health && health->HoldsMotion;
  }
  bool GetStatus(NRTTIBase* object, Status& out) override {
    FakeHealthComponent* health = Governing(object, nullptr);
    if (!health) return false;
    out.Health = health->Health;
    out.HurtState = health->HurtState;
    out.HurtTimer = health->HurtTimer;
    out.RemStunTime = health->RemStunTime;
    out.KnockedBack = health->KnockedBack;
    return true;
  }
  void KnockbackUpkeep(NRTTIBase* object, float dt) override {
    if (FakeHealthComponent* health = Governing(object, nullptr)) health->knockbackUpkeeps.push_back(dt);
  }
  void KillKnockback(NRTTIBase* object) override {
    if (FakeHealthComponent* health = Governing(object, nullptr)) ++health->knockbackKills;
  }
  bool GetMaxHealth(NRTTIBase* object, int& out) override {
    FakeHealthComponent* health = Governing(object, nullptr);
    if (health) out = health->MaxHealth;
    return health != nullptr;
  }
  void Heal(NRTTIBase* object, DamageInstance& damage) override {
    if (FakeHealthComponent* health = Governing(object, nullptr))
      health->Health = std::min(health->MaxHealth, health->Health + damage.Damage);
  }
  void SetHandlers(NRTTIBase* object, Handlers const& set) override {
    if (FakeHealthComponent* health = Governing(object, nullptr)) health->handlers = set;
  }
  void ConditionalKillKnockback(NRTTIBase*, NCollisionResult const&) override {}
  NComponent* ResolveHealth(NRTTIBase* object, bool* forwarded) override {
    return Governing(object, forwarded);
  }
  // The health's own pipeline, reached from any related object.
  void Damage(NRTTIBase* object, DamageInstance& damage) override {
    bool forwarded = false;
    FakeHealthComponent* health = Governing(object, &forwarded);
    if (!health) return;
    damage.Target = NRTTIBase::GetHandle(health->Owner);
    if (forwarded) damage.Forwarded = true;
    Pipeline(health, damage);
  }
  bool CanBeDamagedBy(NRTTIBase* object, DamageInstance&) override {
    FakeHealthComponent* health = Governing(object, nullptr);
    return health && health->RemainingInvulnerable <= 0;
  }
  void ApplyKnockback(NRTTIBase* object, DamageInstance& damage) override {
    if (FakeHealthComponent* health = Governing(object, nullptr)) health->knockbacks.push_back(damage);
  }

  // Run at the end of every damage, as events the damage raises would run.
  std::function<void()> afterDamage;

 private:
  void Pipeline(FakeHealthComponent* health, DamageInstance& damage) {
    dModifyDamage(damage);
    if (health->WeakPoint) {
      if (FakeHealthComponent* parent = ParentHealth(health)) {
        damage.Forwarded = true;
        Pipeline(parent, damage);
      }
      return;
    }
    if (CanBeDamagedBy(health, damage) && health->Health > 0) {
      damage.Applied = true;
      ApplyKnockback(health, damage);
      health->RemainingInvulnerable = health->InvulnerableTime;
      health->Health -= damage.Damage;
    }
    health->damaged.push_back(damage);
    if (afterDamage) afterDamage();
  }

  NHealthInterface* previous_;
};

using actor_test::FixtureTiles;

}  // namespace combat_test
