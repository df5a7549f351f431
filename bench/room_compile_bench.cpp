// Room compile of a 3 x 2 scroll region holding 100 entity instances with the
// factory replaced (no GL, no definitions), and the world entity's records
// through a save and a load: 10,000 destroyed cells collated, read back and
// replayed; 1,000 dynamic entity records added, collated, read back and
// gathered.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/NCore.h"
#include "engine/entity/NSerialResource.h"
#include "game/frame/VorlikGame.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"

namespace {

int gBuilt = 0;
// Returns null, so no entity is created and the time is that of the compile itself.
NEntity* CountBuild(NHashedString, NHandle, unsigned int) {
  ++gBuilt;
  return nullptr;
}

void BM_CompileRegion(benchmark::State& state) {
  NCore* previous = NCore::Instance;
  auto game = std::make_unique<VorlikGame>();
  NCore::Instance = game.get();
  auto world = std::make_unique<WorldEntity>();
  WorldComponent* location = world->AddComponent<WorldComponent>();
  DynEntRecComponent* records = world->AddComponent<DynEntRecComponent>();
  // The game gets a plain pointer while the unique_ptr keeps ownership, which is why it is set to
  // null before the world is destroyed.
  game->StaticWorldEntity = world.get();
  game->CampaignPrefix = "VS_";
  location->CurrentLoc.Campaign = NHashedString("VS");
  location->CurrentLoc.Map = NHashedString("Bench");
  location->CurrentLoc.Room = POINT(1, 0);
  ScrollRegion region;
  region.Rect = RECT{0, 0, 3, 2};
  game->World.ScrollRegions.push(region);
  uint32_t guid = 1;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) {
      VorlikRoom& room = game->World.Rooms[x][y];
      // Room (0, 0) gets 20 instances and the other five get 16, 100 in all, with ids 1 to 100.
      for (int i = 0; i < (x == 0 && y == 0 ? 20 : 16); ++i) room.EntityInstances.push(EntityInstance{guid++});
    }
  auto build = VorlikGame::BuildPendingEntity;
  VorlikGame::BuildPendingEntity = &CountBuild;
  gBuilt = 0;
  for (auto _ : state) {
    // Ten dynamic entities left in the neighbouring room each time.
    for (uint32_t i = 0; i < 10; ++i)
      records->AddDynEntRecordForRoom(location->CurrentLoc.Campaign, location->CurrentLoc.Map, POINT(0, 1),
                                      DynEntRecord{NHashedString("Coin.ndd"), 0xC0000000u + i, false});
    // The records above went to room (0, 1), which lies in the same region as the room compiled
    // here. Adding them is part of the measured time.
    game->CompileRoom(POINT(1, 0), false);
  }
  state.counters["built_per_compile"] = double(gBuilt) / double(state.iterations());
  // The factory pointer is static and would otherwise keep counting for later callers.
  VorlikGame::BuildPendingEntity = build;
  game->StaticWorldEntity = nullptr;
  world.reset();
  game.reset();
  NCore::Instance = previous;
}
BENCHMARK(BM_CompileRegion)->Unit(benchmark::kMillisecond);

class CountingSteps : public WorldCommitSteps {
 public:
  void ApplyDestructionRecord(int, int, int, int) override { ++applied; }
  long applied = 0;
};

void BM_DestructionRecordsSaveLoadReplay(benchmark::State& state) {
  const int count = int(state.range(0));
  WorldComponent saved;
  saved.CurrentLoc.Map = NHashedString("Bench");
  for (int i = 0; i < count; ++i) {
    // A room has 32 * 26 = 832 cells, so each i names a different cell. For i = 1000 that is room
    // 1, cell 168, recorded as room (1, 0), column 8, row 5.
    const int cell = i % (32 * 26);
    const int room = i / (32 * 26);
    saved.RecordDestructionForCurrentMap(room % 8, room / 8, cell % 32, cell / 32);
  }
  CountingSteps steps;
  WorldCommitSteps::SetInstance(&steps);
  for (auto _ : state) {
    NDefFileNode section;
    NUtilVector<NString> strings;
    saved.CollateSerialData(section, strings);
    WorldComponent loaded;
    loaded.ApplyDefinitionData(section, strings, true);
    // The replay works on the current map, so the loaded component needs the same map name the
    // records were made under.
    loaded.CurrentLoc.Map = NHashedString("Bench");
    loaded.ApplyDestructionRecordsForCurrentMap();
  }
  // The steps object is local, so it has to be withdrawn before it goes out of scope.
  WorldCommitSteps::SetInstance(nullptr);
  // Equals count when every record survives the round trip.
  state.counters["applied_per_run"] = double(steps.applied) / double(state.iterations());
}
BENCHMARK(BM_DestructionRecordsSaveLoadReplay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DynamicRecordsSaveLoadGather(benchmark::State& state) {
  const uint32_t count = uint32_t(state.range(0));
  NSerialResource* live = NSerialResource::GetInstance();
  live->ClearMemory();
  NSerialDataPackage package;
  package.node.GetChildForOutput(NHashedString("Spatial")).SetKeyValue(NHashedString("X"), 1);
  // These are the ids the records below use, so each dynamic entity has saved data in the live
  // store.
  for (uint32_t i = 0; i < count; ++i) live->SetSerialData(0xC0000000u + i, package);
  const NHashedString campaign("VS"), map("Bench");
  for (auto _ : state) {
    DynEntRecComponent records;
    for (uint32_t i = 0; i < count; ++i)
      records.AddDynEntRecordForRoom(campaign, map, POINT(int(i % 4), 0),
                                     DynEntRecord{NHashedString("Coin.ndd"), 0xC0000000u + i, false});
    NDefFileNode section;
    NUtilVector<NString> strings;
    records.CollateSerialData(section, strings);
    DynEntRecComponent loaded;
    loaded.ApplyDefinitionData(section, strings, true);
    NUtilMap<POINT, unsigned int> homes;
    NUtilVector<DynEntRecord> out;
    // Records were dealt out by i % 4, so these four rooms cover all of them, 250 each when count
    // is 1000.
    for (int x = 0; x < 4; ++x) loaded.GatherDynamicEntitiesForSpawning(campaign, map, POINT(x, 0), homes, out);
    benchmark::DoNotOptimize(out.size());
  }
  // The store is shared by the whole process, so the entries must not stay behind.
  live->ClearMemory();
}
BENCHMARK(BM_DynamicRecordsSaveLoadGather)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
