// The gameplay folder in place: its tags make its components, and the
// engine's health seam (which the physics and the logic's health actions go
// through) reaches the health that governs an entity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/entity/NAIInterface.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NRNGInterface.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NAllegianceComponent.h"
#include "engine/gameplay/NCollectComponent.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NLifetimeComponent.h"
#include "engine/gameplay/NManaComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/gameplay/NRespawnComponent.h"
#include "engine/gameplay/NShieldComponent.h"
#include "engine/gameplay/NSpawnComponent.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicCore.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Action;
using gameplay_test::Event;
using gameplay_test::H;
using gameplay_test::Node;

// Counts the records the seam's modifier list sees.
int gModified = 0;
void CountModified(DamageInstance&) { ++gModified; }

// The two pointers stay null until MakeBoss runs, so a test that uses them has to call it first.
class GameplayServices : public gameplay_test::GameplayTest {
 protected:
  // A boss whose weak point hangs on it, both on the enemy side.
  void MakeBoss() {
    // "Boss" makes this health turn down direct damage, and "Freeze" holds the entity still while
    // it is hurt.
    boss = Make({Node("Health", {{"Max", "10"}, {"Default", "10"}, {"Boss", "true"}, {"Freeze", "true"}}),
                 Node("Allegiance", {{"Name", "Enemy"}}), Node("Basing"), Node("Sprite")});
    // No "Max" is given, so its own health and cap are 1, which tells its values apart from the
    // boss's 10.
    weakPoint = Make({Node("Health", {{"WeakPoint", "true"}}), Node("Allegiance", {{"Name", "Enemy"}}),
                      Node("Basing"), Node("Attachment")});
    // Basing ties the two together: from here on, health calls given the weak point are answered
    // by the boss's health.
    weakPoint->GetComponent<NBasingComponent>()->TryBaseOn(boss->GetHandle());
  }
  // A player-side entity whose "OnStrike" runs the given actions at "Other".
  NEntity* Dealer(std::initializer_list<const char*> actions) {
    // The actions become children of one event in the order given, so they run in that order on
    // each strike.
    NDefFileNode strike = Event("OnStrike", {});
    for (const char* text : actions) strike.AddChild(Action(text));
    return Make({Node("Allegiance", {{"Name", "Player"}}), Node("Data", {}, {strike})});
  }
  // The dealer is passed as self and the target as other, which is what "Other" in the action
  // texts refers to.
  static void Strike(NEntity* dealer, NEntity* target) {
    dealer->GetComponent<NDataComponent>()->RunEvent(H("OnStrike"), dealer->GetHandle(), target->GetHandle());
  }

  NEntity* boss = nullptr;
  NEntity* weakPoint = nullptr;
};

}  // namespace

TEST_F(GameplayServices, InstallMakesTheFoldersComponentsAndReleaseStopsIt) {
  struct Case {
    const char* tag;
    NHashedString className;
  };
  // Some classes answer to two tags: "God" and "GodMode" make the same component, as do
  // "Allegiance" and "alleg".
  const Case kCases[] = {
      {"Health", NHealthComponent::StaticGetClassName()},
      {"Mana", NManaComponent::StaticGetClassName()},
      {"God", NGodModeComponent::StaticGetClassName()},
      {"GodMode", NGodModeComponent::StaticGetClassName()},
      {"Shield", NShieldComponent::StaticGetClassName()},
      {"Allegiance", NAllegianceComponent::StaticGetClassName()},
      {"alleg", NAllegianceComponent::StaticGetClassName()},
      {"RNG", NRNGComponent::StaticGetClassName()},
      {"AI", NAIComponent::StaticGetClassName()},
      {"Lifetime", NLifetimeComponent::StaticGetClassName()},
      {"Collect", NCollectComponent::StaticGetClassName()},
      {"Spawn", NSpawnComponent::StaticGetClassName()},
      {"Respawn", NRespawnComponent::StaticGetClassName()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    // A fresh entity for each tag, so the first request has to create the component and only the
    // second can find it there.
    NEntity entity;
    NDefinedComponent* made = NDefaultCreationCallbacks::DefaultCreation(&entity, H(c.tag));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassName(), c.className);
    // Asked again (the applicator asks twice), the same component.
    EXPECT_EQ(NDefaultCreationCallbacks::DefaultCreation(&entity, H(c.tag)), made);
  }
  EXPECT_NE(NHealthInterface::Instance, nullptr);
  EXPECT_NE(NAIInterface::Instance, nullptr);
  EXPECT_NE(NRNGInterface::Instance, nullptr);
  EXPECT_NE(NSpawnInterface::Instance, nullptr);
  EXPECT_NE(NInteractionInterface::Instance, nullptr);
  // Not an interface but a hook on the entity factory; Release has to clear it along with the
  // instances.
  EXPECT_NE(NEntityFactory::SetRespawnDefinition, nullptr);

  NGameplayServices::Release();
  EXPECT_EQ(NHealthInterface::Instance, nullptr);
  EXPECT_EQ(NAIInterface::Instance, nullptr);
  EXPECT_EQ(NRNGInterface::Instance, nullptr);
  EXPECT_EQ(NSpawnInterface::Instance, nullptr);
  EXPECT_EQ(NInteractionInterface::Instance, nullptr);
  EXPECT_EQ(NEntityFactory::SetRespawnDefinition, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    // A new entity again, since one that already has the component could hand it back and hide
    // that the tag no longer makes anything.
    NEntity entity;
    EXPECT_EQ(NDefaultCreationCallbacks::DefaultCreation(&entity, H(c.tag)), nullptr);
  }
  // Installing twice registers nothing twice.
  NGameplayServices::Install();
  NGameplayServices::Install();
  NEntity entity;
  // Also shows that Release is not final: installing again brings the tags back.
  EXPECT_NE(NDefaultCreationCallbacks::DefaultCreation(&entity, H("Health")), nullptr);
}

