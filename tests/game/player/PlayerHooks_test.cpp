// The side-view player's bindings, grounding, landing, surface reactions,
// level start, and its damage, death and status screens.

#include <gtest/gtest.h>

#include <string>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/Player.h"
#include "game/player/PlayerGameInterface.h"
#include "game/player/TitleComponent.h"
#include "tests/game/player/PlayerTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace player_test;

// The synthesizer and the death staging as records.
class FakeGame : public PlayerGameInterface {
 public:
  // Keeps the instance that was in place and then installs itself; the destructor restores the old
  // one, so the fake takes itself out again with the fixture. The old instance has to be read
  // before SetInstance overwrites it.
  FakeGame() : previous_(Instance) { SetInstance(this); }
  ~FakeGame() override { SetInstance(previous_); }
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;
  void StopTune(NHashedString name) override { calls.push_back(std::string("stop ") + name.getString()); }
  // Both tune calls go into one list as plain text, so a test can check their order as well as
  // their arguments: file, name and usage end up as "play sickle.nm2 DeathFanfareTune 1".
  void PlayTune(const char* file, NHashedString name, int usage) override {
    calls.push_back(std::string("play ") + file + " " + name.getString() + " " + std::to_string(usage));
  }
  NSubroutine* NewDeathStaging(NHandle player) override {
    ++stagings;
    staged = player;
    auto* staging = new RecordingSubroutine("death", 0, POINT(), NVec3(), NHashedString(), NHashedString());
    // Set after construction, because this is the name the tests look for with Running, and the
    // one PlayerBase::IsStagingHappening answers to.
    staging->Name = NHashedString("Death and Dying");
    return staging;
  }
  std::vector<std::string> calls;
  int stagings = 0;
  NHandle staged;

 private:
  PlayerGameInterface* previous_;
};

class PlayerHooksTest : public PlayerTest {
 protected:
  // Builds a real Player with just the nodes these tests need; extra nodes are appended after the
  // standard ones. The pad member is set to the new player's controller, so after a second call it
  // no longer refers to the first player's.
  Player* MakeSideView(float x, float y, std::vector<NDefFileNode> extra = {}) {
    NDefFileNode anim = Node("Anim", {}, {anim_test::Sequence("Stand", {{"StartPlaying", "True"}}, {}),
                                          anim_test::Sequence("Jump", {}, {}), anim_test::Sequence("Land", {}, {}),
                                          anim_test::Sequence("Climb", {}, {})});
    NDefFileNode constants = Node("Constants", {{"Name", "Walk"}, {"Default", "true"}, {"FootSpeed", "60"},
                                                {"JumpTime", "0.5"}},
                                  {Node("Jump", {{"Height", "32"}})});
    // The player starts facing left so that the level start test can see it turned to the right.
    std::vector<NDefFileNode> nodes = {anim, Node("Physics", {}, {constants}), Node("Climb"), Node("Combat"),
                                       Node("Facing", {{"Facing", "left"}}), Node("Health")};
    nodes.insert(nodes.end(), extra.begin(), extra.end());
    Player* player = BuildAs<Player>(PlayerNodes(x, y, nodes));
    pad = player->AddComponent<FakeController>();
    return player;
  }
  combat_test::FakeHealthComponent* HealthOf(NEntity* e) { return e->GetComponent<combat_test::FakeHealthComponent>(); }
  bool Playing(NEntity* e, const char* name) {
    return e->GetComponent<NAnimComponent>()->IsPlayingSequence(NHashedString(name), false);
  }
  // Makes a hit on a tile: the handle is that of a collision object without an entity. The default
  // normal points up, y growing downwards, as for a floor underfoot; a test of a side contact
  // passes its own. The position is fixed at (100, 100) and does not follow the player.
  NCollisionResult TileHit(const char* surface, NVec3 normal = NVec3(0, -1, 0)) {
    NCollisionResult hit;
    hit.Hit = tiles.GetHandle();
    hit.Piece.Surface = NHashedString(surface);
    hit.Normal = normal;
    hit.Position = NVec3(100, 100, 0);
    return hit;
  }
  std::vector<NEntity*> Dynamic() {
    std::vector<NEntity*> out;
    for (unsigned i = 0; i < scoped.game.dynamicEntities.size(); ++i)
      if (NEntity* e = Cast<NEntity>(static_cast<NRTTIBase*>(scoped.game.dynamicEntities[i]))) out.push_back(e);
    return out;
  }
  // WorldUp is a global that the binding test overwrites. Resetting it here rather than in the
  // test works even when an ASSERT ends that test early. The base teardown comes last, after the
  // list of spawned entities has been emptied.
  void TearDown() override {
    scoped.game.dynamicEntities.clear();
    NPhysicsGlobals::WorldUp = NVec3(0.0f, -1.0f, 0.0f);
    PlayerTest::TearDown();
  }

