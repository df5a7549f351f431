/*
 * Turns a damage record into lost health, knockback, a hurt flash and events, and runs the timers
 * that lead to recovery or death. A blow passes the modifiers, the weak-point forwarding and the
 * eligibility test; AfterHealthLoss then runs thresholds, events and delegates. Death comes later,
 * when UpdateHurtState sees the stun clock run out at zero health. RemInvTime, RemStunTime and
 * MyHurtState carry a blow over into the following ticks. Scripts and delegates may delete the
 * entity, so a handle taken beforehand is tested before work goes on after an event.
 */
#include "engine/gameplay/NHealthComponent.h"

#include <cmath>
#include <cstdint>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/NQuickSort.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/gameplay/NAllegianceComponent.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/present2d/NSubPalMgr.h"

// A reference to the interface's delegate and not a second one: a modifier bound through either
// name is seen by both.
NDelegate<VOID_TYPE, DamageInstance&>& NHealthComponent::dModifyDamage = NHealthInterface::dModifyDamage;

namespace {

// Interned once; compared as ids from then on.
struct HealthNames {
  // Has the same text as the saved key "Health" further down; this one names the component's
  // section, the other a value inside it.
  NHashedString tag{"Health"};
  NHashedString max{"Max"};
  NHashedString defaultHealth{"Default"};
  NHashedString hurtAnim{"HurtAnim"};
  NHashedString stunTime{"StunTime"};
  NHashedString dyingTime{"DyingTime"};
  NHashedString invTime{"InvTime"};
  NHashedString freeze{"Freeze"};
  NHashedString boss{"Boss"};
  NHashedString weakPoint{"WeakPoint"};
  NHashedString threshold{"Threshold"};
  NHashedString value{"Value"};
  NHashedString onDamaged{"OnDamaged"};
  NHashedString onDepleted{"OnDepleted"};
  NHashedString onDied{"OnDied"};
  NHashedString onRevived{"OnRevived"};
  NHashedString onRefilled{"OnRefilled"};
  // The saved keys, in the order they are written.
  NHashedString health{"Health"};
  NHashedString maxHealth{"MaxHealth"};
  NHashedString myInvDuration{"MyInvDuration"};
  NHashedString myStunDuration{"MyStunDuration"};
  NHashedString myDyingDuration{"MyDyingDuration"};
  NHashedString remInvTime{"RemInvTime"};
  NHashedString remStunTime{"RemStunTime"};
  NHashedString stunned{"bStunned"};
  NHashedString freezeWhenStunned{"bFreezeWhenStunned"};
  NHashedString isBoss{"bIsBoss"};
  NHashedString isWeakPoint{"bIsWeakPoint"};
  NHashedString knockbackSpeed{"KnockbackSpeed"};
  NHashedString knockbackFalloff{"KnockbackFalloff"};
  NHashedString myHurtState{"MyHurtState"};
  NHashedString hurtFlashFreq{"HurtFlashFreq"};
  NHashedString numHurtFrames{"NumHurtFrames"};
  NHashedString killer{"Killer"};
  NHashedString myHurtAnim{"MyHurtAnim"};
  NHashedString wantsBossDying{"bWantsBossDying"};
  // The hurt flash: state 1 ends each cycle on the sprite's own colours.
  NHashedString hurtFrames[3] = {NHashedString("Blue"), NHashedString("Red"), NHashedString("Orange")};
  NHashedString dyingFrames[3] = {NHashedString("Dying Boss 1"), NHashedString("Dying Boss 2"),
                                  NHashedString("Dying Boss 3")};
};
const HealthNames& HealthNameSet() {
  static const HealthNames names;
  return names;
}

// The deepest chain of weak points followed, as entity lookups bound theirs:
// a chain of attachments that loops back ends here instead of forever.
constexpr int kMaxWeakPointSteps = NEntityDetail::kResolveHops;

// Knockback speeds at or below this push nothing; below kKnockbackStop it ends.
constexpr float kKnockbackPush = 10.0f;
// Between the two limits the body is no longer pushed but still counts as knocked back: a speed of
// 8 adds no velocity, yet IsBeingKnockedBack is true until it falls below 4.
constexpr float kKnockbackStop = 4.0f;

// Hurt-state parameters: flash rate, frames per cycle.
constexpr float kHurtFlashFreq = 60.0f;
// Four frames at rate 60 repeat the cycle 15 times per unit of render time.
constexpr int32_t kHurtFrames = 4;
constexpr float kDyingFlashFreq = 24.0f;
// Three frames at rate 24 repeat 8 times per unit of time, slower than the hurt flash.
constexpr int32_t kDyingFrames = 3;

int SignOf(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// The running game's interpolated game time; 0 without a game object.
float RenderTime() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  return game ? game->renderTime : 0.0f;
}

// trunc(frequency x time) as a whole number; a product too large to count
// (or not a number) counts as 0.
int64_t FlashCounter(float frequency, float time) {
  // The negated test also catches a product that is not a number, for which every comparison is
  // false. The bound keeps the conversion to a 64-bit integer in range. A rate of 24 at time 1.25
  // gives 30.
  const double product = double(frequency) * double(time);
  if (!(std::fabs(product) < 9.0e15)) return 0;
  return int64_t(product);
}

}  // namespace

