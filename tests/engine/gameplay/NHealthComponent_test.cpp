// The health component and the damage pipeline: who may hurt whom, weak
// points and bosses, the modifier lists, thresholds, hurt states with their
// flash, dying, knockback, healing and the saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/gameplay/NAllegianceComponent.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NRenderable.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Action;
using gameplay_test::Event;
using gameplay_test::H;
using gameplay_test::Node;

// What the static hooks below saw.
std::vector<std::string>& Seen() {
  // A function-local static gives the hooks one shared log. They are plain functions with no
  // captured state, so they have nowhere else to write. The log outlives a single test, and SetUp
  // therefore has to empty it.
  static std::vector<std::string> seen;
  return seen;
}

// Leaves the record as it is and logs the amount it was shown, so the number of log entries equals
// the number of times the modifier list ran, once for each health the damage reached.
void CountModifier(DamageInstance& record) { Seen().push_back("modify " + std::to_string(record.Damage)); }
// Doubles and AddsOne are told apart by their results: for an incoming 5 they give 10 and 6, while
// a chain of the two would give 11. The log shows which amount each was handed.
int Doubles(NEntity*, NHandle, int amount, bool, NHashedString) {
  Seen().push_back("double " + std::to_string(amount));
  return amount * 2;
}
int AddsOne(NEntity*, NHandle, int amount, bool, NHashedString) {
  Seen().push_back("add one " + std::to_string(amount));
  return amount + 1;
}
// Hands back the verdict it was given, which makes an override list holding just this entry behave
// as if the list were empty.
bool KeepsVerdict(NEntity*, NHandle, bool verdict, bool, NHashedString) { return verdict; }
// Can turn a refusal into a yes for the one type, but cannot turn a yes into a refusal. Other
// types keep the verdict they came with.
bool LetsInstaKillThrough(NEntity*, NHandle, bool verdict, bool, NHashedString type) {
  return verdict || type == NHashedString("InstaKill");
}
// The handle is turned into a pointer before it is judged, so "someone" means that the killer
// still exists at the time of the call, not merely that a handle was passed.
void NoteDied(NEntity*, NHandle killer) {
  Seen().push_back(std::string("died by ") + (static_cast<NRTTIBase*>(killer) ? "someone" : "nobody"));
}

// Colour keys of the hurt sub-palettes in the registry; any distinct values.
constexpr uint32_t kBlue = 0x0000F0u, kRed = 0xF00000u, kOrange = 0xF08000u;
// kOwn stands for the sprite's own colour. It differs from the flash colours, so a test can tell a
// flash frame showing the sprite's own palette from one showing a hurt colour.
constexpr uint32_t kDying1 = 0x111111u, kDying2 = 0x222222u, kDying3 = 0x333333u, kOwn = 0x00F000u;

class HealthComponent : public gameplay_test::GameplayTest {
 protected:
  // dModifyDamage is static and shared by all healths, unlike the lists a test adds to on one
  // health. An entry left in it would act on the next test's hits, so it is emptied both before
  // and after each test.
  void SetUp() override {
    GameplayTest::SetUp();
    Seen().clear();
    NHealthComponent::dModifyDamage.functions.free();
  }
  void TearDown() override {
    NHealthComponent::dModifyDamage.functions.free();
    GameplayTest::TearDown();
  }

  // An entity on a side (or none), with a health from the given keys.
  NEntity* Target(const char* side, gameplay_test::KeyList health = {{"Max", "3"}, {"Default", "3"}},
                  std::initializer_list<NDefFileNode> more = {}) {
    // The node list starts with Spatial and Health, so it has at least two entries. A null side
    // leaves the Allegiance node out altogether, which is a different case from a side named
    // "None".
    NDefFileNode healthNode = Node("Health", health);
    std::vector<NDefFileNode> nodes = {Node("Spatial"), healthNode};
    if (side) nodes.push_back(Node("Allegiance", {{"Name", side}}));
    for (const NDefFileNode& node : more) nodes.push_back(node);
    return MakeFrom(nodes);
  }
  NEntity* Side(const char* side) { return Make({Node("Allegiance", {{"Name", side}})}); }
  // Make is called with a braced list, whose length is fixed in the source, so each length is
  // spelled out here. The list must hold two to six nodes: the last branch reads exactly six.
  NEntity* MakeFrom(const std::vector<NDefFileNode>& nodes) {
    switch (nodes.size()) {
      case 2:
        return Make({nodes[0], nodes[1]});
      case 3:
        return Make({nodes[0], nodes[1], nodes[2]});
      case 4:
        return Make({nodes[0], nodes[1], nodes[2], nodes[3]});
      case 5:
        return Make({nodes[0], nodes[1], nodes[2], nodes[3], nodes[4]});
      default:
        return Make({nodes[0], nodes[1], nodes[2], nodes[3], nodes[4], nodes[5]});
    }
  }
  static NHealthComponent* HealthOf(NEntity* entity) { return entity->GetComponent<NHealthComponent>(); }

  // A hit of `amount` by a dealer, as weapons build it.
  static DamageInstance Hit(NEntity* dealer, int amount, const char* type = "DAMAGE_TYPE_UNKNOWN") {
    // The dealer is both instigator and causer, and a null dealer leaves both handles empty.
    // Damage, Kill and Heal take the record as a named variable because the outcome is read back
    // from it: Applied, Forwarded and the final Damage.
    DamageInstance record;
    record.Instigator = dealer ? dealer->GetHandle() : NHandle();
    record.Causer = dealer ? dealer->GetHandle() : NHandle();
    record.Damage = amount;
    record.DamageType = NHashedString(type);
    return record;
  }

