// The player base's commit tick, its prompts and dialog, contact damage and
// surface contacts.

#include "game/player/PlayerBase.h"

#include <gtest/gtest.h>

#include "engine/app/NConfigFile.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionShapes.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/CombatComponent.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using namespace player_test;

// Googletest builds a new fixture object for each test, so both fakes start fresh and live through
// the test body and its teardown. The tests reach the health fake only through the components of
// entities, while they set and read the interaction fake directly.
class PlayerBaseTest : public PlayerTest {
 protected:
  combat_test::FakeHealthComponent* HealthOf(NEntity* e) { return e->GetComponent<combat_test::FakeHealthComponent>(); }

  combat_test::FakeHealth health;
  FakeInteraction interaction;
};

TEST_F(PlayerBaseTest, IsAPlayerBaseAndTicksAtPriority50) {
  TestPlayer* player = MakePlayer(128, 104);
  EXPECT_TRUE(player->IsA(NHashedString("PlayerBase")));
  EXPECT_TRUE(player->IsA(NHashedString("NActorEntity")));
  EXPECT_EQ(player->GetPriority(), 50);
}

// The game step moves the player unless it is indisposed or its health
// holds it still; the knockback runs unless indisposed.
TEST_F(PlayerBaseTest, CommitStepMovesAndKnocksBackByTheRules) {
  // The four rows are the whole truth table of the two flags. Being indisposed wins over the
  // health's hold: it stops movement and knockback alike, whereas the hold stops only the
  // movement.
  const struct Case {
    const char* name;
    bool indisposed;
    bool suppress;
    bool moves;
    bool knockback;
  } kCases[] = {
      {"free", false, false, true, true},
      {"indisposed: nothing", true, false, false, false},
      {"motion held: knockback only", false, true, false, true},
      {"both", true, true, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestPlayer* player = MakePlayer(128, 104, {Node("Health")});
    player->indisposed = c.indisposed;
    HealthOf(player)->HoldsMotion = c.suppress;
    // At 60 units a second the half-second tick covers 30, so a player free to move goes from 128
    // to 158 and one held stays at 128.
    SpatialOf(player)->Game_Curr.Velocity = NVec3(60, 0, 0);
    // The last argument selects the kind of step: 2 runs the game step, where movement, knockback
    // and the animation hook belong, and 4, used in later tests, runs the render step.
    player->Tick_CommitUpdate(0.5f, 2);
    EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.x, c.moves ? 158.0f : 128.0f);
    EXPECT_EQ(HealthOf(player)->knockbackUpkeeps.size(), c.knockback ? 1u : 0u);
    // The animation hook runs in every game step.
    ASSERT_EQ(player->calls.size(), 1u);
    EXPECT_EQ(player->calls[0], "anims");
    Drop(player);
  }
}

TEST_F(PlayerBaseTest, RenderStepOnlyDoesNotMoveOrAnimate) {
  TestPlayer* player = MakePlayer(128, 104);
  SpatialOf(player)->Game_Curr.Velocity = NVec3(60, 0, 0);
  player->Tick_CommitUpdate(0.5f, 4);
  EXPECT_FLOAT_EQ(SpatialOf(player)->Game_Curr.Position.x, 128.0f);
  EXPECT_TRUE(player->calls.empty());
}

// During a room transition the camera stays where the transition puts it,
// the extended camera is set every render step and no prompt is drawn.
TEST_F(PlayerBaseTest, DuringARoomTransitionTheCameraHoldsAndNoPromptShows) {
  MapWorld world;
  // Two rooms across, so the camera could follow the player sideways.
  world.current = RoomsBounds(0, 0, 2, 1);
  TestPlayer* player = MakePlayer(128, 104);
  Cam2DComponent* cam = player->GetComponent<Cam2DComponent>();
  cam->InitCamera();
  // With no dialog open, the transition is the only thing left that can hold the prompts back, so
  // the zero counts below are its doing.
  interaction.hasConsumer = false;

  SpatialOf(player)->Game_Curr.Position = NVec3(200, 104, 0);
  SpatialOf(player)->Interpolate(1.0f);
  Start("Room Transition");
  cam->bExtendedCamera = false;
  const NVec3 held = camera.position;
  player->Tick_CommitUpdate(0.016f, 4);
  EXPECT_TRUE(cam->bExtendedCamera);
  EXPECT_FLOAT_EQ(camera.position.x, held.x);
  EXPECT_EQ(interaction.frobPrompts, 0);
  EXPECT_EQ(world.doorPrompts, 0);

  // The player and its position stay as they were; ending the transition is what changes the
  // outcome. The counters stood at 0 after the first tick, so the 1s below count this second tick
  // alone.
  NSubroutineMgr::GetInstance()->FinishSubroutine(NHashedString("Room Transition"));
  cam->bExtendedCamera = false;
  player->Tick_CommitUpdate(0.016f, 4);
  EXPECT_EQ(interaction.frobPrompts, 1);
  EXPECT_EQ(world.doorPrompts, 1);
  // Following again: the camera moved toward x 200.
  EXPECT_GT(camera.position.x, held.x);
}

