// Costs of the entity framework's per-frame paths: the tick manager's walks
// over many tickables and component lookups on a busy entity.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/entity/NComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NTickable.h"

namespace {

class EmptyEngineTickable : public NTickableEngine {
 public:
  void Tick_CalcUpdate(float, unsigned char) override {}
  void Tick_CommitUpdate(float, unsigned char) override {}
};

class EmptyGameTickable : public NTickableGameFixed {
 public:
  void Tick_CalcUpdate(float, unsigned char) override {}
  void Tick_CommitUpdate(float, unsigned char) override {}
};

// One frame as the application frame runs it: engine upkeep, two game steps,
// the render update.
void RunFrame(NTickableManager* manager) {
  manager->Tick(0.016f, 1);
  manager->Tick(0.008f, 2);
  manager->Tick(0.008f, 2);
  manager->Tick(0.016f, 4);
}

// Goal: at most 100 microseconds per frame for 2,000 tickables.
// range(0): how many of the 2,000 are game-fixed (the rest tick in the engine phase);
// range(1): 1 when every tenth object has a non-zero priority; 2 when, besides,
// one object changes its priority every frame (forcing a full sort).
void BM_TickFrame(benchmark::State& state) {
  NTickableManager::DestroyInstance();
  const int gameFixed = int(state.range(0));
  std::vector<std::unique_ptr<NTickableBase>> objects;
  for (int i = 0; i < 2000; ++i) {
    if (i < gameFixed)
      objects.push_back(std::make_unique<EmptyGameTickable>());
    else
      objects.push_back(std::make_unique<EmptyEngineTickable>());
    if (state.range(1) && i % 10 == 0) objects.back()->SetPriority(i % 30 - 15);
  }
  NTickableManager* manager = NTickableManager::GetInstance();
  RunFrame(manager);
  int frame = 0;
  for (auto _ : state) {
    if (state.range(1) == 2) objects[1000]->SetPriority(++frame % 2 ? -20 : 20);
    RunFrame(manager);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
  objects.clear();
  NTickableManager::DestroyInstance();
}
BENCHMARK(BM_TickFrame)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({2000, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

#define BENCH_COMPONENT(Name)       \
  class Name : public NComponent {  \
    NRTTI_DECLARE(Name, NComponent) \
  };
BENCH_COMPONENT(BenchHealthComponent)
BENCH_COMPONENT(BenchSpatialComponent)
BENCH_COMPONENT(BenchPhysicsComponent)
BENCH_COMPONENT(BenchCollisionComponent)
BENCH_COMPONENT(BenchRenderableComponent)
BENCH_COMPONENT(BenchAnimComponent)
BENCH_COMPONENT(BenchFacingComponent)
BENCH_COMPONENT(BenchDataComponent)
BENCH_COMPONENT(BenchScriptComponent)
BENCH_COMPONENT(BenchTimerComponent)
BENCH_COMPONENT(BenchDeleteComponent)
BENCH_COMPONENT(BenchGUIDComponent)
BENCH_COMPONENT(BenchAbsentComponent)

class BenchDerivedComponent : public BenchHealthComponent {
  NRTTI_DECLARE(BenchDerivedComponent, BenchHealthComponent)
};

void FillEntity(NEntity& entity) {
  entity.AddComponent<BenchDerivedComponent>();
  entity.AddComponent<BenchSpatialComponent>();
  entity.AddComponent<BenchPhysicsComponent>();
  entity.AddComponent<BenchCollisionComponent>();
  entity.AddComponent<BenchRenderableComponent>();
  entity.AddComponent<BenchAnimComponent>();
  entity.AddComponent<BenchFacingComponent>();
  entity.AddComponent<BenchDataComponent>();
  entity.AddComponent<BenchScriptComponent>();
  entity.AddComponent<BenchTimerComponent>();
  entity.AddComponent<BenchDeleteComponent>();
  entity.AddComponent<BenchGUIDComponent>();
}

// Goal: at most 50 ns per lookup on a 12-component entity.
void BM_GetComponent(benchmark::State& state) {
  NEntity entity;
  FillEntity(entity);
  for (auto _ : state) {
    benchmark::DoNotOptimize(entity.GetComponent<BenchTimerComponent>());
    benchmark::DoNotOptimize(entity.GetComponent<BenchSpatialComponent>());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_GetComponent);

// A base-class lookup after its alias entry is in place.
void BM_GetComponentThroughAlias(benchmark::State& state) {
  NEntity entity;
  FillEntity(entity);
  entity.GetComponent<BenchHealthComponent>();
  for (auto _ : state) benchmark::DoNotOptimize(entity.GetComponent<BenchHealthComponent>());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponentThroughAlias);

// A class the entity lacks: every lookup walks all twelve.
void BM_GetComponentMissing(benchmark::State& state) {
  NEntity entity;
  FillEntity(entity);
  for (auto _ : state) benchmark::DoNotOptimize(entity.GetComponent<BenchAbsentComponent>());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponentMissing);

}  // namespace
