/*
 * Answers the engine's health, AI, random-stream, spawn and interaction interfaces by looking up
 * the matching gameplay component on the object passed in and handing the call to it. The adapters
 * hold no state; everything they read or change lives in the components. Health calls first walk
 * from a weak point to the body that governs it, except SetHandlers and a GetHealthValues asked
 * not to resolve. Install points the interfaces at the adapters and registers the component
 * classes, and Release takes back only what still points here.
 */
#include "engine/gameplay/NGameplayServices.h"

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/entity/NAIInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NRNGInterface.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NAllegianceComponent.h"
#include "engine/gameplay/NCollectComponent.h"
#include "engine/gameplay/NDialogConsumerComponent.h"
#include "engine/gameplay/NDialogProviderComponent.h"
#include "engine/gameplay/NFrobComponent.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NInventoryComponent.h"
#include "engine/gameplay/NLifetimeComponent.h"
#include "engine/gameplay/NManaComponent.h"
#include "engine/gameplay/NMeleeComponent.h"
#include "engine/gameplay/NPickupComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/gameplay/NRespawnComponent.h"
#include "engine/gameplay/NShieldComponent.h"
#include "engine/gameplay/NSpawnComponent.h"

namespace {

// The health that governs an object: its own, followed from a weak point to
// the body it forwards to. forwarded says whether a weak point was followed.
NHealthComponent* GoverningHealth(NRTTIBase* object, bool* forwarded = nullptr) {
  NHealthComponent* health = Resolve<NHealthComponent>(object);
  // Set here as well because ResolveHealth, which also resets it, is not reached when the object
  // has no health.
  if (forwarded) *forwarded = false;
  return health ? health->ResolveHealth(forwarded) : nullptr;
}

// The owner's damaged and depleted handlers take less than the health's
// delegates pass; these forward the owner and the causer to them.
void ForwardDamaged(NEntity* owner, NHandle causer, int, bool, NHashedString) {
  // The delegate's arguments carry no component, so the health and its handler are looked up from
  // the owner at each call.
  NHealthComponent* health = Resolve<NHealthComponent>(owner);
  if (health && health->OwnerHandlers.Damaged) health->OwnerHandlers.Damaged(owner, causer);
}
void ForwardDepleted(NEntity* owner, NHandle killer, int, bool, NHashedString) {
  NHealthComponent* health = Resolve<NHealthComponent>(owner);
  if (health && health->OwnerHandlers.Depleted) health->OwnerHandlers.Depleted(owner, killer);
}

// What the physics and the logic ask of health.
class Healths : public NHealthInterface {
 public:
  bool SuppressMotion(NRTTIBase* object) override {
    // A weak point gives its body's answer, so it stops moving when the body does.
    NHealthComponent* health = GoverningHealth(object);
    return health && health->SuppressMotion();
  }
  void ConditionalKillKnockback(NRTTIBase* object, NCollisionResult const& hit) override {
    if (NHealthComponent* health = GoverningHealth(object)) health->ConditionalKillKnockback(hit);
  }
  bool GetMaxHealth(NRTTIBase* object, int& out) override {
    NHealthComponent* health = GoverningHealth(object);
    // On false the output is left as the caller had it; the same holds for GetHealthValues and
    // GetStatus below.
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
    // The blow starts at the governing health, so the pipeline's own forwarding step has nothing
    // left to do when the walk reached a body. The amount modifiers bound to the weak point itself
    // are not run on this path; the body's are.
    NHealthComponent* health = GoverningHealth(object, &forwarded);
    if (!health) return;
    // The target named in the record is the entity that will lose the health, not the part that
    // was struck.
    record.Target = NRTTIBase::GetHandle(health->Owner);
    // Must be set before Damage, because a boss's built-in rule accepts only a forwarded blow:
    // struck on its weak point it can be hurt, struck on its own body it is not.
    record.Forwarded = forwarded;
    health->Damage(record);
  }
  NComponent* ResolveHealth(NRTTIBase* object, bool* forwarded) override {
    return GoverningHealth(object, forwarded);
  }
  bool CanBeDamagedBy(NRTTIBase* object, DamageInstance& record) override {
    // Record.Forwarded is read as the caller left it; in this class only Damage fills it from the
    // walk. A caller asking about a boss's weak point can get the flag from ResolveHealth first.
    NHealthComponent* health = GoverningHealth(object);
    return health && health->CanBeDamagedBy(record);
  }
  void ApplyKnockback(NRTTIBase* object, DamageInstance& record) override {
    if (NHealthComponent* health = GoverningHealth(object)) health->ApplyKnockback(record);
  }
  bool GetHealthValues(NRTTIBase* object, bool resolve, int& current, int& maximum) override {
    // A weak point with 5 health on a body with 40 reports 40 when resolving and 5 when not.
    NHealthComponent* health = resolve ? GoverningHealth(object) : Resolve<NHealthComponent>(object);
    if (!health) return false;
    current = health->Health;
    maximum = health->MaxHealth;
    return true;
  }
  bool GetStatus(NRTTIBase* object, Status& out) override {
    NHealthComponent* health = GoverningHealth(object);
    if (!health) return false;
    out.Health = health->Health;
    out.HurtState = health->MyHurtState;
    // The hurt and the dying phase both run on the stun clock.
    out.HurtTimer = health->RemStunTime;
    out.RemStunTime = health->RemStunTime;
    out.KnockedBack = health->IsBeingKnockedBack();
    return true;
  }
  void KnockbackUpkeep(NRTTIBase* object, float dt) override {
    if (NHealthComponent* health = GoverningHealth(object)) health->KnockbackUpkeep(dt);
  }
  void KillKnockback(NRTTIBase* object) override {
    if (NHealthComponent* health = GoverningHealth(object)) health->KillKnockback();
  }
  void SetHandlers(NRTTIBase* object, Handlers const& handlers) override {
    // Handlers belong to the object itself, so there is no walk to a body here: a weak point's
    // handlers stay on the weak point.
    NHealthComponent* health = Resolve<NHealthComponent>(object);
    if (!health) return;
    health->OwnerHandlers = handlers;
    // The new set replaces the old one. Emptying the lists first keeps a second call from firing a
    // handler twice, but it also drops whatever other code had bound to these four delegates.
    health->dOnDamaged.functions.clear();
    health->dOnDepleted.functions.clear();
    health->dOnDied.functions.clear();
    health->dOverrideCanCauseDamage.functions.clear();
    if (handlers.Damaged) health->dOnDamaged += &ForwardDamaged;
    if (handlers.Depleted) health->dOnDepleted += &ForwardDepleted;
    // Died and CanBeDamaged already fit their delegates and are bound without a forwarder.
    if (handlers.Died) health->dOnDied += handlers.Died;
    // A null handler must leave the list empty, since CanBeDamagedBy keeps its built-in verdict
    // only while nothing is bound.
    if (handlers.CanBeDamaged) health->dOverrideCanCauseDamage += handlers.CanBeDamaged;
  }
};

// What the logic's "ai" action and "facingplayer" query ask of an AI.
class AIs : public NAIInterface {
 public:
  // The AI calls act on the object's own component and do nothing when it has none.
  void ChooseBehavior(NRTTIBase* object) override {
    if (NAIComponent* ai = Resolve<NAIComponent>(object)) ai->ChooseBehavior();
  }
  void SetMoveAttempt(NRTTIBase* object, NVec3 move, bool jump, float distance) override {
    if (NAIComponent* ai = Resolve<NAIComponent>(object)) ai->SetMoveAttempt(move, jump, distance);
  }
  void Turn(NRTTIBase* object) override {
    if (NAIComponent* ai = Resolve<NAIComponent>(object)) ai->Turn();
  }
  void Wait(NRTTIBase* object, float seconds) override {
    if (NAIComponent* ai = Resolve<NAIComponent>(object)) ai->Wait(seconds);
  }
  void RunBehavior(NRTTIBase* object, NHashedString behavior) override {
    if (NAIComponent* ai = Resolve<NAIComponent>(object)) ai->RunBehavior(behavior);
  }
  void Kill(NRTTIBase* object) override {
    if (NAIComponent* ai = Resolve<NAIComponent>(object)) ai->Kill();
  }
  bool FacingPlayer(NRTTIBase* object) override {
    // An object without an AI counts as not facing the player.
    NAIComponent* ai = Resolve<NAIComponent>(object);
    return ai && ai->FacingPlayer();
  }
};

// What the logic's "roll" query draws.
class RandomStreams : public NRNGInterface {
 public:
  bool GetFloat_1Exc(NRTTIBase* object, NHashedString const& stream, float& out) override {
    NRNGComponent* rng = Resolve<NRNGComponent>(object);
    // No number is drawn and out is left alone, so the caller has to test the result before using
    // it.
    if (!rng) return false;
    out = rng->GetFloat_1Exc(stream);
    return true;
  }
};

// What the logic's "spawn", "canspawn" and "respawn" and the animations'
// attachments ask of spawners and respawning.
class Spawners : public NSpawnInterface {
 public:
  void TryTrapping(NEntity* owner, NEntity* entity, NHashedString const& templateName) override {
    if (NSpawnComponent* spawner = Resolve<NSpawnComponent>(owner))
      spawner->TryTrapping(entity, templateName);
  }
  bool CanSpawn(NRTTIBase* object, int count) override {
    // An object without a spawner can spawn nothing, whatever the count.
    NSpawnComponent* spawner = Resolve<NSpawnComponent>(object);
    return spawner && spawner->CanSpawn(count);
  }
  void DoAutonomousSpawn(NRTTIBase* object) override {
    if (NSpawnComponent* spawner = Resolve<NSpawnComponent>(object)) spawner->DoAutonomousSpawn();
  }
  // Deferred to the end of the step: the request may come from an event of
  // one of the very components a rebuild deletes.
  void Respawn(NRTTIBase* object) override {
    NRespawnComponent* respawn = Resolve<NRespawnComponent>(object);
    // The component only shows that the object can respawn; the request itself is static and names
    // the owner.
    if (respawn) NRespawnComponent::RequestRespawn(respawn->Owner);
  }
};

// What the logic's "pickup", "trycollect", "initdialog" and its "Enemy" and
// "Friend" words ask.
class Interactions : public NInteractionInterface {
  // The live provider the listener talks to; null without a conversation.
  static NDialogProviderComponent* Speaker(NDialogConsumerComponent* listener) {
    return Resolve<NDialogProviderComponent>(static_cast<NRTTIBase*>(listener->Provider));
  }

