#pragma once
// Hit points and everything that follows from losing them. Damage arrives as
// a DamageInstance and passes a fixed pipeline: the process-wide modifiers,
// this health's amount modifiers, forwarding from a weak point to the body it
// hangs on, and the eligibility test (invulnerability, allegiance, boss and
// weak-point flags, the override list). Accepted damage restarts the
// invulnerability, pushes the owner back, lowers health, runs the thresholds
// it falls past, enters a hurt or dying state with a colour-cycling flash and
// raises "OnDamaged"; at 0 health "OnDepleted" runs and, when the hurt or
// dying time ends, the entity is deleted and told "OnDied". Healing raises
// "OnRevived" and "OnRefilled".
//
// Every collaborator (spatial, collision, renderable, sprite, animation,
// delete, allegiance and god-mode components) is looked up at each use and
// skipped when the owner lacks it.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/DamageInstance.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"

class NEntity;
class NSpriteComponent;
struct NCollisionResult;

enum HurtState : int32_t {
  HurtState_None = 0,
  HurtState_Hurt = 1,
  HurtState_Dying = 2,
};

// Steps run when health falls past Value: from above it to at or below it.
struct DamageThreshold {
  int32_t Value = 0;
  // No name or keys; its children are the steps.
  NDefFileNode Function;
};

class NHealthComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NHealthComponent, NSerialComponent)

 public:
  // (owner, causer, amount, forwarded, damage type)
  using AmountDelegate = NDelegate<VOID_TYPE, NEntity*, NHandle, int, bool, NHashedString>;
  // (owner, causer or killer)
  using PartyDelegate = NDelegate<VOID_TYPE, NEntity*, NHandle>;

  // Run on every record before anything else, in list order. The game
  // appends its damage rules here once at start-up. The one list of the
  // health seam (NHealthInterface::dModifyDamage), under its own name here.
  static NDelegate<VOID_TYPE, DamageInstance&>& dModifyDamage;

  NHealthComponent();
  ~NHealthComponent() override;

  // ---- The damage pipeline ----
  void Damage(DamageInstance& record);
  // Damage of the whole current health, through the same pipeline.
  void Kill(DamageInstance& record);
  // Whether the record may hurt this health now; changes nothing.
  bool CanBeDamagedBy(DamageInstance& record);
  // From this health along weak points to the health that really takes the
  // damage. forwarded (when given) says whether a step was made.
  NHealthComponent* ResolveHealth(bool* forwarded);

  // ---- Healing and direct changes ----
  void Heal(DamageInstance& record);
  // Heals up to MaxHealth with causer as the record's Causer.
  void ResetHealth(NHandle causer);
  void SetHealth(int value);
  void SetMaxHealth(int value);

  // ---- Knockback ----
  void ApplyKnockback(DamageInstance& record);
  // The owner's movement code calls this once per game step.
  void KnockbackUpkeep(float step);
  void KillKnockback() { KnockbackSpeed = 0.0f; }
  // Ends the knockback unless the wall's normal points the way it pushes.
  void ConditionalKillKnockback(const NCollisionResult& hit);
  bool IsBeingKnockedBack() const;
  // Whether the owner's own motion is held still (a stun or a dying phase).
  bool SuppressMotion() const;

  // ---- Hurt states ----
  void SetHurtState(HurtState state);
  void UpdateHurtState(float step);
  void UpdateHurtRenderState(float step);
  // Higher values first; 0 when equal or either side is null.
  static int CompareThresholds(const DamageThreshold* a, const DamageThreshold* b, void* context);

  // ---- Component protocol ----
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  void PostLoad(NHandle parent, bool loaded) override;
  NHashedString GetSerialDataTag() override;
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;
  void Tick_CalcUpdate(float step, unsigned char mask) override;
  void Tick_CommitUpdate(float step, unsigned char mask) override;

  AmountDelegate dOnDamaged;
  AmountDelegate dOnDepleted;
  PartyDelegate dOnDied;
  PartyDelegate dOnRevived;
  PartyDelegate dOnRefilled;
  // (owner, causer, amount, forwarded, type) -> the amount to apply; the last
  // entry decides, and every entry sees the amount as it came in.
  NDelegate<int, NEntity*, NHandle, int, bool, NHashedString> dModifyAmount;
  // (owner, causer, the engine's verdict, forwarded, type) -> the verdict;
  // the last entry decides.
  NDelegate<bool, NEntity*, NHandle, bool, bool, NHashedString> dOverrideCanCauseDamage;
  // The owner's own handlers, given through the health seam; its damaged and
  // depleted ones are reached from the delegates above.
  NHealthInterface::Handlers OwnerHandlers;

  int32_t Health = 1;
  int32_t MaxHealth = 1;
  float MyInvDuration = 0.0f;
  float MyStunDuration = 0.0f;
  float MyDyingDuration = 0.0f;
  // Both count down by the game step, below 0 too.
  float RemInvTime = 0.0f;
  float RemStunTime = 0.0f;
  // Kept for save data only.
  bool bStunned = false;
  bool bFreezeWhenStunned = false;
  bool bIsBoss = false;
  bool bIsWeakPoint = false;
  // Signed horizontal speed, and its decay per second.
  float KnockbackSpeed = 0.0f;
  float KnockbackFalloff = 0.0f;
  HurtState MyHurtState = HurtState_None;
  float HurtFlashFreq = 1.0f;
  int32_t NumHurtFrames = 0;
  // The entity behind the causer of the damage that emptied health.
  NHandle Killer;
  NHashedString MyHurtAnim;
  bool bWantsBossDying = false;
  NUtilVector<DamageThreshold> Thresholds;

 private:
  // The pipeline from its first step; depth counts weak points followed.
  void DamageAtDepth(DamageInstance& record, int depth);
  // After steps 1 to 6: thresholds, hurt state, events, depletion.
  void AfterHealthLoss(DamageInstance& record, int32_t oldHealth, bool lostHealth);
  // The parent health a weak point forwards to, or null.
  NHealthComponent* ForwardTarget();
  // Sets the sprite's hurt colours (null name: its own).
  static void ShowHurtPalette(NSpriteComponent* sprite, NHashedString name);
};
