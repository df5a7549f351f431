// The game's actor components in steady play.
//
//   Movers: one game step of a player-like actor climbing a ladder with its
//   camera following, and a lift steered by two riders. "allocs_per_10000_steps"
//   counts the heap allocations of 10,000 such steps after a warm-up (the
//   goal is 0).
//   Weapons: one game step of 50 swung weapons, their wielders on the move,
//   among 500 enemy shapes and the room's tile collision (the goal is 0.5 ms
//   a step); "allocs_per_1000_steps" counts the allocations of 1,000 steps
//   in steady contact (the goal is 0).
//   ModifyDamage: the game's damage modifier over an instigator, a causer
//   and a target with four rules each for their role (the goal is 1 us).
//   Crawlers: one game step of 200 crawlers going round 20 blocks of a tile
//   room (the goal is 1 ms a step); "allocs_per_600_steps" counts the
//   allocations of 600 steps after a warm-up (the goal is 0).
//   MixedMovers: one game step of 100 crawlers, 100 flyers homing on the
//   player and 100 sine-wave movers (the goal is 2 ms a step).
//   RestingTouch: one hit report and one end-of-touch test of a body held
//   against a touch-listening entity (the goal is 1 us); "entries" is the
//   length of the touch list after 10,000 such steps (the goal is 1).
//   BulletSpawn: one bullet built from the cached "Bullet.ndd", placed and
//   listed by an emitter (the goal is 20 us).

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NCamera.h"
#include "engine/present2d/NCameraComponent.h"
#include "game/actors/ActorComponents.h"
#include "game/actors/BulletComponent.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/CrawlComponent.h"
#include "game/actors/CrouchComponent.h"
#include "game/actors/DamageComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/PlayerComponents.h"
#include "game/player/TouchComponent.h"
#include "game/player/VorlikEntity.h"
#include "game/world/VorlikTileType.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/game/actors/FixtureRoom.h"
#include "tests/game/actors/FixtureTiles.h"
#include "tests/game/actors/FixtureWorld.h"
#include "tests/support/AllocationCounter.h"