 public:
  // Without a carrier there is nothing to be carried by.
  void PickedUpBy(NRTTIBase* object, NEntity* carrier) override {
    NPickupComponent* pickup = Resolve<NPickupComponent>(object);
    if (pickup && carrier) pickup->PickedUpBy(carrier);
  }
  void InitDialog(NRTTIBase* provider, NRTTIBase* consumer) override {
    NDialogProviderComponent* speaker = Resolve<NDialogProviderComponent>(provider);
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    // Both ends are checked before anything is played or changed, so a failed start leaves no
    // sound and no half-made conversation.
    if (!speaker || !listener) return;
    // The game object and the audio manager are each optional: without one its sound is skipped
    // and the conversation still starts. PlaySound may give back no sound, hence the test before
    // the volume is set.
    if (NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance)) game->PlayDialogAudio(DialogAudioCue{0});
    static const NHashedString throwSound("Throw");
    if (NAudioMgr* audio = NAudioMgr::Instance)
      if (NAudioInterface* sound = audio->PlaySound(throwSound, false)) sound->SetVolume(0.45f);
    // The order matters: the provider knows its listener before it builds the dialog from its
    // template, and the listener is handed a provider that has already been set up.
    speaker->Partner = listener->GetHandle();
    speaker->TryInitFromTemplate();
    listener->SetProvider(speaker);
  }
  // The frobber's side: its probe, the search of each tick, the frob on a
  // press and the prompt over what it found.
  void SetUpFrob(NRTTIBase* object, float reach, NHashedString primitive, uint32_t filter) override {
    NFrobComponent* frob = Resolve<NFrobComponent>(object);
    if (!frob) return;
    // FrobTarget is not cleared, so a target found with the old settings stands until the next
    // UpdateFrob.
    frob->SweepDistance = reach;
    frob->SweepPrimitive = primitive;
    frob->FrobMask = filter;
  }
  void UpdateFrob(NRTTIBase* object) override {
    // Frob and RenderFrobPrompt use the target stored here, so this has to run before either of
    // them can find anything.
    if (NFrobComponent* frob = Resolve<NFrobComponent>(object)) frob->Update();
  }
  bool Frob(NRTTIBase* object) override {
    NFrobComponent* frob = Resolve<NFrobComponent>(object);
    return frob && frob->Frob();
  }
  void RenderFrobPrompt(NRTTIBase* object) override {
    if (NFrobComponent* frob = Resolve<NFrobComponent>(object)) frob->Render();
  }
  // The listener's side of a conversation, for whoever holds the consumer.
  bool GetDialogState(NRTTIBase* consumer, NEntity*& providerOwner, bool& lineShowing) override {
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    // False means there is no listener at all, and both outputs stay untouched. A listener without
    // a conversation still gives true, with a null providerOwner.
    if (!listener) return false;
    NDialogProviderComponent* speaker = Speaker(listener);
    providerOwner = speaker ? Resolve<NEntity>(speaker) : nullptr;
    // What the box shows: the page text, empty once the conversation ends.
    lineShowing = listener->Text.text && listener->Text.length > 0;
    return true;
  }
  void TickDialog(NRTTIBase* consumer, int32_t anchor) override {
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    if (!listener) return;
    // Ticked before it is drawn, so the box shows the state of this step and not of the one
    // before.
    listener->Tick();
    listener->Render(anchor);
  }
  void SetDialogClosedHandler(NRTTIBase* consumer, void (*handler)(NEntity*)) override {
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    if (!listener) return;
    // There is one handler at a time: every earlier callback is dropped, and a null handler just
    // leaves the list empty.
    listener->ClosedCallbacks.functions.clear();
    if (handler) listener->ClosedCallbacks.add(handler);
  }
  bool CanHoldOwnDialog(NRTTIBase* object) override {
    // Needs both halves of a conversation on the same object, the same pair that OpenOwnDialog
    // requires.
    return Resolve<NDialogProviderComponent>(object) && Resolve<NDialogConsumerComponent>(object);
  }
  void OpenOwnDialog(NRTTIBase* object, NDefFileNode const& dialog, bool statusScreen) override {
    NDialogProviderComponent* speaker = Resolve<NDialogProviderComponent>(object);
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(object);
    // The object talks to itself here, being provider and listener at once.
    if (!speaker || !listener) return;
    if (statusScreen) {
      // The whole screen at once, in a narrow box.
      speaker->TextSpeed = 100000.0f;
      speaker->Width = 15;
    } else {
      // One provider serves both kinds of dialog, so without these resets the status screen's
      // speed and width would carry over into the next ordinary one. The dialog's definition is
      // applied afterwards, on top of these values.
      speaker->ResetTextSpeed();
      speaker->ResetMaxLines();
      speaker->ResetMinLines();
      speaker->ResetWidth();
    }
    speaker->Partner = listener->GetHandle();
    // The previous dialog's template goes before the new definition is read, so that
    // TryInitFromTemplate works from this dialog alone. The definition comes with an empty string
    // list and is not treated as a save.
    speaker->ClearTemplate();
    speaker->ApplyDefinitionData(dialog, NUtilVector<NString>(), false);
    speaker->TryInitFromTemplate();
    // Comes last, once the dialog has been built, as in InitDialog.
    listener->SetProvider(speaker);
  }
  bool MoveDialogSelection(NRTTIBase* consumer, int32_t step) override {
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    return listener && listener->MoveSelectedOption(step);
  }
  bool CanCloseDialog(NRTTIBase* consumer) override {
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    NDialogProviderComponent* speaker = listener ? Speaker(listener) : nullptr;
    // Without a listener or a live provider nothing can refuse, so the answer is yes.
    return !speaker || speaker->CanCloseDialog();
  }
  void CloseDialog(NRTTIBase* consumer) override {
    if (NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer)) listener->CloseDialog();
  }
  bool CanAdvanceDialog(NRTTIBase* consumer) override {
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    return listener && listener->CanAdvanceDialog();
  }
  bool AdvanceDialog(NRTTIBase* consumer) override {
    NDialogConsumerComponent* listener = Resolve<NDialogConsumerComponent>(consumer);
    return listener && listener->AdvanceDialog();
  }
  void PlayDialogAudio(int32_t cue) override {
    // The cue number is wrapped as it comes, with no range check here, so the caller must pass one
    // that the game knows.
    if (NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance)) game->PlayDialogAudio(DialogAudioCue{cue});
  }
  NDefinedComponent* GetCollectComponent(NRTTIBase* object, bool& collectable, bool& collector) override {
    NCollectComponent* collect = Resolve<NCollectComponent>(object);
    // Null leaves both flags as the caller had them, so they mean something only beside a
    // component.
    if (!collect) return nullptr;
    collectable = collect->bIsCollectable;
    collector = collect->bIsCollector;
    return collect;
  }
  bool CompareAllegiance(NRTTIBase* a, NRTTIBase* b, bool& enemy, bool& friendly) override {
    NAllegianceComponent* first = Resolve<NAllegianceComponent>(a);
    NAllegianceComponent* second = Resolve<NAllegianceComponent>(b);
    // False means the two cannot be compared, which differs from a true result with a flag unset.
    // The two relations are asked separately, and neither is derived from the other.
    if (!first || !second) return false;
    enemy = NAllegianceComponent::IsEnemy(first, second);
    friendly = NAllegianceComponent::IsFriendly(first, second);
    return true;
  }
};