  // An enemy with a drawn sprite, hit once by the player: stunned for 0.1 s,
  // then blinking while invulnerable for 1 s.
  NEntity* HurtBlinkingEnemy() {
    NEntity* player = Side("Player");
    NEntity* enemy =
        Make({Node("Health", {{"Max", "3"}, {"Default", "3"}, {"StunTime", "0.1"}, {"InvTime", "1"}}),
              Node("Allegiance", {{"Name", "Enemy"}}), Node("Renderable"), Node("Sprite")});
    enemy->GetComponent<NRenderableComponent>()->AddRenderable(new NRenderableInst, H("drawn"));
    // One point out of three leaves two, so the enemy is hurt but not dying. The invulnerability
    // starts with the hit and runs on after the 0.1 s stun, which leaves about 0.9 s of blinking.
    DamageInstance record = Hit(player, 1);
    HealthOf(enemy)->Damage(record);
    return enemy;
  }

  // Game time and render time are driven apart. This tick runs down stun and invulnerability and
  // brings on death, while RenderAt changes what is drawn. A test can therefore hold one still and
  // move the other.
  void GameTick(float step) { NTickableManager::GetInstance()->Tick(step, 2); }
  void RenderAt(float time) {
    // Flash and blink are worked out from the absolute render time, so it has to be set before the
    // tick. The step of zero lets a test jump to any moment without running a timer down.
    game.renderTime = time;
    NTickableManager::GetInstance()->Tick(0.0f, 4);
  }
};

}  // namespace

// CanBeDamagedBy only answers a question, so no health is lost here. Each row starts from a case
// that would be accepted or refused and changes one reason, on a freshly built target.
TEST_F(HealthComponent, EligibilityFollowsInvulnerabilityAllegianceBossAndWeakPointFlags) {
  NEntity* player = Side("Player");
  NEntity* enemy = Side("Enemy");
  // Has no allegiance component, so as a dealer it belongs to no side and is nobody's enemy.
  NEntity* neutral = Make({Node("Spatial")});
  struct Case {
    const char* name;
    const char* targetSide;  // null: no allegiance component
    NEntity* instigator;
    NEntity* causer;
    float invulnerable;
    bool boss, weakPoint, forwarded;
    bool expected;
  };
  // One hostile party is enough, be it instigator or causer. Sides must exist at both ends: a
  // missing component refuses the hit, while the named side "None" counts as hostile to "Player".
  // A boss needs Forwarded to be set, and a weak point refuses damage on its own account.
  const Case kCases[] = {
      {"enemy instigator", "Enemy", player, neutral, 0, false, false, false, true},
      {"enemy causer only", "Enemy", enemy, player, 0, false, false, false, true},
      {"same side both", "Enemy", enemy, enemy, 0, false, false, false, false},
      {"no sides at the dealer", "Enemy", neutral, neutral, 0, false, false, false, false},
      {"no dealer at all", "Enemy", nullptr, nullptr, 0, false, false, false, false},
      {"target without a side", nullptr, player, player, 0, false, false, false, false},
      {"None and Player are enemies", "None", player, player, 0, false, false, false, true},
      {"invulnerable", "Enemy", player, player, 0.5f, false, false, false, false},
      {"boss hit directly", "Enemy", player, player, 0, true, false, false, false},
      {"boss hit through a weak point", "Enemy", player, player, 0, true, false, true, true},
      {"weak point itself", "Enemy", player, player, 0, false, true, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* target = Target(c.targetSide);
    NHealthComponent* health = HealthOf(target);
    // These fields are set after the entity is built, so a row controls them directly whatever the
    // definition gave.
    health->RemInvTime = c.invulnerable;
    health->bIsBoss = c.boss;
    health->bIsWeakPoint = c.weakPoint;
    DamageInstance record;
    record.Instigator = c.instigator ? c.instigator->GetHandle() : NHandle();
    record.Causer = c.causer ? c.causer->GetHandle() : NHandle();
    record.Forwarded = c.forwarded;
    EXPECT_EQ(health->CanBeDamagedBy(record), c.expected);
  }
}

// An override entry receives the engine's verdict and returns its own. With several entries the
// last one's answer stands, so the order in which they are added matters.
TEST_F(HealthComponent, TheLastOverrideEntryDecidesWhateverTheEngineSaid) {
  NEntity* player = Side("Player");
  NEntity* enemy = Target("Enemy");
  NHealthComponent* health = HealthOf(enemy);
  DamageInstance record = Hit(player, 1);

  // Returning the engine's verdict changes nothing.
  health->dOverrideCanCauseDamage.add(&KeepsVerdict);
  EXPECT_TRUE(health->CanBeDamagedBy(record));
  // The same entry now receives a refusal and passes it on, which shows that it is handed the
  // engine's current answer and does not simply say yes.
  health->RemInvTime = 1.0f;
  EXPECT_FALSE(health->CanBeDamagedBy(record));

  // A type let through hurts even an invulnerable, friendly boss.
  health->dOverrideCanCauseDamage.add(&LetsInstaKillThrough);
  health->bIsBoss = true;
  // The target is its own dealer here, so the hit is refused three times over: same side, still
  // invulnerable, and a boss hit that was not forwarded. The type alone gets it through.
  DamageInstance friendly = Hit(enemy, 1, "InstaKill");
  EXPECT_TRUE(health->CanBeDamagedBy(friendly));
  health->Kill(friendly);
  EXPECT_EQ(health->Health, 0);
  EXPECT_TRUE(friendly.Applied);

  // An entry that is null is skipped; with it alone the list's default holds.
  health->dOverrideCanCauseDamage.functions.free();
  health->dOverrideCanCauseDamage.add(nullptr);
  // Both flags go back to what they were for the first accepted hit, so neither of them can be the
  // reason for the refusal below.
  health->RemInvTime = 0.0f;
  health->bIsBoss = false;
  EXPECT_FALSE(health->CanBeDamagedBy(record));
}

// Damage on a weak point moves along the base link to the entity it hangs on and marks the record
// as forwarded. That mark is what lets the hit past the boss check.
TEST_F(HealthComponent, AWeakPointForwardsToItsBodyWhichIsHurtOnlyThroughIt) {
  NEntity* player = Side("Player");
  NEntity* body = Target("Enemy", {{"Max", "10"}, {"Default", "10"}, {"Boss", "true"}}, {Node("Basing")});
  NEntity* weakPoint = Target("Enemy", {{"WeakPoint", "true"}}, {Node("Basing"), Node("Attachment")});
  // This link is what the forwarding follows. The weak point has no Max or Default key, so its own
  // health is the initial 1.
  weakPoint->GetComponent<NBasingComponent>()->TryBaseOn(body->GetHandle());
  NHealthComponent::dModifyDamage.add(&CountModifier);

  // A direct hit on the boss does nothing.
  DamageInstance direct = Hit(player, 3);
  HealthOf(body)->Damage(direct);
  EXPECT_EQ(HealthOf(body)->Health, 10);
  EXPECT_FALSE(direct.Applied);

  // Through the weak point: the modifiers run for both healths, the body
  // takes the damage, the weak point keeps its own.
  Seen().clear();
  // A fresh record is needed, since the outcome fields of the first one have been written. Both
  // log entries read 3 because CountModifier changes nothing on the way, and the body goes from 10
  // to 7.
  DamageInstance through = Hit(player, 3);
  HealthOf(weakPoint)->Damage(through);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"modify 3", "modify 3"}));
  EXPECT_TRUE(through.Forwarded);
  EXPECT_TRUE(through.Applied);
  EXPECT_EQ(HealthOf(body)->Health, 7);
  EXPECT_EQ(HealthOf(weakPoint)->Health, 1);

  // ResolveHealth follows the same link without dealing damage. It writes the flag in both
  // outcomes: the second call finds it true from the first and has to set it back to false.
  bool forwarded = false;
  EXPECT_EQ(HealthOf(weakPoint)->ResolveHealth(&forwarded), HealthOf(body));
  EXPECT_TRUE(forwarded);
  EXPECT_EQ(HealthOf(body)->ResolveHealth(&forwarded), HealthOf(body));
  EXPECT_FALSE(forwarded);
}