  combat_test::FakeHealth health;
  FakeInteraction interaction;
  MapWorld world;
  FakeGame game;
  CollisionDynamic tiles;
  FakeController* pad = nullptr;
};

TEST_F(PlayerHooksTest, PostDefinitionBindsThePlayersFunctionsAlone) {
  Player* player = MakeSideView(100, 100);
  NPhysicsComponent* physics = player->GetComponent<NPhysicsComponent>();
  // A stray listener, a velocity and a wrong up direction are set up beforehand. PostDefinition
  // has to replace the listener rather than add to it, which the size of 1 below shows, and has to
  // clear the velocity and set the up direction again.
  physics->OnLandDelegate.add([](NEntity*, NCollisionResult const&, bool) {});
  SpatialOf(player)->Game_Curr.Velocity = NVec3(5, 5, 0);
  NPhysicsGlobals::WorldUp = NVec3(0, 0, 1);
  player->PostDefinition();

  ASSERT_EQ(physics->OnLandDelegate.functions.size(), 1u);
  EXPECT_EQ(physics->OnLandDelegate.functions[0], &Player::OnLand);
  ASSERT_EQ(physics->CanDownJumpDelegate.functions.size(), 1u);
  EXPECT_EQ(physics->CanDownJumpDelegate.functions[0], &Player::CanDownJump);
  ASSERT_EQ(SpatialOf(player)->CollisionDelegate.functions.size(), 1u);
  EXPECT_EQ(SpatialOf(player)->CollisionDelegate.functions[0], &Player::OnCollisionUnderfoot);
  NCollisionComponent* collision = player->GetComponent<NCollisionComponent>();
  ASSERT_EQ(collision->OnAnyHitDelegate.functions.size(), 1u);
  EXPECT_EQ(collision->OnAnyHitDelegate.functions[0], &PlayerBase::OnAnyHit);
  ASSERT_EQ(player->GetComponent<NBasingComponent>()->PostBaseMovedDelegate.functions.size(), 1u);
  EXPECT_EQ(player->GetComponent<NCameraComponent>()->camera, &camera);

  NCollisionInterface* probe = collision->GetPrimitiveByName(H("FrobSweep"));
  ASSERT_NE(probe, nullptr);
  // The probe itself has filter type 0; what to search for is handed over separately, bit 20 for
  // frobbing and bit 19 for doors, with the same primitive serving both.
  EXPECT_EQ(probe->GetCollisionFilterType(), 0u);
  EXPECT_FLOAT_EQ(interaction.frobReach, 20.0f);
  EXPECT_EQ(interaction.frobProbe, H("FrobSweep"));
  EXPECT_EQ(interaction.frobFilter, 1u << 20);
  EXPECT_EQ(world.doorProbe, H("FrobSweep"));
  EXPECT_EQ(world.doorFilter, 1u << 19);
  EXPECT_EQ(HealthOf(player)->handlers.Died, &Player::OnDied);
  EXPECT_EQ(HealthOf(player)->handlers.CanBeDamaged, &Player::OverrideCanCauseDamage);
  EXPECT_EQ(NPhysicsGlobals::WorldUp, NVec3(0, -1, 0));
  EXPECT_EQ(SpatialOf(player)->Game_Curr.Velocity, NVec3()) << "spawned at rest";
}