// Every strike goes from the dealer's event through the logic's action text to the health seam, so
// this covers the whole route and not only the component's own methods.
TEST_F(GameplayServices, HealthActionsFromADefinitionEventReachTheBodyBehindAWeakPoint) {
  MakeBoss();
  NHealthComponent* bossHealth = boss->GetComponent<NHealthComponent>();
  NHealthComponent* weakHealth = weakPoint->GetComponent<NHealthComponent>();

  // Struck directly, the boss takes nothing; through its weak point it does.
  Strike(Dealer({"damage Other 3"}), boss);
  EXPECT_EQ(bossHealth->Health, 10);
  Strike(Dealer({"damage Other 3"}), weakPoint);
  // 10 - 3 = 7 on the boss, while the weak point keeps its 1: the damage is passed on whole, not
  // shared or taken twice.
  EXPECT_EQ(bossHealth->Health, 7);
  EXPECT_EQ(weakHealth->Health, 1);
  EXPECT_EQ(bossHealth->MyHurtState, HurtState_Hurt);

  Strike(Dealer({"heal Other 1"}), weakPoint);
  EXPECT_EQ(bossHealth->Health, 8);
  // The cap goes from 10 to 12, and "max" then fills the health up to it; adding just the 2 to the
  // current 8 would have given 10.
  Strike(Dealer({"healcap Other 2 max"}), weakPoint);
  EXPECT_EQ(bossHealth->MaxHealth, 12);
  EXPECT_EQ(bossHealth->Health, 12);
  EXPECT_EQ(weakHealth->MaxHealth, 1);
}

TEST_F(GameplayServices, ThePhysicsSeesTheGoverningHealthHoldMotionAndEndKnockback) {
  MakeBoss();
  NHealthInterface* seam = NHealthInterface::Instance;
  ASSERT_NE(seam, nullptr);
  NHealthComponent* bossHealth = boss->GetComponent<NHealthComponent>();
  // Not hurt yet, so "Freeze" on its own holds nothing back.
  EXPECT_FALSE(seam->SuppressMotion(weakPoint));
  // A frozen boss stands still while hurt, and so does what hangs on it.
  bossHealth->SetHurtState(HurtState_Hurt);
  EXPECT_TRUE(seam->SuppressMotion(boss));
  EXPECT_TRUE(seam->SuppressMotion(weakPoint));
  // An entity without a health is free to move, so the physics can ask about anything.
  EXPECT_FALSE(seam->SuppressMotion(Make({Node("Spatial")})));

  bossHealth->KnockbackSpeed = 50.0f;
  NCollisionResult wall;
  // The knockback runs toward +x and the wall's normal points to -x, so the two meet head on; that
  // is the condition for ending it.
  wall.Normal = NVec3(-1.0f, 0.0f, 0.0f);
  seam->ConditionalKillKnockback(weakPoint, wall);
  EXPECT_EQ(bossHealth->KnockbackSpeed, 0.0f);

  int maximum = 0;
  EXPECT_TRUE(seam->GetMaxHealth(weakPoint, maximum));
  // The boss's 10, not the weak point's own 1.
  EXPECT_EQ(maximum, 10);
  EXPECT_FALSE(seam->GetMaxHealth(Make({Node("Spatial")}), maximum));
}

