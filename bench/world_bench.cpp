// The tile world's hot lookups and its map reader.
//
//   GetCellType over a 5 x 5-room map: items per second are lookups per
//   second (the goal is 20 M or more); "allocs_per_4096_lookups" counts the
//   heap allocations of 4096 lookups (the goal is 0).
//   A 200-room version 5.0 map parsed from memory and from a file (the goal
//   is under 30 ms a map).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "engine/core/NStreamMgr.h"
#include "game/world/VorlikWorld.h"
#include "tools/mapc/MapCompiler.h"

namespace {

uint32_t Next(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// 5 x 5 rooms of mixed tiles over one palette, the whole map one region, so
// lookups fall inside it, beside it and outside the map.
void BuildFiveByFive(VorlikWorld& world) {
  PerPaletteDatum palette;
  palette.CollisionStride = 16;
  palette.CollisionColumns = 16;
  palette.CollisionTypes.reset(new uint8_t[256]);
  for (int i = 0; i < 256; ++i) palette.CollisionTypes[i] = uint8_t(i % 15);
  AnimatedTile water;
  water.Frames.push(AnimatedTileFrame{4, 0});
  palette.AnimatedTiles.push(water);
  world.Palettes.push(palette);
  uint32_t seed = 12345;
  for (int rx = 0; rx < 5; ++rx)
    for (int ry = 0; ry < 5; ++ry) {
      VorlikRoom& room = world.Rooms[rx][ry];
      for (int l = 0; l < VorlikRoom::Layers; ++l)
        for (int x = 0; x < VorlikRoom::Width; ++x)
          for (int y = 0; y < VorlikRoom::Height; ++y) {
            const uint32_t r = Next(seed);
            VorlikTile& tile = room.Tiles[l][x][y];
            if (r % 3 == 0)
              tile = VorlikTile{-1, -1, TK_Empty, 0, 0};
            else if (r % 17 == 0)
              tile = VorlikTile{0, 0, TK_Animated, 0, 0};
            else
              tile = VorlikTile{int((r >> 8) % 16), int((r >> 16) % 16), TK_Static, 0, 0};
          }
    }
  world.ActiveRegion = RECT{1, 1, 4, 4};
}

void BM_GetCellType(benchmark::State& state) {
  VorlikWorld world;
  BuildFiveByFive(world);
  // Cells anywhere on the map and a room's width around it, relative to
  // rooms of the map.
  std::vector<int32_t> cells;
  uint32_t seed = 99;
  for (int i = 0; i < 4096; ++i) {
    cells.push_back(int32_t(Next(seed) % 5));
    cells.push_back(int32_t(Next(seed) % 5));
    cells.push_back(int32_t(Next(seed) % 96) - 32);
    cells.push_back(int32_t(Next(seed) % 78) - 26);
  }
  // Allocations over a fixed run of lookups, counted outside the timing.
  const std::size_t before = trov_test::AllocationCount();
  int sum = 0;
  for (size_t i = 0; i < cells.size(); i += 4)
    sum += world.GetCellType(cells[i], cells[i + 1], cells[i + 2], cells[i + 3]);
  benchmark::DoNotOptimize(sum);
  const std::size_t allocations = trov_test::AllocationCount() - before;
  size_t at = 0;
  for (auto _ : state) {
    const int type = world.GetCellType(cells[at], cells[at + 1], cells[at + 2], cells[at + 3]);
    benchmark::DoNotOptimize(type);
    at = (at + 4) % cells.size();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["allocs_per_4096_lookups"] = double(allocations);
}
BENCHMARK(BM_GetCellType);

// 200 rooms (20 x 10) with tiles on every layer, instances, edges, regions
// and a remap, as the map compiler writes them.
std::vector<uint8_t> TwoHundredRooms() {
  std::string source =
      "map 5.0\ntile # static 1 0 sub 2\ntile = static 2 0 palette 1 sub 3\ntile ~ animated 0 sub none\n"
      "tile C custom 0\ntile b static 0 1 sub 4\n";
  const char kinds[] = "#=~Cb..";
  uint32_t seed = 7;
  for (int rx = 0; rx < 20; ++rx)
    for (int ry = 0; ry < 10; ++ry) {
      source += "room " + std::to_string(rx) + " " + std::to_string(ry) + "\n";
      source += "instance " + std::to_string(rx * 100 + ry) + " text \"Enemy\" \"Enemies\\\\Bat.ndd\" \"\"\n";
      source += "edge right kind 0 room " + std::to_string(rx + 1) + " " + std::to_string(ry) + "\n";
      for (int l = 0; l < 3; ++l) {
        source += "layer " + std::to_string(l) + "\n";
        for (int y = 0; y < 26; ++y) {
          for (int x = 0; x < 32; ++x) source += kinds[Next(seed) % 7];
          source += "\n";
        }
      }
    }
  for (int i = 0; i < 10; ++i) source += "region 0 " + std::to_string(i) + " 20 1 color 203040\n";
  source += "remap 2 4\nremap 3 5\n";
  std::vector<uint8_t> bytes;
  std::string error;
  if (!mapc::Compile(source, "bench", bytes, error)) std::fprintf(stderr, "%s\n", error.c_str());
  return bytes;
}

void BM_ParseMap200Rooms(benchmark::State& state) {
  const std::vector<uint8_t> bytes = TwoHundredRooms();
  VorlikWorld world;
  for (auto _ : state) {
    const bool ok = world.OpenMapFromMemory(bytes.data(), bytes.size(), "bench");
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ParseMap200Rooms)->Unit(benchmark::kMillisecond);

void BM_OpenMapFile200Rooms(benchmark::State& state) {
  const std::vector<uint8_t> bytes = TwoHundredRooms();
  char folder[] = "/tmp/world-bench-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/Bench.map";
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  NStreamMgr::GetInstance()->AddSourceFolder(folder);
  VorlikWorld world;
  for (auto _ : state) {
    const bool ok = world.OpenMapFile("Bench.map");
    benchmark::DoNotOptimize(ok);
  }
  NStreamMgr::GetInstance()->RemoveSourceFolder(folder);
  std::remove(path.c_str());
  ::rmdir(folder);
}
BENCHMARK(BM_OpenMapFile200Rooms)->Unit(benchmark::kMillisecond);

}  // namespace
