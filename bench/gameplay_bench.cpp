// Costs of the gameplay components' per-step work: the game and render ticks
// of many healths that are hit, flash, blink and recover.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "tests/support/AllocationCounter.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

NDefFileNode Node(const char* name, std::initializer_list<std::pair<const char*, const char*>> keys) {
  NDefFileNode node;
  node.Name = H(name);
  for (const auto& key : keys) node.SetKeyValue(H(key.first), key.second);
  return node;
}

// The engine's chains and folders, as the program starts them.
void StartFolders() {
  static const bool done = [] {
    NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
    NPhysicsServices::Install();
    NLogicServices::Install();
    NDefaultCreationCallbacks::RegisterComponentClass<NRenderableComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NSpriteComponent>();
    NGameplayServices::Install();
    for (const char* name : {"Blue", "Red", "Orange", "Dying Boss 1", "Dying Boss 2", "Dying Boss 3", "Own"})
      NSpriteComponent::SubPalMap.insert(NSubpalette(), H(name));
    return true;
  }();
  (void)done;
}

// The game object: the clock the flash and the blink read.
class BenchGame : public NBaseGame {
 public:
  BenchGame() { NCore::Instance = this; }
  ~BenchGame() override { NCore::Instance = nullptr; }
};

// 2,000 enemies with health, sprites and renderables. Each pass is one second
// of game time at 60 steps: every enemy is hit at its start, so it flashes
// for half a second, blinks while invulnerable and recovers.
void BM_HealthTickPasses(benchmark::State& state) {
  StartFolders();
  BenchGame game;
  constexpr int kEnemies = 2000;
  constexpr int kSteps = 60;
  constexpr float kStep = 1.0f / 60.0f;
  std::vector<NEntity*> enemies;
  NDefFileNode root;
  root.AddChild(Node("Renderable", {}));
  root.AddChild(Node("Sprite", {{"Subpalette", "Own"}}));
  root.AddChild(Node("Allegiance", {{"Name", "Enemy"}}));
  root.AddChild(Node("Health", {{"Max", "1000000"}, {"Default", "1000000"}, {"StunTime", "0.5"}, {"InvTime", "0.9"}}));
  for (int i = 0; i < kEnemies; ++i) {
    NEntity* enemy = new NEntity;
    NDefinitionApplicator::ApplyDefinitionRoot(enemy, root);
    enemies.push_back(enemy);
  }
  NEntity* player = new NEntity;
  NDefFileNode side;
  side.AddChild(Node("Allegiance", {{"Name", "Player"}}));
  NDefinitionApplicator::ApplyDefinitionRoot(player, side);
  NTickableManager* ticks = NTickableManager::GetInstance();

  auto pass = [&] {
    for (NEntity* enemy : enemies) {
      DamageInstance hit;
      hit.Causer = player->GetHandle();
      hit.Damage = 1;
      hit.Knockback = 64.0f;
      hit.Falloff = 4.0f;
      hit.Direction = NVec3(1.0f, 0.0f, 0.0f);
      enemy->GetComponent<NHealthComponent>()->Damage(hit);
    }
    for (int step = 0; step < kSteps; ++step) {
      game.gameTime += kStep;
      ticks->Tick(kStep, 2);
      game.renderTime = game.gameTime;
      ticks->Tick(kStep, 4);
    }
  };
  pass();  // the first pass settles every list's storage

  for (auto _ : state) pass();

  const std::size_t before = trov_test::AllocationCount();
  pass();
  state.counters["allocs_per_pass"] = double(trov_test::AllocationCount() - before);
  // Seconds per tick pass (one game or one render tick over all 2,000).
  state.counters["per_tick_pass"] =
      benchmark::Counter(double(state.iterations()) * 2 * kSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (NEntity* enemy : enemies) delete enemy;
  delete player;
}
BENCHMARK(BM_HealthTickPasses)->Unit(benchmark::kMillisecond);

}  // namespace