namespace {

using entity_test::Collision;
using entity_test::Node;
using entity_test::Spatial;
using entity_test::Vec;

constexpr float kStep = 1.0f / 60;

// The engine's game with a player.
class BenchGame : public NBaseGame {
 public:
  NHandle GetPlayerHandle() override { return Player; }
  NHandle Player;
};

// The game object, its chains and the physics, as the game starts them.
class Game {
 public:
  Game() : previous_(NCore::Instance) {
    NCore::Instance = &game;
    game.camera = &camera;
    static const bool chains = [] {
      NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
      NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
      NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
      NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
      return true;
    }();
    (void)chains;
    NPhysicsServices::Install();
    NDefaultCreationCallbacks::RegisterComponentClass<NAnimComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NCameraComponent>();
    ActorComponents::Register();
    PlayerComponents::Register();
    NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  }
  ~Game() {
    for (auto& actor : actors_) NEntityFactory::UnlistEntity(actor.get());
    actors_.clear();
    PlayerComponents::Withdraw();
    NCore::Instance = previous_;
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  std::unique_ptr<NEntity> Build(std::initializer_list<NDefFileNode> components) {
    auto entity = std::make_unique<NEntity>();
    NDefFileNode root;
    for (const NDefFileNode& component : components) root.AddChild(component);
    NDefinitionApplicator::ApplyDefinitionRoot(entity.get(), root);
    return entity;
  }

  // A listed, finished game actor, kept until the game goes.
  VorlikEntity* Actor(std::initializer_list<NDefFileNode> components) {
    auto actor = std::make_unique<VorlikEntity>();
    NDefFileNode root;
    for (const NDefFileNode& component : components) root.AddChild(component);
    NDefinitionApplicator::ApplyDefinitionRoot(actor.get(), root);
    NEntityFactory::ListEntity(actor.get(), NEntityFactory::kNoGUID);
    NEntityFactory::PostBuildEntity(actor.get(), NHashedString(), NHandle());
    actors_.push_back(std::move(actor));
    return actors_.back().get();
  }

  BenchGame game;
  NCamera camera{1.0f, 1.0f, 0.1f, 100.0f};

 private:
  NCore* previous_;
  std::vector<std::unique_ptr<VorlikEntity>> actors_;
};

void BM_MoversGameStep(benchmark::State& state) {
  Game game;
  actor_test::FixtureWorld world;
  world.current = actor_test::Rooms(0, 0, 3, 1);
  world.Ladder(10, 11, 2, 24);

  auto climber = game.Build({Spatial(88, 120), Node("Camera"),
                             Node("Cam2D", {}, {Node("Extent", {}, {Vec("Vector", 16, 24)})}), Collision(8, 12),
                             Node("Anim", {},
                                  {Node("Sequence", {{"Name", "Stand"}, {"StartPlaying", "True"}}),
                                   Node("Sequence", {{"Name", "Climb"}, {"Priority", "1"}})}),
                             Node("Climb"), Node("Crouch")});
  auto lift = game.Build({Spatial(400, 150), Collision(20, 4, {{"Blocker", "true"}}),
                          Node("Basing", {{"Role", "parent"}}), Node("Elevator")});
  std::unique_ptr<NEntity> riders[2] = {
      game.Build({Spatial(390, 134), Collision(8, 12), Node("Basing", {{"Role", "child"}}), Node("Crouch")}),
      game.Build({Spatial(410, 134), Collision(8, 12), Node("Basing", {{"Role", "child"}}), Node("Crouch")})};
  for (auto& rider : riders) rider->GetComponent<NBasingComponent>()->TryBaseOn(lift->GetHandle());

  NSpatialComponent* climberSpatial = climber->GetComponent<NSpatialComponent>();
  NSpatialComponent* liftSpatial = lift->GetComponent<NSpatialComponent>();
  ClimbComponent* climb = climber->GetComponent<ClimbComponent>();
  Cam2DComponent* cam = climber->GetComponent<Cam2DComponent>();
  climb->TryMount(false);
  cam->InitCamera();

  // Up and down the ladder, and the lift up and down, two seconds each way.
  int step = 0;
  auto gameStep = [&] {
    const bool up = (step / 120) % 2 == 0;
    climberSpatial->Game_Curr.Velocity = NVec3(0, up ? -40.0f : 40.0f, 0);
    for (auto& rider : riders)
      rider->GetComponent<CrouchComponent>()->CrouchState =
          up ? CrouchState_LookingUp : CrouchState_Crouching;
    NTickableManager::GetInstance()->Tick(kStep, 2);
    climb->Upkeep(kStep);
    climberSpatial->Integrate(kStep);
    liftSpatial->Integrate(kStep);
    // The riders' own steps, which take in what the lift carried them.
    for (auto& rider : riders) rider->GetComponent<NSpatialComponent>()->Integrate(kStep);
    NTickableManager::GetInstance()->Tick(kStep, 4);
    cam->Update(kStep);
    ++step;
  };

  for (int i = 0; i < 600; ++i) gameStep();
  const std::size_t before = trov_test::AllocationCount();
  for (int i = 0; i < 10000; ++i) gameStep();
  const std::size_t allocations = trov_test::AllocationCount() - before;

  for (auto _ : state) gameStep();
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["allocs_per_10000_steps"] = double(allocations);
  state.counters["still_climbing"] = climb->IsClimbing() ? 1 : 0;
  ActorComponents::Withdraw();
}
BENCHMARK(BM_MoversGameStep);

// Health for every entity given an "Armour" component: damage is counted and
// nothing is refused; what the hit test does after a hit runs in full.
class Armour : public NSerialComponent {
  NRTTI_DECLARE(Armour, NSerialComponent)