TEST_F(GameplayServices, DealersReachTheBodyBehindAWeakPointAndItsOneModifierList) {
  MakeBoss();
  NHealthInterface* seam = NHealthInterface::Instance;
  NHealthComponent* bossHealth = boss->GetComponent<NHealthComponent>();
  // Tells the caller whether the health found belongs to another entity than the one it asked
  // about.
  bool forwarded = false;
  EXPECT_EQ(seam->ResolveHealth(weakPoint, &forwarded), bossHealth);
  EXPECT_TRUE(forwarded);
  // The flag is still true from the call before, so this also checks that it is written back to
  // false when there is no health at all.
  EXPECT_EQ(seam->ResolveHealth(Make({Node("Spatial")}), &forwarded), nullptr);
  EXPECT_FALSE(forwarded);

  NEntity* player = Make({Node("Allegiance", {{"Name", "Player"}})});
  DamageInstance record;
  // The side is read from the causer, so the record needs a player entity to count as coming from
  // the boss's enemies.
  record.Causer = player->GetHandle();
  record.Damage = 2;
  record.Knockback = 50.0f;
  record.Direction = NVec3(-1.0f, 0.0f, 0.0f);
  // The boss takes only what came through a weak point.
  EXPECT_FALSE(seam->CanBeDamagedBy(boss, record));
  // CanBeDamagedBy judges the record as given and does not work out the forwarding itself, so the
  // caller sets the flag. Damage needs no such help: the second record below leaves it unset.
  record.Forwarded = true;
  EXPECT_TRUE(seam->CanBeDamagedBy(weakPoint, record));
  seam->ApplyKnockback(weakPoint, record);
  // Speed times the direction's x: 50 * -1 = -50. The health stays at 10 although the record
  // carries a damage of 2, as ApplyKnockback only pushes.
  EXPECT_EQ(bossHealth->KnockbackSpeed, -50.0f);
  EXPECT_EQ(bossHealth->Health, 10);

  // The game's rules go on the seam's list, which every damage runs.
  gModified = 0;
  // The list is static and outlives the test, so the function has to come off again right after
  // the one damage it is to count.
  NHealthInterface::dModifyDamage.add(&CountModified);
  DamageInstance hit;
  hit.Causer = player->GetHandle();
  hit.Damage = 2;
  seam->Damage(weakPoint, hit);
  NHealthInterface::dModifyDamage.remove(&CountModified);
  // One run per damage, even though both the weak point and the boss are involved.
  EXPECT_EQ(gModified, 1);
  EXPECT_TRUE(hit.Applied);
  // Damage fills in the caller's record; the target it names is the entity whose health was
  // reduced, not the one that was struck.
  EXPECT_EQ(hit.Target, boss->GetHandle());
  EXPECT_EQ(bossHealth->Health, 8);
}

// What the owner's handlers saw, in order.
std::vector<std::string> gHandled;
void OnDamagedHandler(NEntity*, NHandle) { gHandled.push_back("damaged"); }
void OnDepletedHandler(NEntity*, NHandle) { gHandled.push_back("depleted"); }
void OnDiedHandler(NEntity*, NHandle) { gHandled.push_back("died"); }
// Bound as the can-be-damaged override, where a single false refuses the damage whatever the sides
// say.
bool RefuseAll(NEntity*, NHandle, bool, bool, NHashedString) { return false; }
// Bound before the owner's handlers are set; a "stale" in the list would mean that they were added
// to the delegate and did not replace it.
void Stale(NEntity*, NHandle, int, bool, NHashedString) { gHandled.push_back("stale"); }

