// Costs of saving the world and of re-linking saved handles: a whole-world
// save of 1,000 entities with 8 saved sections each, and reading 1,000 saved
// handles among many listed entities.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NHandlerComponent.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSerialResource.h"

namespace {

// A saved component with a few values of the usual kinds.
#define BENCH_SERIAL(Class, TagText)                                                \
  class Class : public NSerialComponent {                                           \
    NRTTI_DECLARE(Class, NSerialComponent)                                          \
                                                                                    \
   public:                                                                          \
    NHashedString GetSerialDataTag() override {                                     \
      static const NHashedString tag(TagText);                                      \
      return tag;                                                                   \
    }                                                                               \
    void CollateSerialData(NDefFileNode& section, NUtilVector<NString>&) override { \
      static const NHashedString count("Count"), rate("Rate"), where("Where");      \
      DoEZSave(section, count, value);                                              \
      DoEZSave(section, rate, value * 0.5f);                                        \
      DoEZSave(section, where, NVec3(float(value), 1.0f, 2.0f));                    \
    }                                                                               \
    int value = 7;                                                                  \
  };
BENCH_SERIAL(BenchHealthSection, "BenchHealth")
BENCH_SERIAL(BenchTimerSection, "BenchTimer")
BENCH_SERIAL(BenchSpatialSection, "BenchSpatial")
BENCH_SERIAL(BenchPhysicsSection, "BenchPhysics")
BENCH_SERIAL(BenchDataSection, "BenchData")
BENCH_SERIAL(BenchTagSection, "BenchTag")

// Entities listed as the factory lists them, each with a GUID.
class World {
 public:
  explicit World(int count) {
    NSerialResource::DestroyInstance();
    for (int i = 0; i < count; ++i) {
      NEntity* entity = new NEntity();
      entity->AddComponent<NGUIDComponent>()->SetGUID(unsigned(i + 1));
      NEntityFactory::ListEntity(entity, unsigned(i + 1));
      entities.push_back(entity);
    }
  }
  ~World() {
    for (NEntity* entity : entities) {
      NEntityFactory::UnlistEntity(entity);
      delete entity;
    }
    NSerialResource::DestroyInstance();
    NHandleTable* handles = NHandleTable::GetInstance();
    handles->ReservedKeys.clear();
    handles->ReservedGUIDs.clear();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  std::vector<NEntity*> entities;
};

// Goal: at most 20 ms for 1,000 entities with 8 saved sections each, once
// the live set already holds their packages (the steady state of a game that
// saves at every checkpoint).
void BM_ForceSaveAllEntities(benchmark::State& state) {
  World world(int(state.range(0)));
  for (size_t i = 0; i < world.entities.size(); ++i) {
    NEntity* entity = world.entities[i];
    entity->AddComponent<BenchHealthSection>();
    entity->AddComponent<BenchTimerSection>();
    entity->AddComponent<BenchSpatialSection>();
    entity->AddComponent<BenchPhysicsSection>();
    entity->AddComponent<BenchDataSection>();
    entity->AddComponent<BenchTagSection>();
    entity->AddComponent<NHandlerComponent>()->SetHandler(
        world.entities[(i + 1) % world.entities.size()]->GetHandle());
    NDeleteComponent* deletion = entity->AddComponent<NDeleteComponent>();
    deletion->followers.push(world.entities[(i + 7) % world.entities.size()]->GetHandle());
  }
  NEntityFactory::ForceSaveAllEntities();
  for (auto _ : state) NEntityFactory::ForceSaveAllEntities();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForceSaveAllEntities)->Arg(1000)->Unit(benchmark::kMillisecond);

// 1,000 saved handles read back while range(0) entities are listed. Each
// lookup goes through the GUID index, so the time stays flat as the world
// grows instead of growing with it.
void BM_LoadSavedHandles(benchmark::State& state) {
  World world(int(state.range(0)));
  NHandlerComponent reader;
  std::vector<NDefFileNode> sections(1000);
  for (size_t i = 0; i < sections.size(); ++i) {
    NEntity* target = world.entities[(i * 7919) % world.entities.size()];
    reader.DoEZSave(sections[i], NHashedString("MyHandler"), target->GetHandle());
  }
  for (auto _ : state) {
    for (const NDefFileNode& section : sections)
      reader.ApplyDefinitionData(section, NUtilVector<NString>(), true);
    benchmark::DoNotOptimize(reader.handler);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(sections.size()));
}
BENCHMARK(BM_LoadSavedHandles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