// Two weak points based on each other form a ring with no body at its end. The step limit is what
// stops the walk: the modifiers run once a step, hence 16 entries, and the damage is then dropped
// with both healths still at 1.
TEST_F(HealthComponent, WeakPointsThatHangOnEachOtherStopAfterSixteenSteps) {
  NEntity* player = Side("Player");
  NEntity* a = Target("Enemy", {{"WeakPoint", "true"}}, {Node("Basing"), Node("Attachment")});
  NEntity* b = Target("Enemy", {{"WeakPoint", "true"}}, {Node("Basing"), Node("Attachment")});
  a->GetComponent<NBasingComponent>()->TryBaseOn(b->GetHandle());
  b->GetComponent<NBasingComponent>()->TryBaseOn(a->GetHandle());
  NHealthComponent::dModifyDamage.add(&CountModifier);

  DamageInstance record = Hit(player, 1);
  HealthOf(a)->Damage(record);
  EXPECT_EQ(Seen().size(), 16u);
  EXPECT_FALSE(record.Applied);
  EXPECT_EQ(HealthOf(a)->Health, 1);
  EXPECT_EQ(HealthOf(b)->Health, 1);
  bool forwarded = false;
  // On a ring the lookup also ends and still returns a health, with the flag set. Which of the two
  // it is stays open here.
  EXPECT_NE(HealthOf(a)->ResolveHealth(&forwarded), nullptr);
  EXPECT_TRUE(forwarded);
}

// The entries are not chained. Both are handed 5, giving 10 and 6, and the 6 of the last one
// counts. It is written back into the record and taken from the health: 20 - 6 = 14.
TEST_F(HealthComponent, AmountModifiersAllSeeTheIncomingAmountAndTheLastDecides) {
  NEntity* player = Side("Player");
  NEntity* enemy = Target("Enemy", {{"Max", "20"}, {"Default", "20"}});
  NHealthComponent* health = HealthOf(enemy);
  health->dModifyAmount.add(&Doubles);
  health->dModifyAmount.add(&AddsOne);
  DamageInstance record = Hit(player, 5);
  health->Damage(record);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"double 5", "add one 5"}));
  EXPECT_EQ(record.Damage, 6);
  EXPECT_EQ(health->Health, 14);
}

// A threshold runs when the health was above its value before the hit and is at or below it
// afterwards. From 3 to 0 both 2 and 0 run; from 3 to 1 just 2 runs; from 2 to 1 neither does, as
// 0 is not reached.
TEST_F(HealthComponent, ThresholdsRunWhenHealthFallsOntoOrPastThem) {
  entity_test::RecordingLogic logic;
  NEntity* player = Side("Player");
  // Written lowest first: the post-load sort puts the higher one first.
  const gameplay_test::KeyList keys = {{"Max", "3"}, {"Default", "3"}};
  auto threshold = [](const char* value, const char* text) {
    return Node("Threshold", {{"Value", value}}, {Action(text)});
  };
  struct Case {
    int startHealth, damage;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {3, 3, {"action:at two", "action:at zero"}},
      {3, 1, {"action:at two"}},
      // A threshold equal to the health before the hit has been passed already.
      {2, 1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.startHealth << " - " << c.damage);
    NDefFileNode healthNode = Node("Health", keys, {threshold("0", "at zero"), threshold("2", "at two")});
    NEntity* enemy = Make({healthNode, Node("Allegiance", {{"Name", "Enemy"}})});
    NHealthComponent* health = HealthOf(enemy);
    // The start value is set before the log is cleared, so anything that setting it might run is
    // not counted as an effect of the hit.
    health->SetHealth(c.startHealth);
    logic.calls.clear();
    logic.handles.clear();
    DamageInstance record = Hit(player, c.damage);
    health->Damage(record);
    EXPECT_EQ(logic.calls, c.expected);
    // Self is the health itself, other the causer.
    for (const auto& [self, other] : logic.handles) {
      // The self handle is that of the component, not of the entity that owns it. An action
      // written for a threshold has to start from there.
      EXPECT_EQ(self, health->GetHandle());
      EXPECT_EQ(other, player->GetHandle());
    }
  }
}