// The rules of play read a health's state through the seam, run its
// knockback, and put the owner's own handlers in place of whatever its
// delegates held; without a health every call answers false or does nothing.
TEST_F(GameplayServices, TheRulesOfPlayReadTheHealthAndItsOwnerHandlesItsMoments) {
  MakeBoss();
  NHealthInterface* seam = NHealthInterface::Instance;
  NHealthComponent* bossHealth = boss->GetComponent<NHealthComponent>();
  NHealthComponent* weakHealth = weakPoint->GetComponent<NHealthComponent>();
  NEntity* none = Make({Node("Spatial")});

  // Start values no health here can have, so the tens below must come from the call.
  int current = -1, maximum = -1;
  EXPECT_TRUE(seam->GetHealthValues(weakPoint, true, current, maximum));
  EXPECT_EQ(current, 10);
  EXPECT_EQ(maximum, 10);
  // Unresolved: the weak point's own values.
  EXPECT_TRUE(seam->GetHealthValues(weakPoint, false, current, maximum));
  EXPECT_EQ(current, weakHealth->Health);
  EXPECT_EQ(maximum, weakHealth->MaxHealth);
  EXPECT_FALSE(seam->GetHealthValues(none, true, current, maximum));

  NHealthInterface::Status status;
  // A marker value: when there is no health, GetStatus answers false and leaves the caller's
  // status as it was.
  status.Health = -7;
  EXPECT_FALSE(seam->GetStatus(none, status));
  EXPECT_EQ(status.Health, -7);
  // The state is written straight into the component and not reached through damage, so every
  // value expected below is known exactly.
  bossHealth->Health = 6;
  bossHealth->SetHurtState(HurtState_Hurt);
  bossHealth->RemStunTime = 0.25f;
  bossHealth->KnockbackSpeed = 60.0f;
  bossHealth->KnockbackFalloff = 4.0f;
  ASSERT_TRUE(seam->GetStatus(weakPoint, status));
  EXPECT_EQ(status.Health, 6);
  EXPECT_EQ(status.HurtState, int32_t(HurtState_Hurt));
  // While hurt, the hurt timer is the remaining stun time, so both fields show the same 0.25.
  EXPECT_FLOAT_EQ(status.HurtTimer, 0.25f);
  EXPECT_FLOAT_EQ(status.RemStunTime, 0.25f);
  // Follows from the speed of 60 not being zero; once KillKnockback has run, the same field reads
  // false.
  EXPECT_TRUE(status.KnockedBack);

  seam->KnockbackUpkeep(weakPoint, 0.1f);
  // Only the slowing is checked, not its exact amount, so the falloff formula is free to change.
  EXPECT_LT(std::fabs(bossHealth->KnockbackSpeed), 60.0f);
  seam->KillKnockback(weakPoint);
  EXPECT_EQ(bossHealth->KnockbackSpeed, 0.0f);
  ASSERT_TRUE(seam->GetStatus(boss, status));
  EXPECT_FALSE(status.KnockedBack);
  // These two return nothing to check; they only have to get through an entity without a health.
  seam->KnockbackUpkeep(none, 0.1f);
  seam->KillKnockback(none);

  // The owner's handlers replace what the delegates held, and hear each
  // damage, the emptying and the end of the dying time.
  NEntity* hero = Make({Node("Health", {{"Max", "2"}, {"Default", "2"}, {"StunTime", "0.1"}, {"DyingTime", "0.2"}}),
                        Node("Allegiance", {{"Name", "Player"}}), Node("Sprite")});
  NHealthComponent* heroHealth = hero->GetComponent<NHealthComponent>();
  heroHealth->dOnDamaged += &Stale;
  NHealthInterface::Handlers handlers;
  handlers.Damaged = &OnDamagedHandler;
  handlers.Depleted = &OnDepletedHandler;
  handlers.Died = &OnDiedHandler;
  gHandled.clear();
  seam->SetHandlers(hero, handlers);
  // Handlers for an entity without a health are simply dropped.
  seam->SetHandlers(none, handlers);
  NEntity* enemy = Make({Node("Allegiance", {{"Name", "Enemy"}})});
  // Two hits of 1 take the health from 2 to 1 to 0, so the second one reports both "damaged" and
  // "depleted".
  for (int hit = 0; hit < 2; ++hit) {
    DamageInstance record;
    record.Causer = enemy->GetHandle();
    record.Damage = 1;
    seam->Damage(hero, record);
    // A hit leaves the hero invulnerable for a while; without clearing that, the second hit would
    // do nothing.
    heroHealth->RemInvTime = 0.0f;
  }
  // Sixty steps make one second, well past the stun of 0.1 and the dying time of 0.2. The handle
  // is checked before each step because the hero may be destroyed when its dying ends, and
  // heroHealth would then point at nothing.
  for (int step = 0; step < 60 && static_cast<NRTTIBase*>(hero->GetHandle()); ++step)
    heroHealth->UpdateHurtState(1.0f / 60.0f);
  // The order matters too: the damage is reported before the emptying it causes, and the death
  // only once the dying time is over.
  EXPECT_EQ(gHandled, (std::vector<std::string>{"damaged", "damaged", "depleted", "died"}));

  // The can-be-damaged override has the last word.
  NEntity* guarded = Make({Node("Health", {{"Max", "3"}, {"Default", "3"}}), Node("Allegiance", {{"Name", "Player"}})});
  NHealthInterface::Handlers refuse;
  refuse.CanBeDamaged = &RefuseAll;
  seam->SetHandlers(guarded, refuse);
  DamageInstance record;
  record.Causer = enemy->GetHandle();
  record.Damage = 1;
  EXPECT_FALSE(seam->CanBeDamagedBy(guarded, record));
  // Damage asks the same override as the query does, so the health stays at 3 even though an enemy
  // deals the hit.
  seam->Damage(guarded, record);
  EXPECT_EQ(guarded->GetComponent<NHealthComponent>()->Health, 3);
}

