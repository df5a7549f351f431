// Tile destruction: a strong radius-40 blast over a room of Soft cells, and
// the world's step with 200 crumbling cells all due at once. The world
// entity carries only its location, so the step's layer rebuild (measured
// with the mesh builders) costs nothing here, and no loot or sparkle
// definition is found, so each broken block costs only its lookup.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/NCore.h"
#include "game/frame/VorlikGame.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"

namespace {

// A game whose content lookups find nothing, without asking the disk.
class BenchGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
  NString ResolveSource(NString const&) override { return NString(); }
};

struct Stage {
  Stage() : previous(NCore::Instance) {
    NCore::Instance = &game;
    location = world.AddComponent<WorldComponent>();
    game.StaticWorldEntity = &world;
    location->CurrentLoc.Map = NHashedString("Bench");
    location->CurrentLoc.Room = POINT(1, 1);
    PerPaletteDatum palette;
    palette.CollisionStride = 16;
    palette.CollisionColumns = 16;
    palette.CollisionTypes.reset(new uint8_t[256]());
    palette.CollisionTypes[1 * 16] = VTT_Soft;
    for (int c = 2; c < 16; ++c) palette.CollisionTypes[c * 16] = VTT_Crumbling;
    game.World.Palettes.push(palette);
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y)
        for (auto& column : game.World.Rooms[x][y].Tiles[1])
          for (VorlikTile& tile : column) tile = VorlikTile{1, 0, TK_Static, 0, 0};
    game.World.ActiveRegion = RECT{1, 1, 2, 2};
  }
  ~Stage() {
    game.StaticWorldEntity = nullptr;
    NCore::Instance = previous;
  }
  NCore* previous;
  BenchGame game;
  WorldEntity world;
  WorldComponent* location = nullptr;
};

void BM_DestroyRadius40(benchmark::State& state) {
  Stage stage;
  VorlikWorld& world = stage.game.World;
  size_t queued = 0;
  for (auto _ : state) {
    world.DestroyedTiles.clear();
    world.Destroy(NVec2(128.0f, 104.0f), 40.0f, true);
    queued = world.DestroyedTiles.size();
  }
  state.counters["cells_queued"] = double(queued);
}
BENCHMARK(BM_DestroyRadius40)->Unit(benchmark::kMicrosecond);

void BM_UpdateWith200CrumblingCells(benchmark::State& state) {
  Stage stage;
  VorlikWorld& world = stage.game.World;
  for (int i = 0; i < 200; ++i) {
    const int x = i % 20, y = i / 20;
    world.Rooms[1][1].Tiles[1][x][y] = VorlikTile{2, 0, TK_Static, 0, 0};
    world.CrumblingTiles.push(CrumblingTile{1, 1, x, y, 0.0f, 3});
  }
  for (auto _ : state) {
    // Every cell due this step, none removed: the step's whole walk.
    stage.game.gameTime += 1.0f;
    for (CrumblingTile& tile : world.CrumblingTiles) tile.StepsLeft = 3;
    world.Update(1.0f / 60.0f);
  }
  state.counters["crumbling"] = double(world.CrumblingTiles.size());
}
BENCHMARK(BM_UpdateWith200CrumblingCells)->Unit(benchmark::kMicrosecond);

}  // namespace