// An accepted hit sets the remaining invulnerability to InvTime. Kill goes through the same
// eligibility check as ordinary damage, so it fails during that time and leaves the health at 2.
TEST_F(HealthComponent, AcceptedDamageRestartsInvulnerabilityAndAKillDuringItFails) {
  NEntity* player = Side("Player");
  NEntity* enemy = Target("Enemy", {{"Max", "3"}, {"Default", "3"}, {"InvTime", "0.5"}});
  NHealthComponent* health = HealthOf(enemy);
  DamageInstance first = Hit(player, 1);
  health->Damage(first);
  EXPECT_TRUE(first.Applied);
  EXPECT_FLOAT_EQ(health->RemInvTime, 0.5f);

  DamageInstance kill = Hit(player, 0);
  health->Kill(kill);
  EXPECT_FALSE(kill.Applied);
  EXPECT_EQ(health->Health, 2);

  // One step of exactly 0.5 s uses up the invulnerability. The same record can then be tried
  // again: Kill replaces its Damage of 0 with the health that is left, 2, and sets Applied.
  GameTick(0.5f);
  health->Kill(kill);
  EXPECT_TRUE(kill.Applied);
  EXPECT_EQ(kill.Damage, 2);
  EXPECT_EQ(health->Health, 0);

  // Nothing more can be taken from an empty health.
  DamageInstance after = Hit(player, 1);
  // The accepted kill started the invulnerability anew. It is run down first, so that the refusal
  // below comes from the empty health and not from the timer.
  GameTick(0.5f);
  health->Damage(after);
  EXPECT_FALSE(after.Applied);
}

// A negative amount takes the same path as a hit, so it still needs a hostile dealer. Taking -10
// from 2 would give 12, which is cut to the maximum of 5, and the record counts as applied.
TEST_F(HealthComponent, NegativeDamageHealsButNeverPastTheMaximum) {
  NEntity* player = Side("Player");
  NEntity* enemy = Target("Enemy", {{"Max", "5"}, {"Default", "2"}});
  NHealthComponent* health = HealthOf(enemy);
  DamageInstance record = Hit(player, -10);
  health->Damage(record);
  EXPECT_TRUE(record.Applied);
  EXPECT_EQ(health->Health, 5);
}

TEST_F(HealthComponent, GodModeKeepsHealthAndThresholdsButStillHurts) {
  entity_test::RecordingLogic logic;
  NEntity* player = Side("Player");
  NDefFileNode healthNode = Node(
      "Health", {{"Max", "3"}, {"Default", "3"}},
      {Node("Threshold", {{"Value", "2"}}, {Action("threshold")}), Event("OnDamaged", {Action("damaged")})});
  // The hero is on the "Enemy" side so that the player's hit is accepted at all, and it has a
  // sprite because a survivor without one enters no hurt state.
  NEntity* hero = Make(
      {healthNode, Node("Allegiance", {{"Name", "Enemy"}}), Node("God"), Node("Sprite"), Node("Renderable")});
  hero->GetComponent<NGodModeComponent>()->bGodMode = true;
  NHealthComponent* health = HealthOf(hero);
  DamageInstance record = Hit(player, 2);
  health->Damage(record);
  // The hit counts as applied although no health is lost. Without god mode, going from 3 to 1
  // would pass the threshold at 2; here the health does not move, so just the damaged event runs.
  EXPECT_TRUE(record.Applied);
  EXPECT_EQ(health->Health, 3);
  EXPECT_EQ(health->MyHurtState, HurtState_Hurt);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:damaged"}));
}