TEST_F(PlayerBaseTest, PromptsFollowTheSettingAndHideBehindADialogLine) {
  const struct Case {
    const char* name;
    bool setting;
    bool consumer;
    // True when the dialog has text on show. An open dialog without it leaves the prompts alone,
    // as the second row shows.
    bool line;
    int prompts;
  } kCases[] = {
      {"on, no dialog", true, false, false, 1},
      {"on, dialog without a line", true, true, false, 1},
      {"on, a line showing", true, true, true, 0},
      {"off", false, false, false, 0},
  };
  NConfigFile* config = NConfigFile::GetInstance();
  config->RegisterConfigVariable(gNullStr, NHashedString("ShowInteractPrompts"), true, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // This world is new in each pass, so its door prompt count starts at 0, while the interaction
    // fake belongs to the fixture and has its frob prompt count reset by hand.
    MapWorld world;
    TestPlayer* player = MakePlayer(128, 104);
    config->Access(gNullStr, NHashedString("ShowInteractPrompts")) = c.setting;
    interaction.frobPrompts = 0;
    interaction.hasConsumer = c.consumer;
    interaction.showing = c.line;
    player->Tick_CommitUpdate(0.016f, 4);
    EXPECT_EQ(interaction.frobPrompts, c.prompts);
    EXPECT_EQ(world.doorPrompts, c.prompts);
    Drop(player);
  }
  // The config object is shared beyond this test, so the setting goes back to true after the last
  // row left it false.
  config->Access(gNullStr, NHashedString("ShowInteractPrompts")) = true;
}