// Each lives until exit, so the seams never outlive them.
Healths& TheHealths() {
  // Built on the first call, and later calls return the same object, which Release relies on when
  // it compares addresses.
  static Healths healths;
  return healths;
}
AIs& TheAIs() {
  static AIs ais;
  return ais;
}
RandomStreams& TheStreams() {
  static RandomStreams streams;
  return streams;
}
Spawners& TheSpawners() {
  static Spawners spawners;
  return spawners;
}
Interactions& TheInteractions() {
  static Interactions interactions;
  return interactions;
}

template <typename C>
void Register() {
  // The class's static name is the key under which Withdraw later looks for the handler.
  NDefaultCreationCallbacks::RegisterComponentClass<C>();
}

// Withdraws C's creation handler, unless someone else's stands there now.
template <typename C>
void Withdraw() {
  // Each class has its own instance of HandleComponent, so comparing addresses tells this handler
  // from one that replaced it under the same name.
  if (NDefaultCreationCallbacks::GetHandler(C::StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<C>)
    NDefaultCreationCallbacks::RegisterHandler(C::StaticGetClassName(), nullptr);
}

}  // namespace

void NGameplayServices::Install() {
  // Each seam takes the new adapter without remembering the old one, so Release leaves null behind
  // and not whatever stood there before.
  NHealthInterface::SetInstance(&TheHealths());
  NAIInterface::SetInstance(&TheAIs());
  NRNGInterface::SetInstance(&TheStreams());
  NSpawnInterface::SetInstance(&TheSpawners());
  NInteractionInterface::SetInstance(&TheInteractions());
  // Lets the entity factory pass respawn definitions to the respawn component without depending on
  // this folder.
  NEntityFactory::SetRespawnDefinition = &NRespawnComponent::RecordDefinition;
  // A class added to this list needs its Withdraw in Release, or its creation handler would stay
  // in place after the shut-down.
  Register<NAllegianceComponent>();
  Register<NGodModeComponent>();
  Register<NShieldComponent>();
  Register<NHealthComponent>();
  Register<NManaComponent>();
  Register<NRNGComponent>();
  Register<NAIComponent>();
  Register<NLifetimeComponent>();
  Register<NCollectComponent>();
  Register<NSpawnComponent>();
  Register<NRespawnComponent>();
  Register<NDialogProviderComponent>();
  Register<NDialogConsumerComponent>();
  Register<NMeleeComponent>();
  Register<NPickupComponent>();
  Register<NInventoryComponent>();
  Register<NFrobComponent>();
  // Puts the undoing on the shut-down's list, so the program need not call Release itself.
  NShutdown::AddRelease(&NGameplayServices::Release);
}