// Death comes in two stages. Damage runs the depleted event, notes the killer and stops the motion
// at once. The died event, the hook and the deletion wait for the next game tick, even with no
// stun time.
TEST_F(HealthComponent, AnEmptiedEnemyWithoutStunDiesOnTheNextGameTick) {
  entity_test::RecordingLogic logic;
  NEntity* player = Side("Player");
  NDefFileNode healthNode =
      Node("Health", {{"Max", "1"}, {"Default", "1"}},
           {Event("OnDepleted", {Action("depleted")}), Event("OnDied", {Action("died")})});
  NEntity* enemy = Make({Node("Spatial"), healthNode, Node("Allegiance", {{"Name", "Enemy"}}), Node("Sprite"),
                         Node("Renderable"), Node("Delete")});
  NHealthComponent* health = HealthOf(enemy);
  health->dOnDied.add(&NoteDied);
  // A velocity in both x and y, so that the check after the hit shows the whole vector was zeroed.
  enemy->GetComponent<NSpatialComponent>()->Game_Curr.Velocity = NVec3(30.0f, 5.0f, 0.0f);

  DamageInstance record = Hit(player, 1);
  health->Damage(record);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:depleted"}));
  EXPECT_EQ(health->Killer, player->GetHandle());
  EXPECT_EQ(enemy->GetComponent<NSpatialComponent>()->Game_Curr.Velocity, NVec3(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(health->SuppressMotion());
  NDeleteComponent* deleter = enemy->GetComponent<NDeleteComponent>();
  EXPECT_FALSE(deleter->deleted);

  GameTick(1.0f / 60.0f);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:depleted", "action:died"}));
  // For the died event self is the entity, whereas a threshold passes the health component. Other
  // is the killer noted when the health ran out.
  EXPECT_EQ(logic.handles.back().first, enemy->GetHandle());
  EXPECT_EQ(logic.handles.back().second, player->GetHandle());
  EXPECT_EQ(Seen(), (std::vector<std::string>{"died by someone"}));
  // The deletion so far is a pair of marks on the component, so the entity and its health can
  // still be read here. The hurt state has already gone back to none.
  EXPECT_TRUE(deleter->deleted);
  EXPECT_TRUE(deleter->permanent);
  EXPECT_EQ(health->MyHurtState, HurtState_None);
}

// Without a sprite there is no flash to show, so a survivor skips the hurt state. An emptied owner
// must enter it all the same, because the end of that state is what brings on the death.
TEST_F(HealthComponent, AnEmptiedOwnerWithoutASpriteStillGoesThroughItsDeath) {
  entity_test::RecordingLogic logic;
  NEntity* player = Side("Player");
  NDefFileNode healthNode = Node("Health", {{"Max", "2"}, {"Default", "2"}, {"StunTime", "0.25"}},
                                 {Event("OnDied", {Action("died")})});
  NEntity* enemy = Make({healthNode, Node("Allegiance", {{"Name", "Enemy"}}), Node("Delete")});
  NHealthComponent* health = HealthOf(enemy);

  // Hurt but alive: no sprite, no hurt state.
  DamageInstance first = Hit(player, 1);
  health->Damage(first);
  EXPECT_EQ(health->MyHurtState, HurtState_None);

  DamageInstance second = Hit(player, 1);
  health->Damage(second);
  EXPECT_EQ(health->MyHurtState, HurtState_Hurt);
  // 14 ticks make 0.233 s, short of the 0.25 s stun, and 16 make 0.267 s, past it. Tick 15 lands
  // on the limit itself, where rounding would decide, so nothing is checked there.
  for (int i = 0; i < 14; ++i) GameTick(1.0f / 60.0f);
  EXPECT_TRUE(logic.calls.empty());
  for (int i = 0; i < 2; ++i) GameTick(1.0f / 60.0f);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:died"}));
  EXPECT_TRUE(enemy->GetComponent<NDeleteComponent>()->deleted);
}

// The frame is the whole part of time x rate, wrapped at the frame count. Hurt at 0.07 s: 60 x
// 0.07 = 4.2, flash 4, frame 0 of 4, Blue. Dying at 0.13 s: 24 x 0.13 = 3.12, flash 3, frame 0 of
// 3. The sample times stay clear of the frame edges.
TEST_F(HealthComponent, TheHurtFlashCyclesItsSubpalettesAtTheRenderRate) {
  DefineSubpalette("Blue", kBlue, kBlue, kBlue);
  DefineSubpalette("Red", kRed, kRed, kRed);
  DefineSubpalette("Orange", kOrange, kOrange, kOrange);
  DefineSubpalette("Dying Boss 1", kDying1, kDying1, kDying1);
  DefineSubpalette("Dying Boss 2", kDying2, kDying2, kDying2);
  DefineSubpalette("Dying Boss 3", kDying3, kDying3, kDying3);
  DefineSubpalette("Own", kOwn, kOwn, kOwn);
  NEntity* player = Side("Player");

  struct Frame {
    float time;
    uint32_t key;
  };
  struct Case {
    const char* name;
    gameplay_test::KeyList health;
    int damage;
    std::vector<Frame> frames;
  };
  // Hurt: 60 frames a second over Blue, Red, Orange and the sprite's own;
  // a boss dying: 24 a second over the three dying colours.
  const Case kCases[] = {
      {"hurt",
       {{"Max", "3"}, {"Default", "3"}, {"StunTime", "1"}},
       1,
       {{0.005f, kBlue}, {0.02f, kRed}, {0.04f, kOrange}, {0.06f, kOwn}, {0.07f, kBlue}, {0.085f, kRed}}},
      {"dying boss",
       {{"Max", "1"}, {"Default", "1"}, {"DyingTime", "1"}, {"Boss", "true"}},
       1,
       {{0.01f, kDying1}, {0.05f, kDying2}, {0.1f, kDying3}, {0.13f, kDying1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* enemy = Make({Node("Health", c.health), Node("Allegiance", {{"Name", "Enemy"}}),
                           Node("Renderable"), Node("Sprite", {{"Subpalette", "Own"}})});
    NSpriteComponent* sprite = enemy->GetComponent<NSpriteComponent>();
    // The sprite takes its own colours when it is built, so the sub-palettes have to be defined
    // before Make. If this failed, the later return to kOwn would prove nothing.
    ASSERT_EQ(sprite->redKey, kOwn);
    NHealthComponent* health = HealthOf(enemy);
    // A boss takes only forwarded damage; this hit lands directly.
    health->bIsBoss = false;
    // The dying flash is still expected after bIsBoss was cleared, so it does not depend on that
    // flag at the time of the hit.
    DamageInstance record = Hit(player, c.damage);
    health->Damage(record);
    ASSERT_TRUE(record.Applied);
    for (const Frame& f : c.frames) {
      SCOPED_TRACE(testing::Message() << "at " << f.time);
      RenderAt(f.time);
      EXPECT_EQ(sprite->redKey, f.key);
      EXPECT_EQ(sprite->blueKey, f.key);
    }
    // The state ends with the sprite's own colours.
    for (int i = 0; i < 61; ++i) GameTick(1.0f / 60.0f);
    // The state lasts 1 s in both cases, and the 61 ticks run one past 60 so that rounding in the
    // summed steps cannot leave it open.
    EXPECT_EQ(health->MyHurtState, HurtState_None);
    EXPECT_EQ(sprite->redKey, kOwn);
    Destroy(enemy);
  }
}

// The end of a flash looks up the sprite's own sub-palette by name. "Unlisted" is not in the
// registry, so the sprite falls back to the plain slot keys and does not keep the last flash
// colour.
TEST_F(HealthComponent, AFlashEndsOnTheSpritesOwnColoursEvenWhenTheRegistryLacksThem) {
  DefineSubpalette("Orange", kOrange, kOrange, kOrange);
  NEntity* player = Side("Player");
  NEntity* enemy = Make({Node("Health", {{"Max", "3"}, {"Default", "3"}, {"StunTime", "0.1"}}),
                         Node("Allegiance", {{"Name", "Enemy"}}), Node("Renderable"),
                         Node("Sprite", {{"Subpalette", "Unlisted"}})});
  NSpriteComponent* sprite = enemy->GetComponent<NSpriteComponent>();
  DamageInstance record = Hit(player, 1);
  HealthOf(enemy)->Damage(record);
  // 60 x 0.04 = 2.4 is frame 2, the one whose sub-palette was defined. The flash has to change the
  // sprite first, or its return could not be seen.
  RenderAt(0.04f);
  ASSERT_EQ(sprite->redKey, kOrange);
  for (int i = 0; i < 8; ++i) GameTick(1.0f / 60.0f);
  EXPECT_EQ(HealthOf(enemy)->MyHurtState, HurtState_None);
  EXPECT_EQ(sprite->redKey, NSubPalMgr::kSlotRed);
  EXPECT_EQ(sprite->greenKey, NSubPalMgr::kSlotGreen);
  EXPECT_EQ(sprite->blueKey, NSubPalMgr::kSlotBlue);
}

TEST_F(HealthComponent, AfterTheStunAnInvulnerableEntityBlinksSixtyTimesASecond) {
  NEntity* enemy = HurtBlinkingEnemy();
  NRenderableComponent* renderable = enemy->GetComponent<NRenderableComponent>();
  for (int i = 0; i < 8; ++i) GameTick(1.0f / 60.0f);
  ASSERT_EQ(HealthOf(enemy)->MyHurtState, HurtState_None);
  struct Case {
    float time;
    bool visible;
  };
  const Case kCases[] = {{0.5f, false}, {0.52f, true}, {0.54f, false}, {0.555f, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.time);
    RenderAt(c.time);
    EXPECT_EQ(renderable->GetVisibility(), c.visible);
    // Drawn only: the visibility that is saved stays the game's.
    EXPECT_TRUE(renderable->visibility);
  }
  // The end of invulnerability shows it for good.
  for (int i = 0; i < 60; ++i) GameTick(1.0f / 60.0f);
  // 60 x 0.6 = 36 is an even flash, which would hide the entity if it were still blinking. A time
  // on an odd flash would pass either way.
  RenderAt(0.6f);
  EXPECT_TRUE(renderable->GetVisibility());
  EXPECT_TRUE(renderable->visibility);
}

// The same hurt and the same game steps, drawn at other frame times: the
// blink shows differently, the save is the same.
TEST_F(HealthComponent, TheSavedVisibilityOfABlinkingEntityIsTheSameWhateverTheFrameTimes) {
  // The numbers are fractions of a game step, added to the step's start time when drawing. They
  // change how often and when frames are drawn, while the game ticks stay the same.
  const gameplay_test::FramePace kPaces[] = {
      {"one frame at each step", {0.0f}},
      {"two frames a step", {0.25f, 0.75f}},
      {"one frame half into each step", {0.5f}},
  };
  using gameplay_test::kFrameStep;
  std::vector<std::string> saves;
  for (const gameplay_test::FramePace& pace : kPaces) {
    SCOPED_TRACE(pace.name);
    NEntity* enemy = HurtBlinkingEnemy();
    NRenderableComponent* renderable = enemy->GetComponent<NRenderableComponent>();
    std::vector<bool> drawn;
    // The count starts at 1 because a frame is drawn after its game tick, when n steps have
    // already passed.
    for (int n = 1; n <= 30; ++n) {
      GameTick(kFrameStep);
      for (float fraction : pace.frames) {
        RenderAt((float(n) + fraction) * kFrameStep);
        drawn.push_back(renderable->GetVisibility());
      }
    }
    // The save must fall in the middle of the blinking. Once the invulnerability is over the
    // entity is shown for good, and the saved state would agree for that reason alone.
    ASSERT_GT(HealthOf(enemy)->RemInvTime, 0.0f);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), false), 0) << "it blinked";
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), true), 0) << "it blinked";
    saves.push_back(gameplay_test::SavedVisibility(*renderable));
  }
  // The result is "shown" for each pace, even where the last drawn frame was a hidden one. A blink
  // written into the saved visibility would make the saves depend on the frame times.
  EXPECT_EQ(saves, std::vector<std::string>(std::size(kPaces), "shown"));
}