NHealthComponent::NHealthComponent() = default;

NHealthComponent::~NHealthComponent() = default;

// ---- The damage pipeline ----

void NHealthComponent::Damage(DamageInstance& record) { DamageAtDepth(record, 0); }

// Asks for exactly the present health and then takes the normal path, so a modifier, the
// invulnerability time, the allegiance rule or god mode can still keep the body alive.
void NHealthComponent::Kill(DamageInstance& record) {
  record.Damage = Health;
  Damage(record);
}

NHealthComponent* NHealthComponent::ForwardTarget() {
  // Goes one step up, to the entity this one is attached to. Null when there is no attachment, no
  // parent or no health on the parent; the callers bound how many steps they take.
  NAttachmentComponent* attachment = Owner ? Owner->GetComponent<NAttachmentComponent>() : nullptr;
  NEntity* parent = attachment ? attachment->GetParent() : nullptr;
  return parent ? parent->GetComponent<NHealthComponent>() : nullptr;
}

// The same record travels up the chain, and each level runs its modifiers on what the level below
// left in it. If a weak point's own modifier turns 10 into 20, the body starts from 20.
void NHealthComponent::DamageAtDepth(DamageInstance& record, int depth) {
  const NHandle self = GetHandle();

  // 1. The process-wide modifiers.
  dModifyDamage(record);
  // A modifier may have deleted this component, and the next lines read its members.
  if (!static_cast<NRTTIBase*>(self)) return;

  // 2. This health's own amount modifiers: each sees the incoming amount.
  if (!dModifyAmount.empty())
    record.Damage = dModifyAmount(Owner, record.Causer, record.Damage, record.Forwarded, record.DamageType);

  // 3. A weak point hands everything to the body it hangs on and never
  // loses health itself.
  if (bIsWeakPoint) {
    NHealthComponent* parent = ForwardTarget();
    // Without a parent, or at the depth limit, the blow ends here: no health is lost and this
    // level does not mark the record as applied.
    if (parent && depth + 1 < kMaxWeakPointSteps) {
      record.Forwarded = true;
      parent->DamageAtDepth(record, depth + 1);
    }
    return;
  }

  // 4. Eligibility.
  if (!CanBeDamagedBy(record) || Health <= 0) return;

  // 5. Acceptance.
  record.Applied = true;
  ApplyKnockback(record);
  // Started before any event runs, so with a positive duration a blow dealt from inside a handler
  // already meets the invulnerability.
  RemInvTime = MyInvDuration;

  // 6. Health loss, unless god mode is on. A negative amount heals, but never
  // past the maximum (nor lowers a health that stands above it).
  const int32_t oldHealth = Health;
  // God mode skips only the loss and the thresholds. Knockback, invulnerability, the hurt state
  // and the damage events still happen.
  NGodModeComponent* god = Resolve<NGodModeComponent>(Owner);
  const bool lostHealth = !(god && god->bGodMode);
  if (lostHealth) {
    // Worked out in 64 bits so that an extreme amount cannot overflow. With 3 health a blow of 5
    // gives -2 and is raised to 0. With 8 of 10, an amount of -5 gives 13 and is cut to 10; with
    // 12 of 10 the ceiling is 12, so nothing changes.
    int64_t health = int64_t(Health) - int64_t(record.Damage);
    if (record.Damage < 0) {
      const int64_t ceiling = Health > MaxHealth ? Health : MaxHealth;
      if (health > ceiling) health = ceiling;
    }
    if (health < 0) health = 0;
    Health = int32_t(Clamp<int64_t>(health, INT32_MIN, INT32_MAX));
  }

  AfterHealthLoss(record, oldHealth, lostHealth);
}