void NGameplayServices::Release() {
  // Each seam is compared first, so an implementation that someone set after Install is left in
  // place.
  if (NHealthInterface::Instance == &TheHealths()) NHealthInterface::SetInstance(nullptr);
  if (NAIInterface::Instance == &TheAIs()) NAIInterface::SetInstance(nullptr);
  if (NRNGInterface::Instance == &TheStreams()) NRNGInterface::SetInstance(nullptr);
  if (NSpawnInterface::Instance == &TheSpawners()) NSpawnInterface::SetInstance(nullptr);
  if (NInteractionInterface::Instance == &TheInteractions()) NInteractionInterface::SetInstance(nullptr);
  // The hook follows the same rule as the seams: it is cleared only while it still points to this
  // component's function.
  if (NEntityFactory::SetRespawnDefinition == &NRespawnComponent::RecordDefinition)
    NEntityFactory::SetRespawnDefinition = nullptr;
  // Handlers that have been replaced since Install are kept, as Withdraw checks each one.
  Withdraw<NAllegianceComponent>();
  Withdraw<NGodModeComponent>();
  Withdraw<NShieldComponent>();
  Withdraw<NHealthComponent>();
  Withdraw<NManaComponent>();
  Withdraw<NRNGComponent>();
  Withdraw<NAIComponent>();
  Withdraw<NLifetimeComponent>();
  Withdraw<NCollectComponent>();
  Withdraw<NSpawnComponent>();
  Withdraw<NRespawnComponent>();
  Withdraw<NDialogProviderComponent>();
  Withdraw<NDialogConsumerComponent>();
  Withdraw<NMeleeComponent>();
  Withdraw<NPickupComponent>();
  Withdraw<NInventoryComponent>();
  Withdraw<NFrobComponent>();
}