TEST_F(PlayerHooksTest, EveryTileSurfaceHasItsReaction) {
  const struct Case {
    const char* surface;
    bool kills;
    int swimming;  // -1: unchanged from dry
    bool crumbles;
  } kCases[] = {
      {"PM_VTT_None", false, -1, false},     {"PM_VTT_Solid", false, -1, false},
      {"PM_VTT_Deadly", true, -1, false},    {"PM_VTT_Ledge", false, -1, false},
      {"PM_VTT_Water", false, 1, false},     {"PM_VTT_Ice", false, -1, false},
      {"PM_VTT_Toxic", false, 1, false},     {"PM_VTT_NoClimb", false, -1, false},
      {"PM_VTT_NoEffects", false, -1, false}, {"PM_VTT_Ladder", false, -1, false},
      {"PM_VTT_Soft", false, -1, false},     {"PM_VTT_Hard", false, -1, false},
      {"PM_VTT_VKill", true, -1, false},     {"PM_VTT_HKill", true, -1, false},
      {"PM_VTT_Crumbling", false, -1, true}, {"PM_VTT_Reserved", false, -1, false},
      {"PM_VTT_Water_Exit", false, 0, false}, {"PM_VTT_HintEdge", false, -1, false},
      {"PM_VTT_HintWall", false, -1, false}, {"PM_VTT_VoidSolid", false, -1, false},
      {"PM_VTT_Custom", false, -1, false},
  };
  NEntity* worldEntity = Build({});
  world.worldEntity = worldEntity;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.surface);
    Player* player = MakeSideView(100, 88, {Node("Swim")});
    SwimComponent* swim = player->GetComponent<SwimComponent>();
    // Each player starts in the state the water surfaces should change: swimming for Water_Exit,
    // dry for the rest. Otherwise entering or leaving the water would look the same as doing
    // nothing.
    swim->SetSwimmingLineDef(c.surface == std::string("PM_VTT_Water_Exit"), false, false, false);
    world.crumbles.clear();
    player->ReactToSurfaceType(NHashedString(c.surface), TileHit(c.surface));
    const auto& damaged = HealthOf(player)->damaged;
    ASSERT_EQ(damaged.size(), c.kills ? 1u : 0u);
    if (c.kills) {
      EXPECT_EQ(damaged[0].DamageType, H("InstaKill"));
      EXPECT_EQ(damaged[0].Causer, worldEntity->GetHandle());
      EXPECT_EQ(HealthOf(player)->Health, 0);
    }
    if (c.swimming >= 0) {
      EXPECT_EQ(swim->bSwimming, c.swimming == 1);
    }
    ASSERT_EQ(world.crumbles.size(), c.crumbles ? 1u : 0u);
    if (c.crumbles) {
      // Along the feet: the box is 8 wide each way and 12 down.
      EXPECT_EQ(world.crumbles[0].centre, NVec2(100, 112));
      EXPECT_EQ(world.crumbles[0].halfSize, NVec2(8, 1));
    }
    Drop(player);
  }
  // From the side a crumbling tile does not start.
  Player* player = MakeSideView(100, 88);
  world.crumbles.clear();
  player->ReactToSurfaceType(H("PM_VTT_Crumbling"), TileHit("PM_VTT_Crumbling", NVec3(1, 0, 0)));
  EXPECT_TRUE(world.crumbles.empty());
}

TEST_F(PlayerHooksTest, TouchingADeadlyTileWhileDyingDoesNothingMore) {
  Player* player = MakeSideView(100, 88);
  // Both signs of dying are set, no health and HurtState 2, so the kill that this surface gave in
  // the table must not be given a second time.
  HealthOf(player)->Health = 0;
  HealthOf(player)->HurtState = 2;
  player->ReactToSurfaceType(H("PM_VTT_Deadly"), TileHit("PM_VTT_Deadly"));
  EXPECT_TRUE(HealthOf(player)->damaged.empty());
}