void NHealthComponent::AfterHealthLoss(DamageInstance& record, int32_t oldHealth, bool lostHealth) {
  const NHandle self = GetHandle();
  const NHandle owner = GetHandle(Owner);
  const HealthNames& n = HealthNameSet();

  // Thresholds crossed, in stored order (highest first); health and the list
  // are read again after each function, which may change either.
  if (lostHealth) {
    for (unsigned i = 0; i < Thresholds.size(); ++i) {
      const int32_t value = Thresholds[i].Value;
      // Crossed means above the value before and at or below it now. From 10 down to 5, thresholds
      // 7 and 5 run, while 10 and 4 do not. If the function at 7 heals back to 8, the one at 5 no
      // longer runs.
      if (!(oldHealth > value && value >= Health)) continue;
      // A copy: the function may add thresholds and move the list.
      const NDefFileNode function = Thresholds[i].Function;
      RunFunction_Internal(function, self, record.Causer);
      if (!static_cast<NRTTIBase*>(self)) return;
    }
  }

  // Set before the events, so handlers see the new state. Only an owner that wants the boss death
  // gets the dying phase; others die at the end of the ordinary stun.
  SetHurtState(Health == 0 && bWantsBossDying ? HurtState_Dying : HurtState_Hurt);

  RunEvent(n.onDamaged, owner, record.Causer);
  if (!static_cast<NRTTIBase*>(self)) return;
  // Passes the amount after the modifiers and not the health actually lost: a blow of 50 against 3
  // health reports 50.
  dOnDamaged(Owner, record.Causer, record.Damage, record.Forwarded, record.DamageType);
  if (!static_cast<NRTTIBase*>(self)) return;

  // Health is read again after the handlers, so one that healed the body calls off the depletion.
  if (Health != 0) return;
  // Depletion: the body stops, stops colliding and remembers who did it.
  if (NSpatialComponent* spatial = Resolve<NSpatialComponent>(Owner))
    spatial->Game_Curr.Velocity = NVec3(0.0f, 0.0f, 0.0f);
  if (NCollisionComponent* collision = Resolve<NCollisionComponent>(Owner)) collision->SetCollision(false);
  // Kept because "OnDied" fires only when the stun clock ends, long after this record is gone. It
  // stays null when the causer leads to no entity.
  Killer = GetHandle(Resolve<NEntity>(static_cast<NRTTIBase*>(record.Causer)));
  RunEvent(n.onDepleted, owner, record.Causer);
  if (!static_cast<NRTTIBase*>(self)) return;
  dOnDepleted(Owner, record.Causer, record.Damage, record.Forwarded, record.DamageType);
}

