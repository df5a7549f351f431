/*
 * Keeps a mana pool that can be drained, refilled and set directly. A drain passes an allegiance
 * test and a delay, lowers Mana and then tells the entity's events and the delegates; the other
 * changes to Mana raise no event. The game tick runs the delay down.
 */
#include "engine/gameplay/NManaComponent.h"

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/gameplay/NAllegianceComponent.h"

namespace {
// The pause after a drain: longer for the player.
constexpr float kPlayerDrainDelay = 1.0f;
constexpr float kOtherDrainDelay = 0.275f;

}  // namespace

NManaComponent::NManaComponent() = default;

NManaComponent::~NManaComponent() = default;

void NManaComponent::Damage(int amount, NHandle source) {
  NAllegianceComponent* own = Resolve<NAllegianceComponent>(Owner);
  NRTTIBase* sourceObject = source;
  // The test is skipped when the source is gone or the owner has no allegiance component, so such
  // drains go through.
  if (sourceObject && own && !NAllegianceComponent::IsEnemy(Resolve<NAllegianceComponent>(sourceObject), own))
    return;
  if (Mana <= 0 || RemDamageDelay > 0.0f) return;
  // Started before the events run, so a handler that drains this pool again is refused by the test
  // above.
  RemDamageDelay = own && own->Allegiance == Allegiance_Player ? kPlayerDrainDelay : kOtherDrainDelay;
  int64_t mana = int64_t(Mana) - int64_t(amount);
  // A negative amount adds mana up to MaxMana but never lowers a pool already above it: with a
  // maximum of 10, -20 turns 3 into 10, and -5 leaves 12 at 12.
  if (amount < 0) {
    const int64_t ceiling = Mana > MaxMana ? Mana : MaxMana;
    if (mana > ceiling) mana = ceiling;
  }
  if (mana < 0) mana = 0;
  Mana = int32_t(Clamp<int64_t>(mana, INT32_MIN, INT32_MAX));

  // Handlers may delete this component, so the handle is checked after each call before a member
  // is touched again. Mana is also read anew: a handler that refills it during the damaged events
  // prevents the depleted ones.
  const NHandle self = GetHandle();
  static const NHashedString onDamaged("OnDamaged"), onDepleted("OnDepleted");
  RunEvent(onDamaged, GetHandle(Owner), source);
  if (!static_cast<NRTTIBase*>(self)) return;
  dOnDamaged(Owner, source);
  if (!static_cast<NRTTIBase*>(self) || Mana != 0) return;
  RunEvent(onDepleted, GetHandle(Owner), source);
  if (!static_cast<NRTTIBase*>(self)) return;
  dOnDepleted(Owner, source);
}

void NManaComponent::Heal(int amount, NHandle /*source*/) {
  // Returning here keeps a pool above its maximum from being cut down by a heal.
  if (Mana >= MaxMana) return;
  const int64_t mana = int64_t(Mana) + int64_t(amount);
  Mana = int32_t(Clamp<int64_t>(mana < MaxMana ? mana : MaxMana, INT32_MIN, INT32_MAX));
}

void NManaComponent::SetMana(int value) {
  const int32_t floor = value < 0 ? 0 : value;
  Mana = floor < MaxMana ? floor : MaxMana;
}

void NManaComponent::SetMaxMana(int value) {
  MaxMana = value;
  const int32_t floor = Mana < 0 ? 0 : Mana;
  Mana = floor < value ? floor : value;
}

void NManaComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString maxKey("Max"), defaultKey("Default");
  // The maximum comes first because SetMana caps at it: under an old maximum of 10, a default of
  // 40 would end as 10.
  if (const NString* v = node.Keys(maxKey)) SetMaxMana(v->GetInt());
  if (const NString* v = node.Keys(defaultKey)) SetMana(v->GetInt());
}

NHashedString NManaComponent::GetSerialDataTag() {
  static const NHashedString tag("Mana");
  return tag;
}

void NManaComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NManaComponent::Tick_CalcUpdate(float step, unsigned char mask) {
  if (mask & kTickMaskGame) RemDamageDelay -= step;
}

void NManaComponent::Tick_CommitUpdate(float /*step*/, unsigned char /*mask*/) {}