// The box goes below a player in the upper half of the view; a dialog the
// player itself provides always uses anchor 0.
TEST_F(PlayerBaseTest, DialogAnchorFollowsThePlayersPlaceInTheView) {
  TestPlayer* player = MakePlayer(128, 104);
  NEntity* npc = Build({anim_test::Spatial(0, 0)});
  interaction.hasConsumer = true;
  // Y grows downwards and the camera is centred on 104: at 60 the player is above the centre and
  // gets anchor 1, at 150 it gets anchor 0. Standing exactly at 104 also gives 0, so only a y
  // strictly less than the camera's counts as above.
  const struct Case {
    const char* name;
    NEntity* provider;
    float y;
    int anchor;
  } kCases[] = {
      {"above the centre", npc, 60, 1},
      {"below the centre", npc, 150, 0},
      {"exactly on it", npc, 104, 0},
      {"own dialog above the centre", player, 60, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    camera.setPos(NVec3(128, 104, -17));
    interaction.provider = c.provider == player ? player : c.provider;
    interaction.anchors.clear();
    SpatialOf(player)->Game_Curr.Position = NVec3(128, c.y, 0);
    SpatialOf(player)->Init();
    // Keep the camera still: the dead zone check runs first.
    player->GetComponent<Cam2DComponent>()->bExtendedCamera = false;
    camera.setPos(NVec3(128, 104, -17));
    player->Tick_CommitUpdate(0.0f, 4);
    ASSERT_EQ(interaction.anchors.size(), 1u);
    EXPECT_EQ(interaction.anchors[0], c.anchor);
  }
}

// Contact damage: one point, knockback 128 with falloff 4, away from the
// other side; nothing from dying or depleted enemies.
TEST_F(PlayerBaseTest, ContactDamageByTheRules) {
  // An enemy with 0 health and an enemy with health left but HurtState 2 stand in separate rows,
  // because either condition alone has to prevent the damage.
  const struct Case {
    const char* name;
    float enemyX;
    int enemyHealth;
    int enemyHurtState;
    bool damaged;
    // The sign of the player's x minus the enemy's: 128 - 100 is positive and gives 1, 128 - 150
    // gives -1. Equal positions give 0, so that hit still costs health but pushes to neither side.
    float direction;
  } kCases[] = {
      {"enemy to the left", 100, 3, 0, true, 1.0f},
      {"enemy to the right", 150, 3, 0, true, -1.0f},
      {"same x", 128, 3, 0, true, 0.0f},
      {"enemy at 0 health", 100, 0, 0, false, 0.0f},
      {"dying enemy", 100, 3, 2, false, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestPlayer* player = MakePlayer(128, 104, {Node("Health", {{"Health", "5"}})});
    NEntity* enemy = Build({anim_test::Spatial(c.enemyX, 104), anim_test::Collision(8, 8), Node("Health")});
    HealthOf(enemy)->Health = c.enemyHealth;
    HealthOf(enemy)->HurtState = c.enemyHurtState;
    NCollisionInterface* own = player->GetComponent<NCollisionComponent>()->GetActivePrimitive();
    NCollisionInterface* other = enemy->GetComponent<NCollisionComponent>()->GetActivePrimitive();
    // Called directly with the two primitives, so the boxes need not touch and the enemy's
    // position matters only for the direction.
    PlayerBase::OnAnyHit(player, own, other, NCollisionResult());
    const auto& damaged = HealthOf(player)->damaged;
    ASSERT_EQ(damaged.size(), c.damaged ? 1u : 0u);
    if (c.damaged) {
      EXPECT_EQ(damaged[0].Damage, 1);
      EXPECT_EQ(damaged[0].DamageType, NHashedString("DAMAGE_TYPE_UNKNOWN"));
      EXPECT_FLOAT_EQ(damaged[0].Knockback, 128.0f);
      EXPECT_FLOAT_EQ(damaged[0].Falloff, 4.0f);
      EXPECT_FLOAT_EQ(damaged[0].Direction.x, c.direction);
      EXPECT_TRUE(damaged[0].CanBounce);
      EXPECT_EQ(damaged[0].Causer, enemy->GetHandle());
      EXPECT_EQ(damaged[0].Target, player->GetHandle());
      EXPECT_EQ(HealthOf(player)->Health, 4);
    }
    Drop(player);
    Drop(enemy);
  }
}

// A carrier without health hands the contact to its first attached rider
// with health; a carrier with no such rider costs nothing.
TEST_F(PlayerBaseTest, ContactWithACarrierUsesItsAttachedRidersHealth) {
  TestPlayer* player = MakePlayer(128, 104, {Node("Health", {{"Health", "5"}})});
  NEntity* carrier = Build({anim_test::Spatial(100, 104), anim_test::Collision(8, 8), Node("Basing", {{"Role", "parent"}})});
  NEntity* loose = Build({anim_test::Spatial(100, 90), Node("Health"), Node("Basing", {{"Role", "child"}})});
  NBasingComponent* base = carrier->GetComponent<NBasingComponent>();
  base->Children.push(loose);
  NCollisionInterface* own = player->GetComponent<NCollisionComponent>()->GetActivePrimitive();
  NCollisionInterface* other = carrier->GetComponent<NCollisionComponent>()->GetActivePrimitive();

  PlayerBase::OnAnyHit(player, own, other, NCollisionResult());
  EXPECT_TRUE(HealthOf(player)->damaged.empty()) << "a rider without an attachment does not count";

  NEntity* turret = Build({anim_test::Spatial(100, 90), Node("Health"), Node("Attachment")});
  // The turret goes in behind the loose rider, so the search has to pass over a child that does
  // not count before it finds one that does.
  base->Children.push(turret);
  PlayerBase::OnAnyHit(player, own, other, NCollisionResult());
  ASSERT_EQ(HealthOf(player)->damaged.size(), 1u);
  // The rider's health decides whether the contact hurts, but the blame goes to the entity that
  // was touched.
  EXPECT_EQ(HealthOf(player)->damaged[0].Causer, carrier->GetHandle());
  base->Children.clear();
}

TEST_F(PlayerBaseTest, OnlyTileContactsReachTheSurfaceHook) {
  TestPlayer* player = MakePlayer(128, 104);
  NEntity* box = Build({anim_test::Spatial(0, 0), anim_test::Collision(8, 8)});
  NCollisionResult hit;
  // This hit carries a water surface yet names an entity's primitive. The surface alone must not
  // be enough; what was hit decides.
  hit.Hit = box->GetComponent<NCollisionComponent>()->GetActivePrimitive()->GetHandle();
  hit.Piece.Surface = NHashedString("PM_VTT_Water");
  PlayerBase::OnCollision(player, hit);
  PlayerBase::OnCollision(player, NCollisionResult());
  EXPECT_TRUE(player->surfaces.empty());

  // A collision object that belongs to no entity plays the part of the tile map. The hit keeps its
  // water surface, so only the handle differs from the one refused above.
  CollisionDynamic tiles;
  hit.Hit = tiles.GetHandle();
  PlayerBase::OnCollision(player, hit);
  ASSERT_EQ(player->surfaces.size(), 1u);
  EXPECT_EQ(player->surfaces[0], NHashedString("PM_VTT_Water"));
  // An entity that is not a player base gets nothing.
  PlayerBase::OnCollision(box, hit);
  EXPECT_EQ(player->surfaces.size(), 1u);
}

TEST_F(PlayerBaseTest, QueriesNameTheirSubroutines) {
  // Each row has exactly one true answer, so the other two columns also check that the three
  // groups of subroutines do not overlap.
  const struct Case {
    const char* running;
    bool transitioning, intro, staging;
  } kCases[] = {
      {"Room Transition", true, false, false},
      {"Door Transition", true, false, false},
      {"Instant Transition", true, false, false},
      {"Intro Splash Cinematic", false, true, false},
      {"Intro Splash Cinematic (PUBLIC_TEST_BUILD)", false, true, false},
      {"Death and Dying", false, false, true},
      {"Level Intro", false, false, true},
      {"Level Title Card", false, false, true},
      {"Game Over Card", false, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.running);
    Start(c.running);
    EXPECT_EQ(PlayerBase::IsTransitioning(), c.transitioning);
    EXPECT_EQ(PlayerBase::IsIntroShowing(), c.intro);
    EXPECT_EQ(PlayerBase::IsStagingHappening(), c.staging);
    NSubroutineMgr::GetInstance()->FinishSubroutine(NHashedString(c.running));
  }
}

}  // namespace