bool NHealthComponent::CanBeDamagedBy(DamageInstance& record) {
  bool verdict = false;
  // While invulnerable the verdict stays false, but the override at the end is still asked.
  if (!(RemInvTime > 0.0f)) {
    NAllegianceComponent* own = Resolve<NAllegianceComponent>(Owner);
    NAllegianceComponent* instigator =
        Resolve<NAllegianceComponent>(static_cast<NRTTIBase*>(record.Instigator));
    NAllegianceComponent* causer = Resolve<NAllegianceComponent>(static_cast<NRTTIBase*>(record.Causer));
    // One enemy is enough, be it the instigator or the causer, so a projectile with no allegiance
    // of its own still hurts when an enemy stands behind it. An owner without an allegiance is not
    // eligible by this rule.
    const bool eligible =
        own && (NAllegianceComponent::IsEnemy(instigator, own) || NAllegianceComponent::IsEnemy(causer, own));
    if (eligible) {
      verdict = true;
      // Bosses are hurt only through their weak points.
      if (bIsBoss) verdict = record.Forwarded;
      // Comes after the boss rule, so a part marked as both is refused even when the blow was
      // forwarded.
      if (bIsWeakPoint) verdict = false;
    }
  }
  // The override has the last word: it is given the verdict so far and can turn it either way,
  // even during invulnerability or on a weak point.
  if (!dOverrideCanCauseDamage.empty())
    verdict = dOverrideCanCauseDamage(Owner, record.Causer, verdict, record.Forwarded, record.DamageType);
  return verdict;
}

// Never gives null. A weak point with no parent health returns itself, with forwarded left false,
// and at the step limit the last health reached is returned.
NHealthComponent* NHealthComponent::ResolveHealth(bool* forwarded) {
  if (forwarded) *forwarded = false;
  NHealthComponent* health = this;
  for (int step = 0; step < kMaxWeakPointSteps && health->bIsWeakPoint; ++step) {
    NHealthComponent* parent = health->ForwardTarget();
    if (!parent) break;
    health = parent;
    if (forwarded) *forwarded = true;
  }
  return health;
}

// ---- Healing and direct changes ----

void NHealthComponent::Heal(DamageInstance& record) {
  // Healing asks for no eligibility and does not follow weak points; a caller who wants the body
  // resolves it first.
  const NHandle self = GetHandle();
  const NHandle owner = GetHandle(Owner);
  const int32_t oldHealth = Health;
  const int64_t raised = int64_t(Health) + int64_t(record.Damage);
  // The sum is cut at the maximum, so 8 of 10 healed by 5 gives 10. A health standing above the
  // maximum is brought down to it here, unlike in a negative blow.
  Health = int32_t(Clamp<int64_t>(raised < MaxHealth ? raised : MaxHealth, INT32_MIN, INT32_MAX));
  if (oldHealth == 0 && Health > 0) {
    RunEvent(HealthNameSet().onRevived, owner, record.Causer);
    if (!static_cast<NRTTIBase*>(self)) return;
    dOnRevived(Owner, record.Causer);
    if (!static_cast<NRTTIBase*>(self)) return;
    // Besides sparing the revived body, this timer brings its collision back: depletion switched
    // it off, and UpdateHurtState switches it on when the time runs out.
    RemInvTime = MyInvDuration;
  }
  // Fires only when this heal filled the health; healing a full one is silent. A heal from 0 to
  // the maximum fires the revival first and then this.
  if (oldHealth < MaxHealth && Health == MaxHealth) {
    RunEvent(HealthNameSet().onRefilled, owner, record.Causer);
    if (!static_cast<NRTTIBase*>(self)) return;
    dOnRefilled(Owner, record.Causer);
  }
}

void NHealthComponent::ResetHealth(NHandle causer) {
  DamageInstance record;
  record.Causer = causer;
  // The amount is what is missing, 6 for 4 of 10, and it goes through Heal so that the revival and
  // refill events still fire.
  record.Damage = int32_t(Clamp<int64_t>(int64_t(MaxHealth) - int64_t(Health), INT32_MIN, INT32_MAX));
  Heal(record);
}

// A silent change: the value is held between 0 and the maximum, and setting 0 runs no depletion,
// event or hurt state.
void NHealthComponent::SetHealth(int value) {
  const int32_t floor = value < 0 ? 0 : value;
  Health = floor < MaxHealth ? floor : MaxHealth;
}

