#include "engine/gameplay/NGameplayServices.h"

#include "engine/app/NStartup.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NRNGInterface.h"
#include "engine/gameplay/NAllegianceComponent.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NManaComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/gameplay/NShieldComponent.h"

namespace {

// The health that governs an object: its own, followed from a weak point to
// the body it forwards to. forwarded says whether a weak point was followed.
NHealthComponent* GoverningHealth(NRTTIBase* object, bool* forwarded = nullptr) {
  NHealthComponent* health = Resolve<NHealthComponent>(object);
  if (forwarded) *forwarded = false;
  return health ? health->ResolveHealth(forwarded) : nullptr;
}

// What the physics and the logic ask of health.
class Healths : public NHealthInterface {
 public:
  bool SuppressMotion(NRTTIBase* object) override {
    NHealthComponent* health = GoverningHealth(object);
    return health && health->SuppressMotion();
  }
  void ConditionalKillKnockback(NRTTIBase* object, NCollisionResult const& hit) override {
    if (NHealthComponent* health = GoverningHealth(object)) health->ConditionalKillKnockback(hit);
  }
  bool GetMaxHealth(NRTTIBase* object, int& out) override {
    NHealthComponent* health = GoverningHealth(object);
    if (!health) return false;
    out = health->MaxHealth;
    return true;
  }
  void SetMaxHealth(NRTTIBase* object, int maximum) override {
    if (NHealthComponent* health = GoverningHealth(object)) health->SetMaxHealth(maximum);
  }
  void Heal(NRTTIBase* object, DamageInstance& record) override {
    if (NHealthComponent* health = GoverningHealth(object)) health->Heal(record);
  }
  void Damage(NRTTIBase* object, DamageInstance& record) override {
    bool forwarded = false;
    NHealthComponent* health = GoverningHealth(object, &forwarded);
    if (!health) return;
    record.Target = NRTTIBase::GetHandle(health->Owner);
    record.Forwarded = forwarded;
    health->Damage(record);
  }
};

// What the logic's "roll" query draws.
class RandomStreams : public NRNGInterface {
 public:
  bool GetFloat_1Exc(NRTTIBase* object, NHashedString const& stream, float& out) override {
    NRNGComponent* rng = Resolve<NRNGComponent>(object);
    if (!rng) return false;
    out = rng->GetFloat_1Exc(stream);
    return true;
  }
};

// Each lives until exit, so the seams never outlive them.
Healths& TheHealths() {
  static Healths healths;
  return healths;
}
RandomStreams& TheStreams() {
  static RandomStreams streams;
  return streams;
}

template <typename C>
void Register() {
  NDefaultCreationCallbacks::RegisterComponentClass<C>();
}

// Withdraws C's creation handler, unless someone else's stands there now.
template <typename C>
void Withdraw() {
  if (NDefaultCreationCallbacks::GetHandler(C::StaticGetClassName()) == &NDefaultCreationCallbacks::HandleComponent<C>)
    NDefaultCreationCallbacks::RegisterHandler(C::StaticGetClassName(), nullptr);
}

}  // namespace

void NGameplayServices::Install() {
  NHealthInterface::SetInstance(&TheHealths());
  NRNGInterface::SetInstance(&TheStreams());
  Register<NAllegianceComponent>();
  Register<NGodModeComponent>();
  Register<NShieldComponent>();
  Register<NHealthComponent>();
  Register<NManaComponent>();
  Register<NRNGComponent>();
  NShutdown::AddRelease(&NGameplayServices::Release);
}

void NGameplayServices::Release() {
  if (NHealthInterface::Instance == &TheHealths()) NHealthInterface::SetInstance(nullptr);
  if (NRNGInterface::Instance == &TheStreams()) NRNGInterface::SetInstance(nullptr);
  Withdraw<NAllegianceComponent>();
  Withdraw<NGodModeComponent>();
  Withdraw<NShieldComponent>();
  Withdraw<NHealthComponent>();
  Withdraw<NManaComponent>();
  Withdraw<NRNGComponent>();
}