TEST_F(HealthComponent, KnockbackAddsToTheVelocityWhileAboveTenAndEndsBelowFour) {
  NEntity* enemy = Target("Enemy");
  NHealthComponent* health = HealthOf(enemy);
  NSpatialComponent* spatial = enemy->GetComponent<NSpatialComponent>();
  DamageInstance record;
  record.Knockback = -128.0f;  // its size counts, the direction gives the sign
  record.Falloff = 4.0f;
  record.Direction = NVec3(3.0f, 4.0f, 0.0f);
  health->ApplyKnockback(record);
  // ApplyKnockback writes the size back into the record, so the caller's value has lost its sign
  // afterwards. Reusing the record below starts from 128.
  EXPECT_FLOAT_EQ(record.Knockback, 128.0f);
  // Only the x part of the unit direction: 128 x 3/5.
  EXPECT_FLOAT_EQ(health->KnockbackSpeed, 76.8f);

  health->KillKnockback();
  record.Direction = NVec3(1.0f, 0.0f, 0.0f);
  health->ApplyKnockback(record);
  // Before tick n the speed is 128 (1 - 4/60)^(n-1): above 10 up to tick 37,
  // below 4 after tick 51.
  int lastPush = 0, end = 0;
  for (int tick = 1; tick <= 60 && end == 0; ++tick) {
    // The upkeep adds to the velocity, so it is zeroed before each tick and what is read
    // afterwards is that tick's push alone. The push equals the speed from before the falloff.
    spatial->Game_Curr.Velocity.x = 0.0f;
    const float before = health->KnockbackSpeed;
    health->KnockbackUpkeep(1.0f / 60.0f);
    if (spatial->Game_Curr.Velocity.x != 0.0f) {
      EXPECT_FLOAT_EQ(spatial->Game_Curr.Velocity.x, before);
      lastPush = tick;
    }
    // A speed under 4 is set to exactly 0, which is what ends the state. From tick 38 to 51 the
    // entity still counts as knocked back but is no longer pushed.
    if (health->KnockbackSpeed == 0.0f) end = tick;
    EXPECT_EQ(health->IsBeingKnockedBack(), end == 0);
  }
  EXPECT_EQ(lastPush, 37);
  EXPECT_EQ(end, 51);
}