void NHealthComponent::SetMaxHealth(int value) {
  MaxHealth = value;
  // A new maximum can lower health but never heals: 8 of 10 becomes 8 of 20 when raised and 5 of 5
  // when lowered.
  const int32_t floor = Health < 0 ? 0 : Health;
  Health = floor < value ? floor : value;
}

// ---- Knockback ----

void NHealthComponent::ApplyKnockback(DamageInstance& record) {
  // The strength is made positive so that the direction alone decides which way the push goes.
  record.Knockback = std::fabs(record.Knockback);
  const float length = record.Direction.length();
  // Only the horizontal share counts: a strength of 100 along (3, 4, 0) has length 5 and gives 60.
  // A zero direction gives no push, which also avoids dividing by zero.
  const float candidate = length > 0.0f ? record.Knockback * (record.Direction.x / length) : 0.0f;
  // Pushes do not add up; the stronger one wins. The falloff is taken from the newest blow even
  // when its speed is not.
  if (std::fabs(candidate) > std::fabs(KnockbackSpeed)) KnockbackSpeed = candidate;
  KnockbackFalloff = record.Falloff;
}

void NHealthComponent::KnockbackUpkeep(float step) {
  if (std::fabs(KnockbackSpeed) > kKnockbackPush) {
    if (NSpatialComponent* spatial = Resolve<NSpatialComponent>(Owner))
      spatial->Game_Curr.Velocity.x += KnockbackSpeed;
    if (NCollisionComponent* collision = Resolve<NCollisionComponent>(Owner))
      collision->SetCollisionResponse(CollisionResponse_Slide);
  }
  // The share of speed lost in this step, held between 0 and 1. At speed 100, a falloff of 5 over
  // a step of 0.1 leaves 50. Without the upper limit a long step would turn the push around, and
  // the negated test sends an invalid number to 0.
  float decay = step * KnockbackFalloff;
  if (!(decay > 0.0f)) decay = 0.0f;
  if (decay > 1.0f) decay = 1.0f;
  KnockbackSpeed *= 1.0f - decay;
  // Multiplying alone would only creep towards zero, so a small rest is cut off.
  if (std::fabs(KnockbackSpeed) < kKnockbackStop) KnockbackSpeed = 0.0f;
}

void NHealthComponent::ConditionalKillKnockback(const NCollisionResult& hit) {
  // The push survives only a surface whose normal points the same way. Moving right at 50 into a
  // normal of x = -1 ends it, and so does a normal with no x part.
  if (SignOf(hit.Normal.x) != SignOf(KnockbackSpeed)) KnockbackSpeed = 0.0f;
}

bool NHealthComponent::IsBeingKnockedBack() const { return std::fabs(KnockbackSpeed) >= kKnockbackStop; }

bool NHealthComponent::SuppressMotion() const {
  // With the freeze flag any hurt state stops the body; without it only one whose health is gone.
  // Both tests rely on the order of the HurtState values, with None the lowest.
  if (bFreezeWhenStunned) return MyHurtState > HurtState_None;
  return MyHurtState >= HurtState_Hurt && Health == 0;
}

// ---- Hurt states ----

void NHealthComponent::ShowHurtPalette(NSpriteComponent* sprite, NHashedString name) {
  if (!sprite) return;
  if (name == gNullStr) {
    // Back to the sprite's own colours. Its own sub-palette may be one the
    // registry does not hold, which leaves the keys as they are: start from
    // the plain slots, so the last hurt colour never sticks.
    sprite->overrideName = gEmptyStr;
    sprite->redKey = NSubPalMgr::kSlotRed;
    sprite->greenKey = NSubPalMgr::kSlotGreen;
    sprite->blueKey = NSubPalMgr::kSlotBlue;
  } else {
    sprite->overrideName = name;
  }
  // Runs last because it looks up the override name that was just set.
  sprite->TrySubpaletteLookup();
}