TEST_F(PlayerHooksTest, WallsAndFloorsByTheirSurface) {
  Player* player = MakeSideView(100, 88);
  NEntity* ledge = Build({anim_test::Spatial(0, 0), anim_test::Collision(8, 8, {{"ShallowLedge", "True"}})});
  NEntity* crate = Build({anim_test::Spatial(0, 0), anim_test::Collision(8, 8)});
  // Leaves the surface unset, so the answer for ledge and crate has to come from the entity's
  // collision: ShallowLedge lets the player drop through, an ordinary box does not.
  auto EntityHit = [](NEntity* e) {
    NCollisionResult hit;
    hit.Hit = e->GetComponent<NCollisionComponent>()->GetActivePrimitive()->GetHandle();
    return hit;
  };
  EXPECT_TRUE(Player::CanDownJump(player, TileHit("PM_VTT_Ledge")));
  EXPECT_TRUE(Player::CanDownJump(player, TileHit("PM_VTT_Ladder")));
  EXPECT_FALSE(Player::CanDownJump(player, TileHit("PM_VTT_Solid")));
  EXPECT_TRUE(Player::CanDownJump(player, EntityHit(ledge)));
  EXPECT_FALSE(Player::CanDownJump(player, EntityHit(crate)));
  EXPECT_FALSE(Player::CanDownJump(player, NCollisionResult()));
  EXPECT_FALSE(Player::CanWallHug(player, TileHit("PM_VTT_NoClimb")));
  EXPECT_FALSE(Player::CanWallHug(player, TileHit("PM_VTT_VoidSolid")));
  EXPECT_TRUE(Player::CanWallHug(player, TileHit("PM_VTT_Solid")));
  EXPECT_TRUE(Player::CanWallHug(player, EntityHit(crate)));
  EXPECT_FALSE(Player::PreserveGroundSpeed(player));
  player->GetComponent<NAnimComponent>()->Play(H("Climb"), false, -1);
  EXPECT_TRUE(Player::PreserveGroundSpeed(player));
  EXPECT_TRUE(Player::IgnoreShallowLedges(player));
  EXPECT_FALSE(Player::IgnoreShallowLedges(nullptr));
}

TEST_F(PlayerHooksTest, LandingPlaysLandAndRaisesDustUnlessTheTileSaysNo) {
  Player* player = MakeSideView(100, 88);
  // Jump must be playing first, so that the landing has something to end. The NoEffects tile holds
  // back only the dust; the change to Land happens all the same.
  player->GetComponent<NAnimComponent>()->Play(H("Jump"), false, -1);
  Player::OnLand(player, TileHit("PM_VTT_NoEffects"), false);
  EXPECT_FALSE(Playing(player, "Jump"));
  EXPECT_TRUE(Playing(player, "Land"));
  EXPECT_TRUE(Dynamic().empty());

  NEntity* crate = Build({anim_test::Spatial(0, 0), anim_test::Collision(8, 8)});
  NCollisionResult onCrate;
  onCrate.Hit = crate->GetComponent<NCollisionComponent>()->GetActivePrimitive()->GetHandle();
  Player::OnLand(player, onCrate, false);
  std::vector<NEntity*> dust = Dynamic();
  ASSERT_EQ(dust.size(), 1u);
  EXPECT_FLOAT_EQ(SpatialOf(dust[0])->Game_Curr.Position.x, 100.0f);
  // The hit on the crate was given no position, so the dust's place comes from the player: x 100,
  // and y 94, which is 88 plus 6, half of the 12 the box reaches down.
  EXPECT_FLOAT_EQ(SpatialOf(dust[0])->Game_Curr.Position.y, 94.0f);
}

TEST_F(PlayerHooksTest, LandingWhileHoldingDownOverALadderClimbsDown) {
  world.Load("TwoByTwo", POINT(0, 0));
  world.Ladder(10, 15, 0, 25);
  Player* player = MakeSideView(100, 88);
  pad->values["JumpDown"] = 1.0f;
  // The contact reports a plain solid tile; the ladder is found in the map. With JumpDown held,
  // climbing takes the place of both the Land sequence and the dust.
  Player::OnLand(player, TileHit("PM_VTT_Solid"), false);
  EXPECT_TRUE(Playing(player, "Climb"));
  EXPECT_FALSE(Playing(player, "Land"));
  EXPECT_TRUE(Dynamic().empty());
}