// Sizes are compared without their signs, and the new one must be strictly larger. The second push
// of 50 does not turn the first around, but 60 to the left replaces 50 to the right.
TEST_F(HealthComponent, OnlyAStrongerKnockbackReplacesTheSpeedButEachSetsTheFalloff) {
  NHealthComponent* health = HealthOf(Target("Enemy"));
  auto push = [&](float knockback, float x, float falloff) {
    DamageInstance record;
    record.Knockback = knockback;
    record.Direction = NVec3(x, 0.0f, 0.0f);
    record.Falloff = falloff;
    health->ApplyKnockback(record);
  };
  push(50.0f, 1.0f, 2.0f);
  push(50.0f, -1.0f, 7.0f);
  EXPECT_FLOAT_EQ(health->KnockbackSpeed, 50.0f);
  EXPECT_FLOAT_EQ(health->KnockbackFalloff, 7.0f);
  push(60.0f, -1.0f, 1.0f);
  EXPECT_FLOAT_EQ(health->KnockbackSpeed, -60.0f);
  // No direction, no push.
  push(90.0f, 0.0f, 3.0f);
  EXPECT_FLOAT_EQ(health->KnockbackSpeed, -60.0f);
  EXPECT_FLOAT_EQ(health->KnockbackFalloff, 3.0f);
}

TEST_F(HealthComponent, AWallEndsTheKnockbackUnlessItsNormalPointsTheSameWay) {
  NHealthComponent* health = HealthOf(Target("Enemy"));
  struct Case {
    float speed, normalX, expected;
  };
  // The speed survives when its sign equals the normal's x: 40 with 1, -40 with -1. A slanted
  // normal of 0.5 against -40 ends it, and so does a floor or ceiling, whose normal has an x of 0.
  const Case kCases[] = {{40, 1, 40}, {40, -1, 0}, {-40, -1, -40}, {-40, 0.5f, 0},
                         {40, 0, 0},  {0, 0, 0},   {0, 1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.speed << " against " << c.normalX);
    health->KnockbackSpeed = c.speed;
    NCollisionResult hit;
    hit.Normal = NVec3(c.normalX, 0.0f, 0.0f);
    health->ConditionalKillKnockback(hit);
    EXPECT_EQ(health->KnockbackSpeed, c.expected);
  }
}

// Healing needs no allegiance on the target. 0 + 5 is cut to 3, which leaves zero and reaches the
// maximum in one call, so revived runs before refilled. The heal also starts the invulnerability
// of 2 s.
TEST_F(HealthComponent, HealingRevivesAndRefills) {
  entity_test::RecordingLogic logic;
  NEntity* healer = Side("Player");
  NDefFileNode healthNode =
      Node("Health", {{"Max", "3"}, {"Default", "0"}, {"InvTime", "2"}},
           {Event("OnRevived", {Action("revived")}), Event("OnRefilled", {Action("refilled")})});
  NEntity* hero = Make({healthNode});
  NHealthComponent* health = HealthOf(hero);
  ASSERT_EQ(health->Health, 0);
  DamageInstance record;
  record.Causer = healer->GetHandle();
  record.Damage = 5;
  health->Heal(record);
  EXPECT_EQ(health->Health, 3);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:revived", "action:refilled"}));
  EXPECT_EQ(logic.handles[0].second, healer->GetHandle());
  EXPECT_FLOAT_EQ(health->RemInvTime, 2.0f);

  logic.calls.clear();
  // The health is already full, so this heal neither revives nor refills and runs no event.
  health->Heal(record);
  EXPECT_TRUE(logic.calls.empty());

  // A partial heal refills nothing; a reset does.
  health->SetHealth(1);
  record.Damage = 1;
  health->Heal(record);
  EXPECT_EQ(health->Health, 2);
  EXPECT_TRUE(logic.calls.empty());
  // The reset goes from 2 to the maximum and counts as a refill. It does not revive, since the
  // health was above zero.
  health->ResetHealth(healer->GetHandle());
  EXPECT_EQ(health->Health, 3);
  EXPECT_EQ(logic.calls, (std::vector<std::string>{"action:refilled"}));
}

// Definitions are applied one after another to the same health, so what an earlier one set still
// holds. Raising Max leaves the health alone; Default sets it, cut to the range 0 to 5: 9 becomes
// 5 and -4 becomes 0.
TEST_F(HealthComponent, MaxAndDefaultKeepHealthWithinZeroAndTheMaximum) {
  NHealthComponent* health = HealthOf(Make({Node("Health")}));
  EXPECT_EQ(health->Health, 1);
  health->ApplyDefinitionData(Node("Health", {{"Max", "5"}}), NUtilVector<NString>(), false);
  EXPECT_EQ(health->Health, 1);
  EXPECT_EQ(health->MaxHealth, 5);
  health->ApplyDefinitionData(Node("Health", {{"Default", "9"}}), NUtilVector<NString>(), false);
  EXPECT_EQ(health->Health, 5);
  health->ApplyDefinitionData(Node("Health", {{"Default", "-4"}}), NUtilVector<NString>(), false);
  EXPECT_EQ(health->Health, 0);
  health->SetHealth(4);
  // Lowering the maximum pulls the current health down with it, from 4 to 2, so the health cannot
  // stay above its limit.
  health->SetMaxHealth(2);
  EXPECT_EQ(health->Health, 2);
  EXPECT_EQ(health->MaxHealth, 2);
}

