// A sword hard-attached to its wielder, striking in a fixture room with the
// real collision space: the wielder stands at (100, 100) facing right, the
// blade (12 x 6) at (114, 100) spans x 108..120; the goblin (16 x 16) at
// (124, 100) takes half of every blow.

#include "game/actors/CombatComponent.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "game/actors/DamageComponent.h"
#include "game/world/VorlikTileType.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/CombatTestSupport.h"
#include "tests/support/CapturedOutput.h"

namespace {

using actor_test::kStep;
using combat_test::FakeHealthComponent;

// Drives a CombatComponent on a sword through real game steps and checks the blows, recoils and
// block breaks that come out. SetUp installs the damage modifiers, spawns wielder and sword and
// links them both by attachment and by handler. A test then places targets or tiles around the
// blade, runs GameStep and reads the records kept by the fake health components and by the world.
// The blade remembers what it has struck in AlreadyHit, so a test that wants a fresh blow in an
// unbroken contact clears that set first. The modifier list is shared beyond the fixture, so it is
// emptied on both sides of a test.
class CombatTest : public actor_test::ActorTest {
 protected:
  // The list is emptied before the modifier is added, so the modifier is in it once. A leftover
  // entry would run the damage rules again and change the amounts the tests expect.
  void SetUp() override {
    ActorTest::SetUp();
    NHealthInterface::dModifyDamage.functions.clear();
    NHealthInterface::dModifyDamage.add(&VorlikDamageModifiers::ModifyDamage);
    wielder = Spawn("Wielder.ndd");
    sword = Spawn("Sword.ndd");
    // A fatal failure here makes gtest skip the test body, which is why the tests use these
    // pointers without checking them.
    ASSERT_TRUE(wielder && sword);
    NBasingComponent* basing = sword->GetComponent<NBasingComponent>();
    basing->TryBaseOn(wielder->GetHandle());
    basing->HardAttach();
    // The handler is a link of its own beside the attachment, and it takes precedence in finding
    // the instigator: with the handler cleared nobody is found, although the sword still hangs on
    // the wielder.
    sword->GetComponent<NHandlerComponent>()->SetHandler(wielder->GetHandle());
    blade = sword->GetComponent<CombatComponent>();
    ASSERT_TRUE(blade && blade->bIsWeapon);
    fighter = wielder->GetComponent<CombatComponent>();
    ASSERT_TRUE(fighter && !fighter->bIsWeapon);
  }
  // The list would outlive the fixture and keep calling the modifiers in later tests.
  void TearDown() override {
    NHealthInterface::dModifyDamage.functions.clear();
    ActorTest::TearDown();
  }

  // One game step as the frame runs it; the wielder does not move unless
  // a test gives it a velocity, and then only the expected movement counts.
  static void GameStep() { NTickableManager::GetInstance()->Tick(kStep, 2); }
  // The default y is the blade's centre line. At x 124 the 16-wide body spans 116..132 and
  // overlaps the blade's 108..120 by 4 units.
  NEntity* Goblin(float x, float y = 100) {
    NEntity* goblin = Spawn("Goblin.ndd");
    Place(goblin, x, y);
    return goblin;
  }
  static FakeHealthComponent* HealthOf(NEntity* e) { return e->GetComponent<FakeHealthComponent>(); }
  void Play(const char* sequence) { wielder->GetComponent<NAnimComponent>()->Play(NHashedString(sequence)); }