TEST_F(PlayerHooksTest, TryGroundFindsTheFloorWithinReachOrStaysPut) {
  // It spans x 50 to 150 with its top at 126 - 8 = 118. The first player starts 6 above its
  // resting place of 106; the second, at x 300, has nothing beneath it.
  NEntity* floor = Build({anim_test::Spatial(100, 126), anim_test::Collision(50, 8, {{"Blocker", "true"}})});
  (void)floor;
  Player* player = MakeSideView(100, 100);
  player->TryGround(4, 12);
  // The floor's top is at 118; the box reaches 12 down.
  EXPECT_NEAR(SpatialOf(player)->Game_Curr.Position.y, 106.0f, 0.05f);
  EXPECT_TRUE(player->GetComponent<NPhysicsComponent>()->bGrounded);
  EXPECT_GT(SpatialOf(player)->Game_Curr.Velocity.y, 0.0f) << "pressed down onto the floor";
  // The previous position is moved along with the current one, so interpolating between them does
  // not show the player sliding to the floor.
  EXPECT_EQ(SpatialOf(player)->Game_Prev.Position, SpatialOf(player)->Game_Curr.Position);

  Player* high = MakeSideView(300, 40);
  high->TryGround(4, 12);
  EXPECT_FLOAT_EQ(SpatialOf(high)->Game_Curr.Position.y, 40.0f);
  EXPECT_FALSE(high->GetComponent<NPhysicsComponent>()->bGrounded);
}

TEST_F(PlayerHooksTest, TeleportWalkInFromNearASide) {
  // Walking in leads away from the near side: 1 from the left, -1 from the right. The x values 16
  // and 240 are still near enough, while 100 is close to neither side and starts no walk.
  const struct Case {
    float x;
    float direction;  // 0: none
  } kCases[] = {{10, 1}, {16, 1}, {100, 0}, {240, -1}, {250, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    world.walkIns.clear();
    Player* player = MakeSideView(c.x, 100);
    player->TryEnterRoomFromTeleport();
    ASSERT_EQ(world.walkIns.size(), c.direction != 0 ? 1u : 0u);
    if (c.direction != 0) {
      EXPECT_EQ(world.walkIns[0], NVec2(c.direction, 0));
    }
    Drop(player);
  }
}

TEST_F(PlayerHooksTest, ALevelStartRefillsCostsALifeSetsThePlayTimeAndEndsTheFight) {
  Player* player = MakeSideView(100, 100, {Node("Lives", {{"Default", "3"}}), Node("PlayTime")});
  // A fight the saved player was in, and the enemy a room names for its bar.
  NEntity struck, named;
  CombatComponent* combat = player->GetComponent<CombatComponent>();
  const auto inAFight = [&] {
    combat->TargetEnemy = struck.GetHandle();
    combat->DefaultTargetEnemy = named.GetHandle();
  };
  // Only the target left over from the fight is dropped; the enemy named by the room has to
  // survive the level start, or its bar would have nothing to show.
  const auto fightForgotten = [&] {
    EXPECT_EQ(static_cast<NRTTIBase*>(combat->TargetEnemy), nullptr);
    EXPECT_EQ(static_cast<NRTTIBase*>(combat->DefaultTargetEnemy), &named);
  };
  player->GetComponent<PlayTimeComponent>()->PlayTime = 42.0f;
  HealthOf(player)->Health = 0;
  inAFight();
  // True refills the health, 0 to 10, and takes a life, 3 to 2. A play time of -1 means none is
  // given, so the 42 stays.
  player->OnInitialLevelLoad(true, -1);
  EXPECT_EQ(HealthOf(player)->Health, 10);
  EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, 2);
  EXPECT_FLOAT_EQ(player->GetComponent<PlayTimeComponent>()->PlayTime, 42.0f);
  EXPECT_EQ(player->GetComponent<NFacingComponent>()->Facing, EFacing_Right);
  fightForgotten();

  HealthOf(player)->Health = 4;
  inAFight();
  // False leaves health and lives alone, but the play time is taken over and the fight is
  // forgotten here too; inAFight had to run again because the first call cleared the target.
  player->OnInitialLevelLoad(false, 12.5f);
  EXPECT_EQ(HealthOf(player)->Health, 4);
  EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, 2);
  EXPECT_FLOAT_EQ(player->GetComponent<PlayTimeComponent>()->PlayTime, 12.5f);
  fightForgotten();

  // Lives go below 0: the game-over card needs them to.
  player->GetComponent<LivesComponent>()->Lives = 0;
  player->OnInitialLevelLoad(true, -1);
  EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, -1);
}