TEST_F(HealthComponent, EverySavedKeyComesBackWithTheKillerByItsGUID) {
  NEntity* killer = Make({Node("GUID", {{"GUID", "00c0ffee"}})});
  // Listed under the same number as the GUID text above, so that loading can turn the saved text
  // back into this entity.
  NEntityFactory::ListEntity(killer, 0x00c0ffeeu);
  NHealthComponent* saved = HealthOf(Make({Node("Health")}));
  // The values differ from those of a new health, so a key that is not loaded shows up. The
  // fractions are exact in binary, which lets the loaded floats be compared with plain equality.
  saved->Health = 2;
  saved->MaxHealth = 7;
  saved->MyInvDuration = 0.75f;
  saved->MyStunDuration = 0.5f;
  saved->MyDyingDuration = 2.25f;
  saved->RemInvTime = 0.125f;
  saved->RemStunTime = 0.375f;
  saved->bStunned = true;
  saved->bFreezeWhenStunned = true;
  saved->bIsBoss = true;
  saved->bIsWeakPoint = true;
  saved->KnockbackSpeed = -42.5f;
  saved->KnockbackFalloff = 3.5f;
  saved->MyHurtState = HurtState_Dying;
  saved->HurtFlashFreq = 24.0f;
  saved->NumHurtFrames = 3;
  saved->Killer = killer->GetHandle();
  saved->MyHurtAnim = H("Ouch");
  saved->bWantsBossDying = true;
  NDefFileNode section;
  NUtilVector<NString> strings;
  saved->CollateSerialData(section, strings);
  const NDefFileNode& ez = section.GetChildByName(H("EZNode"));
  // One key for each of the 19 fields set above. A field added to the save changes this count and
  // should get a line in both halves of the test.
  EXPECT_EQ(ez.Keys.size(), 19u);
  EXPECT_STREQ(ez.GetKeyValue(H("Killer")).text, "00c0ffee");

  NHealthComponent* loaded = HealthOf(Make({Node("Health")}));
  // The string list filled by the save goes in together with the section, and the last argument is
  // true, unlike when a plain definition is applied.
  loaded->ApplyDefinitionData(section, strings, true);
  EXPECT_EQ(loaded->Health, 2);
  EXPECT_EQ(loaded->MaxHealth, 7);
  EXPECT_EQ(loaded->MyInvDuration, 0.75f);
  EXPECT_EQ(loaded->MyStunDuration, 0.5f);
  EXPECT_EQ(loaded->MyDyingDuration, 2.25f);
  EXPECT_EQ(loaded->RemInvTime, 0.125f);
  EXPECT_EQ(loaded->RemStunTime, 0.375f);
  EXPECT_TRUE(loaded->bStunned);
  EXPECT_TRUE(loaded->bFreezeWhenStunned);
  EXPECT_TRUE(loaded->bIsBoss);
  EXPECT_TRUE(loaded->bIsWeakPoint);
  EXPECT_EQ(loaded->KnockbackSpeed, -42.5f);
  EXPECT_EQ(loaded->KnockbackFalloff, 3.5f);
  EXPECT_EQ(loaded->MyHurtState, HurtState_Dying);
  EXPECT_EQ(loaded->HurtFlashFreq, 24.0f);
  EXPECT_EQ(loaded->NumHurtFrames, 3);
  EXPECT_EQ(loaded->Killer, killer->GetHandle());
  EXPECT_EQ(loaded->MyHurtAnim, H("Ouch"));
  EXPECT_TRUE(loaded->bWantsBossDying);
}

// A frame count is read back as it was saved: 0 is the count of a health
// that was never hurt, and a save and load of it must not make it 1. A
// count below 1 in a hurt state shows no flash, and never divides by it.
TEST_F(HealthComponent, ASavedFrameCountComesBackAsSavedAndBelowOneShowsNoFlash) {
  DefineSubpalette("Blue", kBlue, kBlue, kBlue);
  NEntity* enemy = Make({Node("Health"), Node("Renderable"), Node("Sprite")});
  NHealthComponent* health = HealthOf(enemy);
  ASSERT_EQ(health->NumHurtFrames, 0) << "a health never hurt has no frames";
  const struct Case {
    int32_t frames;
    uint32_t shown;  // the red key at 0.3 s into a hurt state
  } kCases[] = {{0, kOwn}, {-3, kOwn}, {1, kBlue}, {4, kBlue}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    // The hurt state is set by hand, with stun time left. A real hit would set up its own frame
    // count, and counts such as 0 or -3 could not then be tried.
    health->MyHurtState = HurtState_Hurt;
    health->RemStunTime = 0.5f;
    health->NumHurtFrames = c.frames;
    NDefFileNode section;
    NUtilVector<NString> strings;
    health->CollateSerialData(section, strings);

    NEntity* loadedEntity = Make({Node("Health"), Node("Renderable"), Node("Sprite")});
    NHealthComponent* loaded = HealthOf(loadedEntity);
    // A value found in none of the cases. Without it, a load that ignored the key would pass the
    // row for 0, which is also what a new health holds.
    loaded->NumHurtFrames = 99;
    loaded->ApplyDefinitionData(section, strings, true);
    EXPECT_EQ(loaded->NumHurtFrames, c.frames);
    EXPECT_EQ(loaded->MyHurtState, HurtState_Hurt);
    // At 60 flashes a second, 0.3 s is flash 18: frame 0 ("Blue") of a
    // cycle of 1 or of 4.
    NSpriteComponent* sprite = loadedEntity->GetComponent<NSpriteComponent>();
    // Planted so that "no flash" can be recognised: if the render tick leaves the sprite alone,
    // this colour is still there.
    sprite->redKey = kOwn;
    RenderAt(0.3f);
    EXPECT_EQ(sprite->redKey, c.shown);
    // Removed before the next round, so that later render ticks work on that round's entity and
    // not on this one as well.
    Destroy(loadedEntity);
  }
}