void NHealthComponent::SetHurtState(HurtState state) {
  NSpriteComponent* sprite = Resolve<NSpriteComponent>(Owner);
  // An owner without a sprite has no flash to show; it still goes through
  // the dying phase, so that an emptied health ends in "OnDied" and deletion.
  if (!sprite && MyHurtState == HurtState_None && !(state != HurtState_None && Health == 0)) return;
  NAnimComponent* anim = Resolve<NAnimComponent>(Owner);
  const bool hasHurtAnim = MyHurtAnim != gNullStr;
  // The animation starts only when the state is first entered. A new blow during the stun restarts
  // the clock below but does not play it again.
  if (MyHurtState == HurtState_None && state != HurtState_None) {
    if (anim && hasHurtAnim) anim->Play(MyHurtAnim, false, -1.0f);
  } else if (MyHurtState != HurtState_None && state == HurtState_None) {
    // Leaving the state undoes both effects: the flash colours are taken off and the hurt
    // animation is stopped.
    ShowHurtPalette(sprite, gNullStr);
    if (anim && hasHurtAnim) anim->Stop(MyHurtAnim, true);
    MyHurtState = HurtState_None;
    return;
  }
  // Entering the state also chooses the flash and fills the stun clock, which times the hurt and
  // the dying phase alike.
  if (state == HurtState_Hurt) {
    HurtFlashFreq = kHurtFlashFreq;
    NumHurtFrames = kHurtFrames;
    RemStunTime = MyStunDuration;
  } else if (state == HurtState_Dying) {
    HurtFlashFreq = kDyingFlashFreq;
    NumHurtFrames = kDyingFrames;
    RemStunTime = MyDyingDuration;
  }
  MyHurtState = state;
}

void NHealthComponent::UpdateHurtState(float step) {
  // Remembered so that the block below runs once, on the step in which the time runs out;
  // afterwards RemInvTime simply stays below zero.
  const bool wasInvulnerable = RemInvTime > 0.0f;
  RemInvTime -= step;
  if (wasInvulnerable && RemInvTime <= 0.0f) {
    if (NCollisionComponent* collision = Resolve<NCollisionComponent>(Owner)) collision->SetCollision(true);
    // The blink may have left the sprite hidden. A body with no health and no stun left is not
    // shown again.
    if (Health > 0 || RemStunTime > 0.0f)
      if (NRenderableComponent* renderable = Resolve<NRenderableComponent>(Owner))
        renderable->SetVisibility(true);
  }

  // A clock at exactly 0 still runs, so a stun duration of 0 ends on the next step and can still
  // lead to death; one already below zero is left alone.
  if (MyHurtState == HurtState_None || RemStunTime < 0.0f) return;
  RemStunTime -= step;
  if (RemStunTime >= 0.0f) return;

  // The state is cleared before the death test, so a death handler already finds HurtState_None.
  SetHurtState(HurtState_None);
  if (Health != 0) return;
  const NHandle self = GetHandle();
  // Owner and the event are still used after this call, so the order relies on TryDelete not
  // destroying the entity on the spot.
  if (NDeleteComponent* deleter = Resolve<NDeleteComponent>(Owner)) deleter->TryDelete(true);
  RunEvent(HealthNameSet().onDied, GetHandle(Owner), Killer);
  if (!static_cast<NRTTIBase*>(self)) return;
  dOnDied(Owner, Killer);
}