TEST_F(PlayerHooksTest, RespawnAndInstaKillAlwaysHurt) {
  const struct Case {
    // The decision made so far. Respawn and InstaKill turn a refusal into a hit, while for Sword
    // the answer passes through unchanged, whether false or true.
    bool answer;
    const char* type;
    bool hurts;
  } kCases[] = {{false, "Respawn", true}, {false, "InstaKill", true}, {false, "Sword", false},
                {true, "Sword", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(Player::OverrideCanCauseDamage(nullptr, NHandle(), c.answer, false, H(c.type)), c.hurts);
  }
}

TEST_F(PlayerHooksTest, TheHUDShowsATitledShooterElseWhatHit) {
  Player* player = MakeSideView(100, 100);
  NEntity* archer = Build({Node("Title", {{"Section", "Enemies"}, {"Text", "Archer"}})});
  NEntity* trap = Build({});
  NEntity* arrow = Build({Node("Handler")});
  arrow->GetComponent<NHandlerComponent>()->SetHandler(archer->GetHandle());
  NEntity* dart = Build({Node("Handler")});
  dart->GetComponent<NHandlerComponent>()->SetHandler(trap->GetHandle());
  NEntity* rock = Build({});
  // The shooter is found through the projectile's handler and shown only if it has a Title. The
  // rows share one player and each expects a different entity, so a target left from the row
  // before cannot pass.
  const struct Case {
    const char* name;
    NEntity* attacker;
    NEntity* shown;
  } kCases[] = {{"titled shooter", arrow, archer}, {"untitled shooter", dart, dart}, {"bare", rock, rock}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Player::OnHealthDamaged(player, c.attacker->GetHandle());
    EXPECT_EQ(player->GetComponent<CombatComponent>()->TargetEnemy, c.shown->GetHandle());
  }
}

TEST_F(PlayerHooksTest, DeathStopsTheMusicPlaysTheFanfareThenStages) {
  Player* player = MakeSideView(100, 100);
  Player::OnHealthDepleted(player, NHandle());
  EXPECT_EQ(world.musicStops, 1);
  ASSERT_EQ(game.calls.size(), 2u);
  // The stop comes before the play, so a fanfare still sounding under that name is ended before
  // the new one begins.
  EXPECT_EQ(game.calls[0], "stop DeathFanfareTune");
  EXPECT_EQ(game.calls[1], "play sickle.nm2 DeathFanfareTune 1");

  SpatialOf(player)->Game_Curr.Velocity = NVec3(30, -40, 0);
  SpatialOf(player)->Game_Curr.Acceleration = NVec3(0, 100, 0);
  Player::OnDied(player, NHandle());
  EXPECT_EQ(SpatialOf(player)->Game_Curr.Velocity, NVec3());
  EXPECT_EQ(SpatialOf(player)->Game_Curr.Acceleration, NVec3());
  EXPECT_EQ(HealthOf(player)->knockbackKills, 1);
  EXPECT_TRUE(Running("Death and Dying"));
  EXPECT_EQ(game.staged, player->GetHandle());
  // A staging already under way carries a second death.
  Player::OnDied(player, NHandle());
  // The count stays at 1 because the first staging is still running when OnDied is called again;
  // no second one is asked for.
  EXPECT_EQ(game.stagings, 1);
}

TEST_F(PlayerHooksTest, WithoutAStagingThePlayerDoesNotStayHalfDead) {
  // With no game interface there is nothing to make a staging, so OnDied itself has to do what
  // follows a death: health goes back from 0 to 10 and one of the two lives is spent.
  PlayerGameInterface::SetInstance(nullptr);
  Player* player = MakeSideView(100, 100, {Node("Lives", {{"Default", "2"}})});
  HealthOf(player)->Health = 0;
  HealthOf(player)->HurtState = 2;
  Player::OnDied(player, NHandle());
  EXPECT_EQ(HealthOf(player)->Health, 10);
  EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, 1);
  PlayerGameInterface::SetInstance(&game);
}