// A roll passes when the draw is below the chance: 0.8147 against 0.8 fails and 0.1355 against
// 0.14 passes. Both come from one stream, so the two queries must keep their order and nothing
// else may draw from "Loot" in between.
TEST_F(GameplayServices, TheLogicsAIActionsAndRollsReachTheComponents) {
  // The seed text is hexadecimal: 1571 is 5489 in decimal, the default seed of the standard
  // Mersenne Twister, whose first draws are well known.
  NEntity* actor = Make({Node("Spatial"), Node("Facing", {{"Facing", "left"}}),
                         Node("RNG", {}, {Node("Rand", {{"Name", "Loot"}, {"Seed", "1571"}})}),
                         Node("AI", {},
                              {Node("BehaviorSet", {},
                                    {Node("Behavior", {{"Name", "Idle"}, {"Weight", "1"}}),
                                     Node("Behavior", {{"Name", "Pace"}, {"Weight", "1"}})})})});
  NAIComponent* ai = actor->GetComponent<NAIComponent>();
  const NHandle self = actor->GetHandle();
  NLogicCore::Action(NString("ai Self walk forward 2 64.0"), self, NHandle());
  // "forward" follows the facing, so a speed of 2 becomes -2 for an actor that faces left; the 64
  // is the distance to cover.
  EXPECT_EQ(ai->GetMoveAttempt(), NVec3(-2.0f, 0.0f, 0.0f));
  EXPECT_EQ(ai->MoveAttemptDist, 64.0f);
  NLogicCore::Action(NString("ai Self turn"), self, NHandle());
  // Turning flips the walk under way as well as the facing: -2 becomes 2.
  EXPECT_EQ(ai->GetMoveAttempt(), NVec3(2.0f, 0.0f, 0.0f));
  NLogicCore::Action(NString("ai Self runbehavior pace"), self, NHandle());
  // "pace" finds the behavior named "Pace", so case does not count; it is the second in the set,
  // hence index 1.
  EXPECT_EQ(ai->ActiveSet.MyBehaviorIndex, 1);
  NLogicCore::Action(NString("ai Self wait 1.5"), self, NHandle());
  EXPECT_EQ(ai->ActiveSet.WaitTime, 1.5f);

  // Facing right now, with the player behind.
  NEntity* player = Make({Node("Spatial", {}, {Node("Position", {}, {Node("Vector", {{"X", "-5"}})})})});
  game.Player = player->GetHandle();
  EXPECT_FALSE(NLogicCore::Query(NString("facingplayer"), self, NHandle()));
  // The player at -5 is to the left, so one turn from facing right is enough to change the answer.
  NLogicCore::Action(NString("ai Self turn"), self, NHandle());
  EXPECT_TRUE(NLogicCore::Query(NString("facingplayer"), self, NHandle()));
  game.Player = NHandle();

  // "roll": the stream's first [0, 1) draw of seed 5489 is 0.8147.
  EXPECT_FALSE(NLogicCore::Query(NString("roll Self Loot 0.8"), self, NHandle()));
  // Its second is 0.1355.
  EXPECT_TRUE(NLogicCore::Query(NString("roll Self Loot 0.14"), self, NHandle()));

  // The actor has no health component, so this kill works on the AI component's own flag and needs
  // none.
  NLogicCore::Action(NString("ai Self kill"), self, NHandle());
  EXPECT_TRUE(ai->bDead);
}