void NHealthComponent::UpdateHurtRenderState(float /*step*/) {
  if (MyHurtState == HurtState_None) {
    // Once the stun is over, the remaining invulnerable time shows as blinking, except on a body
    // with no health left.
    if (!(RemInvTime > 0.0f) || !(Health > 0 || RemStunTime > 0.0f)) return;
    NRenderableComponent* renderable = Resolve<NRenderableComponent>(Owner);
    if (!renderable) return;
    // Odd counts show the sprite and even ones hide it: rate 60 at time 1.25 counts 75, which is
    // shown.
    const int64_t k = FlashCounter(HurtFlashFreq, RenderTime());
    // Drawn only: the blink follows the frames' time, the save the game's.
    renderable->SetDrawnVisibility(k % 2 != 0);
    return;
  }
  if (!(RemStunTime > 0.0f)) return;
  NSpriteComponent* sprite = Resolve<NSpriteComponent>(Owner);
  // A saved frame count below 1 has no cycle to show.
  if (!sprite || NumHurtFrames < 1) return;
  // Rate 60 at time 0.75 counts 45, and 45 % 4 = 1 selects "Red" while hurt.
  const int64_t frame = FlashCounter(HurtFlashFreq, RenderTime()) % NumHurtFrames;
  // A negative time leaves a negative remainder, which would index before the start of the name
  // arrays.
  if (frame < 0) return;
  const HealthNames& n = HealthNameSet();
  // Frames above 3, possible with a larger saved count, leave the colours of the frame before.
  if (MyHurtState == HurtState_Hurt) {
    if (frame < 3)
      ShowHurtPalette(sprite, n.hurtFrames[frame]);
    else if (frame == 3)
      ShowHurtPalette(sprite, gNullStr);
  } else if (MyHurtState == HurtState_Dying) {
    // This cycle has no frame in the sprite's own colours; they return when SetHurtState leaves
    // the phase.
    if (frame < 3) ShowHurtPalette(sprite, n.dyingFrames[frame]);
  }
}

int NHealthComponent::CompareThresholds(const DamageThreshold* a, const DamageThreshold* b,
                                        void* /*context*/) {
  if (!a || !b || a->Value == b->Value) return 0;
  // Higher values sort first, so a deep blow runs its thresholds from the top down.
  return a->Value > b->Value ? -1 : 1;
}

// ---- Component protocol ----

void NHealthComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  const HealthNames& n = HealthNameSet();
  // The maximum has to be read before the default, because SetHealth cuts at it: with "Max" 20 a
  // "Default" of 30 becomes 20, while in the other order the old maximum would do the cutting.
  if (const NString* v = node.Keys(n.max)) SetMaxHealth(v->GetInt());
  if (const NString* v = node.Keys(n.defaultHealth)) SetHealth(v->GetInt());
  if (const NString* v = node.Keys(n.hurtAnim)) MyHurtAnim = v->GetHashed();
  if (const NString* v = node.Keys(n.stunTime)) MyStunDuration = v->GetFloat();
  if (const NString* v = node.Keys(n.dyingTime)) MyDyingDuration = v->GetFloat();
  if (const NString* v = node.Keys(n.invTime)) MyInvDuration = v->GetFloat();
  if (const NString* v = node.Keys(n.freeze)) bFreezeWhenStunned = v->GetBool();
  // One key sets both flags, but they are saved apart, so a save can bring them back with
  // different values.
  if (const NString* v = node.Keys(n.boss)) bWantsBossDying = bIsBoss = v->GetBool();
  if (const NString* v = node.Keys(n.weakPoint)) bIsWeakPoint = v->GetBool();

  // Thresholds are added to those already there, so applying a second definition extends the list.
  // Each one's child nodes are copied as the function to run, and PostLoad sorts them.
  for (NDefFileNodeIterator it = node.IterBegin(n.threshold); it(); it.Advance()) {
    const NDefFileNode& child = it.Get();
    DamageThreshold threshold;
    threshold.Value = child.GetKeyValue(n.value).GetInt();
    for (const NDefFileNode& step : child.Children) threshold.Function.AddChild(step);
    Thresholds.push(threshold);
  }

  // Saved values come after the definition's and overwrite them. They go straight into the fields,
  // without SetHealth's limits or any event.
  DoEZLoad(node, n.health, Health);
  DoEZLoad(node, n.maxHealth, MaxHealth);
  DoEZLoad(node, n.myInvDuration, MyInvDuration);
  DoEZLoad(node, n.myStunDuration, MyStunDuration);
  DoEZLoad(node, n.myDyingDuration, MyDyingDuration);
  DoEZLoad(node, n.remInvTime, RemInvTime);
  DoEZLoad(node, n.remStunTime, RemStunTime);
  DoEZLoad(node, n.stunned, bStunned);
  DoEZLoad(node, n.freezeWhenStunned, bFreezeWhenStunned);
  DoEZLoad(node, n.isBoss, bIsBoss);
  DoEZLoad(node, n.isWeakPoint, bIsWeakPoint);
  DoEZLoad(node, n.knockbackSpeed, KnockbackSpeed);
  DoEZLoad(node, n.knockbackFalloff, KnockbackFalloff);
  int32_t state = MyHurtState;
  // Saved as a plain number and cast back without a range check; a missing key keeps the present
  // state.
  if (DoEZLoad(node, n.myHurtState, state)) MyHurtState = HurtState(state);
  DoEZLoad(node, n.hurtFlashFreq, HurtFlashFreq);
  // Kept as saved: 0 is a health never hurt, and a count below 1 shows no
  // flash at all.
  DoEZLoad(node, n.numHurtFrames, NumHurtFrames);
  DoEZLoad(node, n.killer, Killer);
  DoEZLoad(node, n.myHurtAnim, MyHurtAnim);
  DoEZLoad(node, n.wantsBossDying, bWantsBossDying);
}

void NHealthComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  // Waits until all definitions are applied, since AfterHealthLoss expects the highest threshold
  // first. Fewer than two need no sorting.
  if (Thresholds.size() >= 2) QuickSort(Thresholds.data, Thresholds.size(), &CompareThresholds, nullptr);
}

NHashedString NHealthComponent::GetSerialDataTag() { return HealthNameSet().tag; }

void NHealthComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  const HealthNames& n = HealthNameSet();
  // Each key written here has its DoEZLoad in ApplyDefinitionData, and a new field needs both.
  // Thresholds are not saved; they come from the definition.
  DoEZSave(section, n.health, int(Health));
  DoEZSave(section, n.maxHealth, int(MaxHealth));
  DoEZSave(section, n.myInvDuration, MyInvDuration);
  DoEZSave(section, n.myStunDuration, MyStunDuration);
  DoEZSave(section, n.myDyingDuration, MyDyingDuration);
  DoEZSave(section, n.remInvTime, RemInvTime);
  DoEZSave(section, n.remStunTime, RemStunTime);
  DoEZSave(section, n.stunned, bStunned);
  DoEZSave(section, n.freezeWhenStunned, bFreezeWhenStunned);
  DoEZSave(section, n.isBoss, bIsBoss);
  DoEZSave(section, n.isWeakPoint, bIsWeakPoint);
  DoEZSave(section, n.knockbackSpeed, KnockbackSpeed);
  DoEZSave(section, n.knockbackFalloff, KnockbackFalloff);
  DoEZSave(section, n.myHurtState, int(MyHurtState));
  DoEZSave(section, n.hurtFlashFreq, HurtFlashFreq);
  DoEZSave(section, n.numHurtFrames, int(NumHurtFrames));
  DoEZSave(section, n.killer, Killer);
  DoEZSave(section, n.myHurtAnim, MyHurtAnim);
  DoEZSave(section, n.wantsBossDying, bWantsBossDying);
}

void NHealthComponent::Tick_CalcUpdate(float step, unsigned char mask) {
  // A game step runs the timers before the flash, so the frame shows the new state. A mask with
  // both bits set takes only this branch, and the flash is worked out once.
  if (mask & kTickMaskGame) {
    // "OnDied" may take the entity with this component.
    const NHandle self = GetHandle();
    UpdateHurtState(step);
    if (!static_cast<NRTTIBase*>(self)) return;
    UpdateHurtRenderState(step);
  } else if (mask & kTickMaskRender) {
    UpdateHurtRenderState(step);
  }
}

// Nothing to commit: the timers are done in the calculation pass, and the push is applied by
// whoever calls KnockbackUpkeep.
void NHealthComponent::Tick_CommitUpdate(float /*step*/, unsigned char /*mask*/) {}