TEST_F(PlayerHooksTest, DieKillsOnceAndEndsAttractPlayback) {
  Player* player = MakeSideView(100, 100, {Node("Swim")});
  NEntity* killer = Build({});
  HealthOf(player)->Health = 3;
  player->GetComponent<SwimComponent>()->bSwimmingRegion = true;
  NInputRecorder::GetInstance()->playing = true;
  // Playback and attract mode are both running, as when a recorded player dies; the recorder must
  // have stopped once Die returns.
  Start("The Attract Mode");

  player->Die(killer->GetHandle(), H("Respawn"));
  ASSERT_EQ(HealthOf(player)->damaged.size(), 1u);
  const DamageInstance& kill = HealthOf(player)->damaged[0];
  EXPECT_EQ(kill.Damage, 3);
  EXPECT_EQ(kill.Causer, killer->GetHandle());
  EXPECT_EQ(kill.Instigator, NHandle());
  EXPECT_EQ(kill.DamageType, H("Respawn"));
  EXPECT_FLOAT_EQ(kill.Knockback, 0.0f);
  EXPECT_TRUE(kill.CanBounce);
  EXPECT_EQ(HealthOf(player)->Health, 0);
  EXPECT_FALSE(player->GetComponent<SwimComponent>()->bSwimmingRegion);
  EXPECT_FALSE(NInputRecorder::GetInstance()->playing);

  HealthOf(player)->HurtState = 2;
  player->Die(killer->GetHandle(), H("Respawn"));
  EXPECT_EQ(HealthOf(player)->damaged.size(), 1u) << "a dying player is not killed again";
  NInputRecorder::DestroyInstance();
}

TEST_F(PlayerHooksTest, StatusScreenOpensItsDialogAndAMissingFileOpensNone) {
  // The fixtures' screens only: the runtime folder has a game-over dialog.
  // Folders are kept with a trailing slash.
  const std::string runtime = trov_test::RuntimeDir() + "/";
  NStreamMgr::GetInstance()->RemoveSourceFolder(runtime.c_str());
  Player* player = MakeSideView(100, 100);
  player->ShowStatusScreen();
  ASSERT_EQ(interaction.opened.size(), 1u);
  EXPECT_TRUE(interaction.opened[0].statusScreen);
  const NString* callback = interaction.opened[0].dialog.GetChildByName(H("Callback")).Keys(H("Name"));
  ASSERT_NE(callback, nullptr);
  EXPECT_EQ(callback->GetHashed(), H("Equipment"));
  ASSERT_EQ(interaction.cues.size(), 1u);
  EXPECT_EQ(interaction.cues[0], 0);

  player->ShowGameOver();  // no "GameOver.ndd" here
  EXPECT_EQ(interaction.opened.size(), 1u);

  // With this off no dialog is opened, yet the cue is still given: opened stays at 1 while cues
  // grows to 2.
  interaction.ownDialogs = false;
  player->ShowStatusScreen();
  EXPECT_EQ(interaction.opened.size(), 1u);
  EXPECT_EQ(interaction.cues.size(), 2u);
  // The stream manager outlives this test, so the folder taken out above is put back for the tests
  // that follow.
  NStreamMgr::GetInstance()->AddSourceFolder(runtime.c_str());
}

}  // namespace