  // As a member it is constructed before SetUp runs, so the "NHealthComponent" handler is
  // registered by the time the entities are built, and it stays registered until after TearDown.
  combat_test::FakeHealth damage;
  NEntity* wielder = nullptr;
  NEntity* sword = nullptr;
  // The sword's component, which tests for hits because bIsWeapon is set.
  CombatComponent* blade = nullptr;
  // The wielder's own component: it does no hit testing, but it holds TargetEnemy and answers the
  // attack queries from the wielder's animations.
  CombatComponent* fighter = nullptr;
};

TEST_F(CombatTest, ABladeDamagesOncePerContactAndAgainAfterAStepApart) {
  NEntity* goblin = Goblin(124);
  for (int i = 0; i < 30; ++i) GameStep();
  ASSERT_EQ(HealthOf(goblin)->damaged.size(), 1u) << "once across the whole contact";
  // This refers into a vector that grows with the next blow, so it must not be read after the
  // goblin is struck again further down.
  const DamageInstance& hit = HealthOf(goblin)->damaged[0];
  EXPECT_EQ(hit.Instigator, wielder->GetHandle()) << "the sword's handler";
  EXPECT_EQ(hit.Causer, blade->GetHandle());
  EXPECT_EQ(hit.Target, goblin->GetHandle());
  EXPECT_EQ(hit.Damage, 1) << "3 halved by the goblin's rule, truncated";
  EXPECT_EQ(hit.DamageType, NHashedString("DAMAGE_TYPE_UNKNOWN"));
  EXPECT_EQ(hit.Knockback, 96);
  EXPECT_EQ(hit.Falloff, 5);
  EXPECT_EQ(hit.Direction, NVec3(1, 0, 0)) << "the blade's facing";
  EXPECT_FALSE(hit.Forwarded);
  EXPECT_TRUE(hit.Applied);
  EXPECT_EQ(HealthOf(goblin)->Health, 9);

  // One step out of reach ends the contact; back in, it is struck again.
  Place(goblin, 200, 100);
  // At x 200 the goblin spans 192..208, clear of the blade, so this step drops it from the
  // remembered contacts. Without the step in between, the return to 124 would be the same contact
  // and bring no second blow.
  GameStep();
  Place(goblin, 124, 100);
  for (int i = 0; i < 5; ++i) GameStep();
  // One blow from the first contact and one from the second, although the second lasts five steps.
  EXPECT_EQ(HealthOf(goblin)->damaged.size(), 2u);
}

TEST_F(CombatTest, EveryShapeMetIsStruckOnceWhateverFindsIt) {
  // Two goblins, one under the blade's both ends and one under its end
  // only; the wielder moves 2 units a step.
  NEntity* near = Goblin(118);
  // The far body spans 121..137, a unit beyond the blade's end at 120. After the 2-unit move the
  // blade spans 110..122 and reaches it. The near body, 110..126, overlaps at both ends, so it
  // could be found more than once and must still be struck once.
  NEntity* far = Goblin(129);
  SpatialOf(wielder)->Game_Curr.Velocity = NVec3(120, 0, 0);
  GameStep();
  EXPECT_EQ(HealthOf(near)->damaged.size(), 1u);
  EXPECT_EQ(HealthOf(far)->damaged.size(), 1u);
  // The wielder's own body is never struck.
  EXPECT_TRUE(HealthOf(wielder)->damaged.empty());
}

TEST_F(CombatTest, ASweepStrikesAThinTargetBetweenTheEndsOfTheMove) {
  // A post half a unit wide at x 129: out of the blade's reach at both ends
  // of a 30-unit move (x 108..120, then 138..150).
  NEntity* post =
      Build({anim_test::Spatial(129, 100),
             entity_test::Node(
                 "Collision", {}, {[] {
                   // The lambda is called in place because the node needs another key set before
                   // it can go into the braced child list.
                   NDefFileNode box = physics_test::BoxPrimitive("Post", 0.5f, 20, {{"Default", "true"}});
                   box.SetKeyValue(NHashedString("Filter"), "2000000");
                   return box;
                 }()}),
             entity_test::Node("Health")});
  GameStep();
  EXPECT_TRUE(HealthOf(post)->damaged.empty()) << "standing still, only the overlap counts";
  // 1800 units a second is 30 units in a step of 1/60 second. The post lies between 120, the
  // blade's right end before the move, and 138, its left end after it, so an overlap test at
  // either end misses it.
  SpatialOf(wielder)->Game_Curr.Velocity = NVec3(1800, 0, 0);
  GameStep();
  EXPECT_EQ(HealthOf(post)->damaged.size(), 1u);
}

// Tiles the blade meets are listed in CurrentHits whatever their kind, but just the counting kinds
// enter AlreadyHit and push the wielder back.
TEST_F(CombatTest, TileHitsCountOnlyForSolidKindsAndPushTheWielderBack) {
  combat_test::FixtureTiles tiles;
  const struct Case {
    const char* name;
    NHashedString surface;
    bool counts;
  } kCases[] = {
      {"solid", PM_VTT_Solid, true},         {"deadly", PM_VTT_Deadly, true}, {"ice", PM_VTT_Ice, true},
      {"no climb", PM_VTT_NoClimb, true},    {"soft", PM_VTT_Soft, true},     {"hard", PM_VTT_Hard, true},
      {"ladder", PM_VTT_Ladder, false},      {"water", PM_VTT_Water, false},  {"ledge", PM_VTT_Ledge, false},
      {"hint wall", PM_VTT_HintWall, false}, {"none", PM_VTT_None, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HealthOf(wielder)->knockbacks.clear();
    // The walls of successive cases stand in the same place, so a remembered hit from the case
    // before could suppress the recoil expected here.
    blade->AlreadyHit.clear();
    // A wall whose edge cuts the blade three quarters of the way in.
    tiles.blocks.clear();
    // The wall starts at x 118, 2 units inside the blade's right end. The fake health records a
    // knockback without moving anyone, so this geometry holds for every case.
    tiles.Add(NVec3(118, 80, 0), NVec3(140, 120, 0), c.surface, 0.75f);
    GameStep();
    EXPECT_EQ(blade->CurrentHits.size(), 1u) << "met, counting or not";
    EXPECT_EQ(blade->AlreadyHit.size(), c.counts ? 1u : 0u);
    ASSERT_EQ(HealthOf(wielder)->knockbacks.size(), c.counts ? 1u : 0u);
    if (!c.counts) continue;
    const DamageInstance& recoil = HealthOf(wielder)->knockbacks[0];
    // The push is 32 plus 64 times the edge depth: 32 + 64 * 0.75 = 80. These values are exact in
    // floating point, so an exact comparison works.
    EXPECT_EQ(recoil.Knockback, 32 + 64 * 0.75f);
    EXPECT_EQ(recoil.Falloff, 10);
    EXPECT_EQ(recoil.Direction, NVec3(-1, 0, 0));
    EXPECT_EQ(recoil.Target, wielder->GetHandle());
    EXPECT_EQ(recoil.Damage, 0);
    // The recoil goes through ApplyKnockback and not through Damage, so it bypasses the pipeline
    // that runs the modifiers.
    EXPECT_TRUE(HealthOf(wielder)->damaged.empty()) << "no damage, no modifiers";
    // A wall stays struck while the blade stays in it.
    GameStep();
    EXPECT_EQ(HealthOf(wielder)->knockbacks.size(), 1u);
  }
}

TEST_F(CombatTest, TheLastDamageDecidesBounceStopAndRecoil) {
  HealthOf(wielder)->Health = 20;
  // The bounce sets the vertical velocity to this value with its sign turned, -250, because world
  // up is -y.
  wielder->GetComponent<NPhysicsComponent>()->CANON_JUMP_UP = 250;
  enum Target { Plain, Invulnerable, NoBounce };
  const struct Case {
    const char* name;
    const char* sequence;  // null: none
    Target target;
    float velocityY;
    int recoils;
  } kCases[] = {
      {"a sideways blow that lands", nullptr, Plain, 40, 0},
      {"a sideways blow that does nothing", nullptr, Invulnerable, 40, 1},
      {"a down thrust bounces with a full jump", "DownThrust", Plain, -250, 0},
      {"a down thrust that does nothing still bounces", "DownThrust", Invulnerable, -250, 0},
      {"an up thrust stops the rise", "UpThrust", Plain, 0, 0},
      {"a stab up stops the rise", "StabUp", Plain, 0, 0},
      {"a target that is not bounced off", "DownThrust", NoBounce, 40, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NEntity* goblin = Goblin(124);
    // The fake does not count this down, so the goblin stays invulnerable for the whole case. The
    // blow is still recorded, but with Applied left false, and for a sideways blow that is what
    // brings the recoil.
    if (c.target == Invulnerable) HealthOf(goblin)->RemainingInvulnerable = 1;
    if (c.target == NoBounce) {
      DamageComponent* rules = goblin->GetComponent<DamageComponent>();
      // Turns the bounce off through the target's own rules. The down thrust then leaves the
      // velocity at 40, and since the blow lands there is no recoil either.
      rules->ParseRuleLogic(NString("Set CanBounce 0"), NHashedString("Target"));
    }
    // A sequence from the case before would still count as playing, current or not, and make a
    // sideways blow look like a thrust.
    wielder->GetComponent<NAnimComponent>()->StopAll(true);
    if (c.sequence) Play(c.sequence);
    HealthOf(wielder)->knockbacks.clear();
    SpatialOf(wielder)->Game_Curr.Velocity = NVec3(0, 40, 0);
    blade->AlreadyHit.clear();
    GameStep();
    EXPECT_EQ(SpatialOf(wielder)->Game_Curr.Velocity.y, c.velocityY);
    EXPECT_EQ(int(HealthOf(wielder)->knockbacks.size()), c.recoils);
    if (c.recoils) {
      // With a depth of 0 the formula used for tiles leaves its base: 32 + 64 * 0 = 32.
      EXPECT_EQ(HealthOf(wielder)->knockbacks[0].Knockback, 32) << "shapes have no edge depth";
    }
    // The next case spawns its goblin at the same spot, and a leftover one would be struck too and
    // blur which target decided the outcome.
    NEntityFactory::DestroyEntity(goblin);
  }
}

TEST_F(CombatTest, WithoutFacingParentOrHealthThereIsNoRecoil) {
  combat_test::FixtureTiles tiles;
  tiles.Add(NVec3(118, 80, 0), NVec3(140, 120, 0), PM_VTT_Solid, 0);
  // Facing up: pushed with no sideways part. (The sword takes its
  // wielder's facing at the end of each step.)
  wielder->GetComponent<NFacingComponent>()->Facing = EFacing_Up;
  sword->GetComponent<NFacingComponent>()->Facing = EFacing_Up;
  GameStep();
  ASSERT_EQ(HealthOf(wielder)->knockbacks.size(), 1u);
  // The recoil runs against the facing: up is (0, -1, 0), so the push is (0, 1, 0).
  EXPECT_EQ(HealthOf(wielder)->knockbacks[0].Direction, NVec3(0, 1, 0));

  // Without a facing component: no recoil.
  HealthOf(wielder)->knockbacks.clear();
  blade->AlreadyHit.clear();
  // The pointer is kept because the component is taken out of the entity's lookup for one step and
  // put back afterwards.
  NFacingComponent* facing = sword->GetComponent<NFacingComponent>();
  sword->Components.remove(NFacingComponent::StaticGetClassName());
  GameStep();
  EXPECT_TRUE(HealthOf(wielder)->knockbacks.empty());
  sword->Components.insert(facing, NFacingComponent::StaticGetClassName());

  // A wielder without health: no recoil either.
  blade->AlreadyHit.clear();
  NComponent* health = HealthOf(wielder);
  // The health component can be looked up under its own class name and under the engine's name, so
  // both entries have to go before the wielder counts as having no health.
  wielder->Components.remove(health->GetClassName());
  wielder->Components.remove(NHashedString("NHealthComponent"));
  GameStep();
  // It goes back before the check, because HealthOf finds the component by its class.
  wielder->Components.insert(health, health->GetClassName());
  EXPECT_TRUE(HealthOf(wielder)->knockbacks.empty());
}

TEST_F(CombatTest, TheBladeBreaksTheBlocksUnderItInEveryStep) {
  for (int i = 0; i < 3; ++i) GameStep();
  ASSERT_EQ(world.destroyed.size(), 3u);
  for (const auto& broken : world.destroyed) {
    EXPECT_NEAR(broken.centre.x, 114, 1e-4f);
    EXPECT_NEAR(broken.centre.y, 100, 1e-4f);
    // Half the blade's 12 x 6 size plus 0.015 on each side: 6.015 and 3.015.
    EXPECT_NEAR(broken.halfExtents.x, 6.015f, 1e-4f);
    EXPECT_NEAR(broken.halfExtents.y, 3.015f, 1e-4f);
    EXPECT_FALSE(broken.strong);
  }
  // Only weapons test, and only in game steps.
  NTickableManager::GetInstance()->Tick(kStep, 4);
  // The total stays at 3 through two further ticks: one of another kind with the weapon flag still
  // set, and one game step with the flag cleared.
  blade->bIsWeapon = false;
  GameStep();
  EXPECT_EQ(world.destroyed.size(), 3u);
}

TEST_F(CombatTest, ATitledTargetThatCanStillBeHurtBecomesTheWieldersEnemy) {
  // Any handle that is not null will do: it makes an unwanted write to DefaultTargetEnemy visible
  // at the end.
  const NHandle preset = sword->GetHandle();
  fighter->DefaultTargetEnemy = preset;
  // Untitled: not the enemy.
  NEntity* dummy = Build(
      {anim_test::Spatial(124, 100),
       entity_test::Node("Collision", {}, {[] {
                           NDefFileNode box = physics_test::BoxPrimitive("Body", 8, 8, {{"Default", "true"}});
                           box.SetKeyValue(NHashedString("Filter"), "2000000");
                           return box;
                         }()}),
       entity_test::Node("Health")});
  GameStep();
  ASSERT_EQ(HealthOf(dummy)->damaged.size(), 1u);
  EXPECT_TRUE(fighter->TargetEnemy.IsNull());
  Drop(dummy);

  // A hit that starts invulnerability leaves it hurt-proof: not the enemy.
  NEntity* guarded = Goblin(124);
  // The pipeline copies this time into the remaining invulnerability as the blow lands, so when
  // the goblin is asked afterwards whether it can be damaged, the answer is no.
  HealthOf(guarded)->InvulnerableTime = 1;
  GameStep();
  ASSERT_EQ(HealthOf(guarded)->damaged.size(), 1u);
  EXPECT_TRUE(fighter->TargetEnemy.IsNull());
  // Each target is removed before the next is spawned, so the enemy found at the end can come from
  // the last goblin alone.
  NEntityFactory::DestroyEntity(guarded);

  NEntity* goblin = Goblin(124);
  GameStep();
  EXPECT_EQ(fighter->TargetEnemy, goblin->GetHandle());
  EXPECT_EQ(fighter->DefaultTargetEnemy, preset) << "hits never change it";
}

TEST_F(CombatTest, AWeakPointPassesItsBlowsToItsBody) {
  // At x 160 the body spans 152..168, out of the blade's reach, so whatever it receives has come
  // through the shield.
  NEntity* goblin = Goblin(160);
  NEntity* shield = Build(
      {anim_test::Spatial(124, 100),
       entity_test::Node("Collision", {}, {[] {
                           NDefFileNode box = physics_test::BoxPrimitive("Body", 4, 8, {{"Default", "true"}});
                           box.SetKeyValue(NHashedString("Filter"), "2000000");
                           return box;
                         }()}),
       entity_test::Node("Basing", {{"Role", "child"}}), entity_test::Node("Attachment"),
       entity_test::Node("Health", {{"WeakPoint", "true"}})});
  shield->GetComponent<NBasingComponent>()->TryBaseOn(goblin->GetHandle());
  GameStep();
  EXPECT_TRUE(HealthOf(shield)->damaged.empty());
  ASSERT_EQ(HealthOf(goblin)->damaged.size(), 1u);
  EXPECT_TRUE(HealthOf(goblin)->damaged[0].Forwarded);
  EXPECT_EQ(HealthOf(goblin)->damaged[0].Target, goblin->GetHandle());
  // The fake finds the governing health and sets Target to the goblin before the modifiers run, so
  // 3 becomes 1. A second pass would halve the amount again.
  EXPECT_EQ(HealthOf(goblin)->damaged[0].Damage, 1) << "the rules ran once";
}

TEST_F(CombatTest, AWeaponWithoutAShapeForgetsItsContacts) {
  NEntity* goblin = Goblin(124);
  GameStep();
  ASSERT_EQ(blade->AlreadyHit.size(), 1u);
  NCollisionComponent* collision = sword->GetComponent<NCollisionComponent>();
  const NHashedString active = collision->ActivePrimitiveName, fallback = collision->DefaultPrimitiveName;
  // Both names are changed because the default shape stands in when the active one is not found.
  collision->ActivePrimitiveName = collision->DefaultPrimitiveName = NHashedString("Nothing");
  ASSERT_EQ(collision->GetActivePrimitive(), nullptr);
  GameStep();
  // The goblin has not moved, so the contact is forgotten for want of a shape and not because the
  // two parted.
  EXPECT_EQ(blade->AlreadyHit.size(), 0u);
  EXPECT_EQ(world.destroyed.size(), 1u) << "no shape, no blocks";
  collision->ActivePrimitiveName = active;
  collision->DefaultPrimitiveName = fallback;
  GameStep();
  EXPECT_EQ(HealthOf(goblin)->damaged.size(), 2u) << "a fresh contact";
}

TEST_F(CombatTest, AShapeInTheMemoryOfAStruckOneIsStillStruck) {
  NEntity* first = Goblin(124);
  GameStep();
  ASSERT_EQ(HealthOf(first)->damaged.size(), 1u);
  // Gone and replaced within one step.
  NEntityFactory::DestroyEntity(first);
  // The new shape may be allocated at the address of the destroyed one, so a memory of struck
  // shapes keyed on the address alone would skip it. The allocator need not reuse the address, in
  // which case the test passes without exercising this.
  NEntity* second = Goblin(124);
  GameStep();
  EXPECT_EQ(HealthOf(second)->damaged.size(), 1u);
}

// The target's events may destroy the target or the weapon itself while the
// hit test still runs.
TEST_F(CombatTest, ADamageThatDestroysTheTargetOrTheWeaponEndsTheTestSafely) {
  NEntity* goblin = Goblin(124);
  NEntity* other = Goblin(118);
  // The callback runs at the end of each blow. Clearing the pointer makes later calls do nothing,
  // so the goblin is destroyed once, whichever of the two is struck first.
  damage.afterDamage = [&] {
    if (goblin) NEntityFactory::DestroyEntity(goblin);
    goblin = nullptr;
  };
  GameStep();
  EXPECT_EQ(HealthOf(other)->damaged.size(), 1u);
  EXPECT_EQ(world.destroyed.size(), 1u) << "the test went on to the blocks";

  NEntity* third = Goblin(124);
  damage.afterDamage = [&] {
    if (sword) NEntityFactory::DestroyEntity(sword);
    sword = nullptr;
  };
  // The other goblin is still in contact from the step before. Forgetting it gives the blade two
  // possible targets, so a test that carried on after losing its weapon would show up as an extra
  // blow.
  blade->AlreadyHit.clear();
  GameStep();
  // The blade component went with its sword, so blade must not be used from here on.
  EXPECT_EQ(sword, nullptr);
  EXPECT_EQ(world.destroyed.size(), 1u) << "nothing after the weapon was gone";
  // The other goblin already had one record from the first step, so the sum of 2 leaves room for a
  // single new blow on either of them.
  EXPECT_EQ(HealthOf(third)->damaged.size() + HealthOf(other)->damaged.size(), 2u) << "one more blow, then none";
  // The callback refers to locals of this test, while the object that holds it lives on into
  // TearDown.
  damage.afterDamage = nullptr;
}

TEST_F(CombatTest, TheAttackQueriesFollowTheSequencesThatPlay) {
  const struct Case {
    const char* sequence;
    bool attacking, coolingDown, stabUp, upThrust, downThrust;
  } kCases[] = {
      {"Stand", false, false, false, false, false},
      {"AttackHighWindup", true, false, false, false, false},
      {"AttackHigh", true, false, false, false, false},
      {"AttackLow", true, false, false, false, false},
      {"AttackHighCooldown", false, true, false, false, false},
      {"AIR_AttackHighCooldown", false, true, false, false, false},
      {"StabUp", true, false, true, false, false},
      {"UpThrust", true, false, false, true, false},
      {"DownThrust", true, false, false, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sequence);
    // Without this the earlier sequences would still count as playing and the flags of several
    // cases would add up.
    wielder->GetComponent<NAnimComponent>()->StopAll(true);
    Play(c.sequence);
    EXPECT_EQ(fighter->IsAttacking(), c.attacking);
    EXPECT_EQ(fighter->IsCoolingDown(), c.coolingDown);
    EXPECT_EQ(fighter->IsStabUp(), c.stabUp);
    EXPECT_EQ(fighter->IsUpThrust(), c.upThrust);
    EXPECT_EQ(fighter->IsDownThrust(), c.downThrust);
    EXPECT_EQ(fighter->IsVerticalAttack(), c.stabUp || c.upThrust || c.downThrust);
  }
  // Playing, current or not.
  Play("AttackHigh");
  // Starting the cooldown does not end the attack sequence, so attacking and cooling down are not
  // exclusive, and callers must not take one to rule out the other.
  Play("AttackHighCooldown");
  EXPECT_TRUE(fighter->IsAttacking());
  EXPECT_TRUE(fighter->IsCoolingDown());
  // Without an animation nothing plays.
  EXPECT_FALSE(blade->IsAttacking() || blade->IsCoolingDown() || blade->IsVerticalAttack());
}

TEST_F(CombatTest, TheTargetsGoThroughASaveAndTheRestComesFromTheDefinition) {
  // Handles are saved as their target's GUID.
  NEntity* saved = Spawn("Player.ndd");
  fighter->TargetEnemy = saved->GetHandle();
  NDefFileNode section;
  NUtilVector<NString> strings;
  fighter->CollateSerialData(section, strings);
  CombatComponent loaded;
  // The fresh component gets nothing but the saved section, so the values checked below other than
  // the target are those it has without a definition.
  loaded.ApplyDefinitionData(section, strings, true);
  EXPECT_EQ(loaded.TargetEnemy, saved->GetHandle());
  EXPECT_TRUE(loaded.DefaultTargetEnemy.IsNull());
  EXPECT_FALSE(loaded.bIsWeapon);
  EXPECT_EQ(loaded.Falloff, 1);
  EXPECT_EQ(loaded.GetPriority(), -50);
}

// Handler chains, attachment chains, and those that loop or run on.
TEST_F(CombatTest, TheInstigatorIsFoundAlongHandlersAndAttachmentsAndLoopsEnd) {
  EXPECT_EQ(CombatComponent::ResolveInstigator(blade->GetHandle()), wielder->GetHandle());
  EXPECT_EQ(CombatComponent::ResolveInstigator(wielder->GetHandle()), wielder->GetHandle());
  EXPECT_TRUE(CombatComponent::ResolveInstigator(NHandle()).IsNull());

  // A handler component without a handler yields nobody, though the sword
  // hangs on the wielder.
  sword->GetComponent<NHandlerComponent>()->SetHandler(NHandle());
  EXPECT_TRUE(CombatComponent::ResolveInstigator(blade->GetHandle()).IsNull());

  // An entity without a handler component: its attachment parent.
  NEntity* charm = Build({anim_test::Spatial(0, 0), entity_test::Node("Basing", {{"Role", "child"}}),
                          entity_test::Node("Attachment")});
  charm->GetComponent<NBasingComponent>()->TryBaseOn(wielder->GetHandle());
  EXPECT_EQ(CombatComponent::ResolveInstigator(charm->GetHandle()), wielder->GetHandle());

  // Two entities that handle each other: ends, with one log line.
  trov_test::LoggedOutput log;
  NEntity* a = Build({entity_test::Node("Handler")});
  NEntity* b = Build({entity_test::Node("Handler")});
  a->GetComponent<NHandlerComponent>()->SetHandler(b->GetHandle());
  b->GetComponent<NHandlerComponent>()->SetHandler(a->GetHandle());
  // The walk goes from a to b, finds that b leads back to a, and answers with b, the last entity
  // before the repeat. Each of the two calls logs its own line.
  EXPECT_EQ(CombatComponent::ResolveInstigator(a->GetHandle()), b->GetHandle());
  EXPECT_EQ(CombatComponent::ResolveInstigator(b->GetHandle()), a->GetHandle());

  // A chain longer than the hop limit ends too.
  std::vector<NEntity*> chain;
  for (int i = 0; i < 40; ++i) chain.push_back(Build({entity_test::Node("Handler")}));
  for (int i = 0; i + 1 < 40; ++i)
    chain[i]->GetComponent<NHandlerComponent>()->SetHandler(chain[i + 1]->GetHandle());
  // The last link has a handler component without a handler, which by the rule checked above
  // yields nobody. A result that is neither null nor the last link therefore shows that the walk
  // stopped part way along its 39 hops.
  const NHandle far = CombatComponent::ResolveInstigator(chain[0]->GetHandle());
  EXPECT_FALSE(far.IsNull());
  EXPECT_NE(far, chain[39]->GetHandle()) << "stopped short of the far end";
  // One line for each of the three.
  EXPECT_EQ(log.Lines("CombatComponent"), 3);
}

}  // namespace