 public:
  NHashedString GetSerialDataTag() override { return NHashedString("Armour"); }
  void CollateSerialData(NDefFileNode&, NUtilVector<NString>&) override {}
  int hits = 0;
};

class ArmourHealth : public NHealthInterface {
 public:
  ArmourHealth() { SetInstance(this); }
  ~ArmourHealth() override { SetInstance(nullptr); }
  ArmourHealth(const ArmourHealth&) = delete;
  ArmourHealth& operator=(const ArmourHealth&) = delete;
  bool SuppressMotion(NRTTIBase*) override { return false; }
  void ConditionalKillKnockback(NRTTIBase*, NCollisionResult const&) override {}
  NComponent* ResolveHealth(NRTTIBase* object, bool* forwarded) override {
    if (forwarded) *forwarded = false;
    return Resolve<Armour>(object);
  }
  void Damage(NRTTIBase* object, DamageInstance& damage) override {
    Armour* armour = Resolve<Armour>(object);
    if (!armour) return;
    dModifyDamage(damage);
    damage.Applied = true;
    armour->hits += 1;
  }
  bool CanBeDamagedBy(NRTTIBase*, DamageInstance&) override { return true; }
};

void BM_WeaponsGameStep(benchmark::State& state) {
  Game game;
  actor_test::FixtureWorld world;
  world.recordDestroyed = false;
  ArmourHealth health;
  NHealthInterface::dModifyDamage.functions.clear();
  NHealthInterface::dModifyDamage.add(&VorlikDamageModifiers::ModifyDamage);
  // Walls of each tile kind around and through the room.
  actor_test::FixtureTiles tiles;
  for (int i = 0; i < 64; ++i) {
    const float x = float(i % 16) * 16.0f, y = float(i / 16) * 52.0f;
    tiles.Add(NVec3(x, y, 0), NVec3(x + 8, y + 8, 0), i % 2 ? PM_VTT_Solid : PM_VTT_Ladder, 0.5f);
  }

  // 500 enemies on a grid, 20 to a row.
  std::vector<std::unique_ptr<NEntity>> enemies;
  for (int i = 0; i < 500; ++i) {
    const float x = float(i % 20) * 12.8f + 6.0f, y = float(i / 20) * 8.3f + 4.0f;
    enemies.push_back(game.Build(
        {Spatial(x, y),
         Node("Collision", {},
              {Node("Primitive",
                    {{"Name", "Body"}, {"Type", "Box"}, {"Default", "true"}, {"Filter", "2000001"}},
                    {Vec("Extents", 4, 4)})}),
         Node("Damage", {},
              {Node("Rule", {{"Role", "Target"}}, {Node("Logic", {{"Text", "Scale Damage 0.5"}})})})}));
    enemies.back()->AddComponent<Armour>();
  }
  // 50 wielders on the move, each with a sword hanging on it.
  std::vector<std::unique_ptr<NEntity>> wielders, swords;
  for (int i = 0; i < 50; ++i) {
    const float x = float(i % 10) * 25.0f + 10.0f, y = float(i / 10) * 40.0f + 20.0f;
    wielders.push_back(game.Build({Spatial(x, y), Collision(8, 12), Node("Basing", {{"Role", "parent"}}),
                                   Node("Facing", {{"Facing", "right"}}), Node("Combat")}));
    wielders.back()->AddComponent<Armour>();
    wielders.back()->GetComponent<NSpatialComponent>()->Game_Curr.Velocity = NVec3(60, 0, 0);
    swords.push_back(game.Build({Spatial(x + 14, y), Collision(6, 3), Node("Basing", {{"Role", "child"}}),
                                 Node("Attachment"), Node("Handler"), Node("Facing", {{"Facing", "right"}}),
                                 Node("Combat", {{"Role", "weapon"}, {"Damage", "3"}})}));
    NBasingComponent* basing = swords.back()->GetComponent<NBasingComponent>();
    basing->TryBaseOn(wielders.back()->GetHandle());
    basing->HardAttach();
    swords.back()->GetComponent<NHandlerComponent>()->SetHandler(wielders.back()->GetHandle());
  }

  auto gameStep = [] { NTickableManager::GetInstance()->Tick(kStep, 2); };
  for (int i = 0; i < 10; ++i) gameStep();
  int struck = 0;
  for (auto& enemy : enemies) struck += enemy->GetComponent<Armour>()->hits;
  const std::size_t before = trov_test::AllocationCount();
  for (int i = 0; i < 1000; ++i) gameStep();
  const std::size_t allocations = trov_test::AllocationCount() - before;

  for (auto _ : state) gameStep();
  state.counters["allocs_per_1000_steps"] = double(allocations);
  state.counters["enemies_struck"] = double(struck);
  swords.clear();
  wielders.clear();
  NHealthInterface::dModifyDamage.functions.clear();
  ActorComponents::Withdraw();
}
BENCHMARK(BM_WeaponsGameStep)->Unit(benchmark::kMillisecond);

void BM_ModifyDamage(benchmark::State& state) {
  Game game;
  auto ruled = [&game](const char* role, std::initializer_list<const char*> texts) {
    NDefFileNode rule = Node("Rule", {{"Role", role}});
    for (const char* text : texts) rule.AddChild(Node("Logic", {{"Text", text}}));
    return game.Build({Node("Damage", {}, {rule})});
  };
  auto instigator =
      ruled("Instigator", {"Add Damage 1", "Scale Knockback 1.5", "Set Falloff 4", "Power Damage 1"});
  auto causer =
      ruled("Causer", {"Scale Damage 2", "Add Knockback 8", "Scale Falloff 0.5", "Set CanBounce 1"});
  auto target =
      ruled("Target", {"Scale Damage 0.5", "Add Damage -1", "Scale Knockback 0.5", "Set CanBounce 0"});
  DamageInstance damage;
  damage.Instigator = instigator->GetHandle();
  damage.Causer = causer->GetComponent<DamageComponent>()->GetHandle();
  damage.Target = target->GetHandle();
  for (auto _ : state) {
    damage.Damage = 3;
    damage.Knockback = 96;
    damage.Falloff = 5;
    damage.CanBounce = true;
    VorlikDamageModifiers::ModifyDamage(damage);
    benchmark::DoNotOptimize(damage);
  }
  state.counters["damage"] = double(damage.Damage);
  ActorComponents::Withdraw();
}
BENCHMARK(BM_ModifyDamage);

// A room of 5 x 4 solid blocks 32 wide and 24 high on a floor, and
// crawlers on the blocks, each on top of one and crawling round it. The
// crawlers' own sweeps see tiles only.
void CrawlerRoom(Game& game, actor_test::FixtureRoom& room, int crawlers, std::vector<VorlikEntity*>& out) {
  room.AddBlock(0, 200, 256, 208, PM_VTT_Solid);
  for (int b = 0; b < 20; ++b)
    room.AddBlock(16.0f + float(b % 5) * 48, 16.0f + float(b / 5) * 46, 48.0f + float(b % 5) * 48,
                  40.0f + float(b / 5) * 46, PM_VTT_Solid);
  for (int i = 0; i < crawlers; ++i) {
    const int b = i % 20;
    const float x = 18.0f + float(b % 5) * 48 + float(i / 20) * 2.8f, y = 16.0f + float(b / 5) * 46 - 6;
    out.push_back(game.Actor({Spatial(x, y), Collision(4, 4, {{"Sweep", "2"}}), Node("Crawl")}));
  }
}

void BM_CrawlersGameStep(benchmark::State& state) {
  Game game;
  actor_test::FixtureRoom room;
  std::vector<VorlikEntity*> crawlers;
  CrawlerRoom(game, room, 200, crawlers);
  auto gameStep = [] { NTickableManager::GetInstance()->Tick(kStep, 2); };
  for (int i = 0; i < 60; ++i) gameStep();
  const std::size_t before = trov_test::AllocationCount();
  for (int i = 0; i < 600; ++i) gameStep();
  const std::size_t allocations = trov_test::AllocationCount() - before;

  for (auto _ : state) gameStep();
  int crawling = 0;
  for (VorlikEntity* crawler : crawlers)
    crawling += crawler->GetComponent<CrawlComponent>()->bCrawling ? 1 : 0;
  state.counters["allocs_per_600_steps"] = double(allocations);
  state.counters["still_crawling"] = double(crawling);
  ActorComponents::Withdraw();
}
BENCHMARK(BM_CrawlersGameStep)->Unit(benchmark::kMillisecond);

void BM_MixedMoversGameStep(benchmark::State& state) {
  Game game;
  actor_test::FixtureRoom room;
  std::vector<VorlikEntity*> crawlers;
  CrawlerRoom(game, room, 100, crawlers);
  auto player = game.Build({Spatial(128, 100)});
  game.game.Player = player->GetHandle();
  for (int i = 0; i < 100; ++i) {
    game.Actor({Spatial(float(i) * 2.5f, 60), Node("Facing", {{"Facing", "right"}}), Node("Flying")});
    game.Actor({Spatial(float(i) * 2.5f, 140), Node("Facing", {{"Facing", "right"}}),
                Node("SineWave", {{"XSpeed", i % 2 ? "64" : "-64"}})});
  }
  auto gameStep = [&game] {
    game.game.gameTime += kStep;
    NTickableManager::GetInstance()->Tick(kStep, 2);
  };
  for (int i = 0; i < 60; ++i) gameStep();
  for (auto _ : state) gameStep();
  state.counters["movers"] = 300;
  game.game.Player = NHandle();
  ActorComponents::Withdraw();
}
BENCHMARK(BM_MixedMoversGameStep)->Unit(benchmark::kMillisecond);

void BM_RestingTouch(benchmark::State& state) {
  Game game;
  auto owner = game.Build({Spatial(100, 100), Collision(8, 8, {{"Blocker", "true"}}), Node("Touch")});
  auto toucher = game.Build({Spatial(90, 100), Collision(4, 4)});
  TouchComponent* touch = owner->GetComponent<TouchComponent>();
  NCollisionInterface* own = owner->GetComponent<NCollisionComponent>()->GetActivePrimitive();
  NCollisionInterface* other = toucher->GetComponent<NCollisionComponent>()->GetActivePrimitive();
  const NCollisionResult hit;
  // Every step the body presses against the owner again, and the owner
  // tests whether it still overlaps.
  auto step = [&] {
    TouchComponent::OnHitByOther(owner.get(), own, other, hit);
    touch->Tick_CommitUpdate(kStep, 2);
  };
  for (int i = 0; i < 10000; ++i) step();
  const double entries = double(touch->TouchingHandles.count);
  for (auto _ : state) step();
  state.counters["entries"] = entries;
  ActorComponents::Withdraw();
}
BENCHMARK(BM_RestingTouch);

void BM_BulletSpawn(benchmark::State& state) {
  Game game;
  NGameplayServices::Install();
  NDefaultCreationCallbacks::RegisterComponentClass<NDataComponent>();
  NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
  auto emitter = game.Build(
      {Spatial(40, 100),
       Node("Bullet", {},
            {Node("Stream", {{"Rate", "1"}, {"Speed", "90"}, {"Angle", "45"}, {"Bounces", "2"}})})});
  BulletComponent* bullets = emitter->GetComponent<BulletComponent>();
  const BulletStream stream = bullets->Streams[0];
  NEntityFactory::DestroyEntity(bullets->SpawnBullet(stream));  // "Bullet.ndd" cached from here on
  game.game.dynamicEntities.clear();

  std::vector<NEntity*> fired;
  fired.reserve(1000);
  int64_t spawned = 0;
  for (auto _ : state) {
    fired.push_back(bullets->SpawnBullet(stream));
    ++spawned;
    if (fired.size() == 1000) {
      state.PauseTiming();
      for (NEntity* bullet : fired) NEntityFactory::DestroyEntity(bullet);
      fired.clear();
      game.game.dynamicEntities.clear();
      state.ResumeTiming();
    }
  }
  for (NEntity* bullet : fired) NEntityFactory::DestroyEntity(bullet);
  game.game.dynamicEntities.clear();
  state.SetItemsProcessed(spawned);
  NStreamMgr::GetInstance()->RemoveSourceFolder(TROV_BENCH_RUNTIME_DIR "/");
  NDefMgr::DestroyInstance();
  NGameplayServices::Release();
  ActorComponents::Withdraw();
}
BENCHMARK(BM_BulletSpawn)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
