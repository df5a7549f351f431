#pragma once
// Stand-ins for the combat tests, where the health subsystem and the tile
// collision are not built yet: a health component (made for the engine's
// "Health" tag) with a damage pipeline behind the damage seam that runs the
// game's damage modifiers first, as the real one will; and the fixture
// tiles.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/entity/NDamageInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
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
  float InvulnerableTime = 0;
  float RemainingInvulnerable = 0;
  bool WeakPoint = false;
  // Every record given to Damage, as the pipeline left it.
  std::vector<DamageInstance> damaged;
  // Every record given to ApplyKnockback.
  std::vector<DamageInstance> knockbacks;
};

// The pipeline: the modifiers, weak-point forwarding, eligibility (no
// invulnerability left), acceptance.
class FakeDamage : public NDamageInterface {
 public:
  FakeDamage() : previous_(Instance) {
    SetInstance(this);
    NDefaultCreationCallbacks::RegisterHandler(
        NHashedString("NHealthComponent"), &NDefaultCreationCallbacks::HandleComponent<FakeHealthComponent>);
  }
  ~FakeDamage() override {
    NDefaultCreationCallbacks::RegisterHandler(NHashedString("NHealthComponent"), nullptr);
    SetInstance(previous_);
  }
  FakeDamage(const FakeDamage&) = delete;
  FakeDamage& operator=(const FakeDamage&) = delete;

  static FakeHealthComponent* ParentHealth(FakeHealthComponent* health) {
    NAttachmentComponent* attachment =
        health->Owner ? health->Owner->GetComponent<NAttachmentComponent>() : nullptr;
    NEntity* parent = attachment ? attachment->GetParent() : nullptr;
    return parent ? parent->GetComponent<FakeHealthComponent>() : nullptr;
  }

  NComponent* ResolveHealth(NRTTIBase* object, bool* forwarded) override {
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
  void Damage(NComponent* component, DamageInstance& damage) override {
    FakeHealthComponent* health = Cast<FakeHealthComponent>(component);
    if (!health) return;
    dModifyDamage(damage);
    if (health->WeakPoint) {
      if (FakeHealthComponent* parent = ParentHealth(health)) {
        damage.Forwarded = true;
        Damage(parent, damage);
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
  bool CanBeDamagedBy(NComponent* component, DamageInstance&) override {
    FakeHealthComponent* health = Cast<FakeHealthComponent>(component);
    return health && health->RemainingInvulnerable <= 0;
  }
  void ApplyKnockback(NComponent* component, DamageInstance& damage) override {
    if (FakeHealthComponent* health = Cast<FakeHealthComponent>(component))
      health->knockbacks.push_back(damage);
  }

  // Run at the end of every Damage, as events the damage raises would run.
  std::function<void()> afterDamage;

 private:
  NDamageInterface* previous_;
};

using actor_test::FixtureTiles;

}  // namespace combat_test
