// The room's tile collision under load.
//
//   WarmGather4x5: the lines of a 4 x 5-cell region handed to a box mover
//   from a warm cache (goal under 2 us).
//   ColdGatherRoom: the 832 cells of a whole room built from the tiles into
//   an empty cache (goal under 0.5 ms).
//   BodiesSweeping: 200 box bodies doing 4 sweeps each per step over a
//   tiled region of 3 rooms; "core_share_at_60" is the share of one core
//   that 60 such steps a second take (goal under 0.05). With bodies_listed
//   0 the bodies' boxes are left out of the collision space, so its grid
//   has nothing to place again after they move: the tiles' own part.
//   BlastEveryStep: 120 steps, each breaking a block of tiles and making
//   the collision again (as the world entity does after a blast) while 50
//   bodies move; "max_step_ms" is the slowest step (goal under 2 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "game/world/CollisionDynamic.h"
#include "tests/game/world/TileCollisionSupport.h"

namespace {

uint32_t Next(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Platforms of every kind over three rooms side by side: floors, ledges,
// pools, ladders and kill strips at every few rows, broken at random.
void TileThreeRooms(tile_test::TileRooms& rooms) {
  uint32_t seed = 2024;
  const char kinds[] = "#=~H#I#VK#";
  for (int room = 0; room < 3; ++room) {
    std::vector<std::string> rows(26, std::string(32, '.'));
    for (int y = 3; y < 26; y += 4) {
      const char kind = kinds[Next(seed) % (sizeof(kinds) - 1)];
      for (int x = 0; x < 32; ++x)
        if (Next(seed) % 5 != 0) rows[size_t(y)][size_t(x)] = kind;
    }
    rows[25] = std::string(32, '#');
    rooms.Draw(0, 0, rows, room, 0);
  }
}

// The collision serves the middle room; the bodies stand in all three.
const POINT kMiddle{1, 0};

// Keeps its position in one place, like the spatial component.
class BodyController : public NCollisionInterfaceController {
 public:
  NVec3 GetPosition() override { return Position; }
  NQuat GetRotation() override { return NQuat(); }
  NVec3 GetScale() override { return NVec3(1, 1, 1); }
  NRTTIBase* GetCollisionOwner() override { return nullptr; }
  void OverrideCollisionResult(NCollisionResult&) override {}
  void OverrideSlideAlphas(float&, float&, bool) override {}
  const NVec3* GetPositionAddress() override { return &Position; }
  NVec3 Position;
};

struct Bodies {
  // listed: the bodies' boxes stay in the collision space, as every
  // primitive does, and its grid places them again after each move; else
  // only the tiles are listed, which times the tile collision's own part.
  explicit Bodies(int n, bool listed = true) : controllers(size_t(n)) {
    uint32_t seed = 77;
    for (int i = 0; i < n; ++i) {
      controllers[size_t(i)].Position =
          NVec3(float(Next(seed) % 760) - 252.0f, float(Next(seed) % 200) + 4.0f, 0.0f);
      boxes.push_back(std::make_unique<NCollisionBox>(NVec3(4, 6, 1)));
      boxes.back()->SetController(&controllers[size_t(i)]);
      // Bodies collide with the tiles only, as the physics' sweeps see them.
      boxes.back()->SetCollisionFilterType(1);
      if (!listed) NCollisionSpace::GetInstance()->RemoveCollision(boxes.back().get());
    }
  }

  // Every body's four moves of one step: a fall, a walk either way and a
  // jump; the first one is kept, so the bodies travel.
  void Step(NUtilVector<NCollisionResult>& results, unsigned sweeps) {
    static const NVec3 kMoves[4] = {NVec3(0, 3, 0), NVec3(2, 0, 0), NVec3(-2, 0, 0), NVec3(1, -4, 0)};
    NCollisionSpace* space = NCollisionSpace::GetInstance();
    for (size_t i = 0; i < boxes.size(); ++i) {
      NVec3& p = controllers[i].Position;
      for (unsigned m = 0; m < sweeps; ++m) {
        results.clear();
        space->Sweep(results, boxes[i].get(), p, p + kMoves[m], 0, 2);
        if (m == 0) p = results[results.count - 1].Position;
      }
      // Fallen out of the region: back to the top.
      if (p.y > 200.0f) p.y = 4.0f;
    }
  }

  std::vector<BodyController> controllers;
  std::vector<std::unique_ptr<NCollisionBox>> boxes;
};

void WarmGather4x5(benchmark::State& state) {
  tile_test::TileRooms rooms;
  TileThreeRooms(rooms);
  auto tiles = rooms.Collision(kMiddle);
  NCollisionBox mover(NVec3(4, 6, 1));
  NUtilVector<NExpandedCollision> out;
  out.noShrink = true;
  // 4 x 5 cells: 32 x 40 units inside the room.
  const NAABB region(NVec3(96.5f, 64.5f, 0), NVec3(127.5f, 103.5f, 0));
  tiles->GatherExpandedGeometry(out, &mover, &mover, region);
  for (auto _ : state) {
    out.clear();
    tiles->GatherExpandedGeometry(out, &mover, &mover, region);
    benchmark::DoNotOptimize(out.data);
  }
  state.counters["lines"] = double(out.count);
}
BENCHMARK(WarmGather4x5);

void ColdGatherRoom(benchmark::State& state) {
  tile_test::TileRooms rooms;
  TileThreeRooms(rooms);
  auto tiles = rooms.Collision(kMiddle);
  NCollisionBox mover(NVec3(4, 6, 1));
  NUtilVector<NExpandedCollision> out;
  out.noShrink = true;
  // Cells 1..30 by 1..24 and the margin: the room's 32 x 26 cells.
  const NAABB region(NVec3(8.5f, 8.5f, 0), NVec3(247.5f, 199.5f, 0));
  for (auto _ : state) {
    state.PauseTiming();
    tiles->Renew(kMiddle);
    out.clear();
    state.ResumeTiming();
    tiles->GatherExpandedGeometry(out, &mover, &mover, region);
    benchmark::DoNotOptimize(out.data);
  }
  state.counters["cells"] = double(tiles->GeomCache.size());
}
BENCHMARK(ColdGatherRoom)->Unit(benchmark::kMicrosecond);

void BodiesSweeping(benchmark::State& state) {
  tile_test::TileRooms rooms;
  TileThreeRooms(rooms);
  auto tiles = rooms.Collision(kMiddle);
  Bodies bodies(200, state.range(0) != 0);
  NUtilVector<NCollisionResult> results;
  bodies.Step(results, 4);
  for (auto _ : state) bodies.Step(results, 4);
  state.counters["core_share_at_60"] = benchmark::Counter(
      double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BodiesSweeping)->ArgName("bodies_listed")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BlastEveryStep(benchmark::State& state) {
  double worst = 0.0, total = 0.0;
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tile_test::TileRooms rooms;
    TileThreeRooms(rooms);
    auto tiles = rooms.Collision(kMiddle);
    Bodies bodies(50);
    NUtilVector<NCollisionResult> results;
    uint32_t seed = 99;
    state.ResumeTiming();
    for (int step = 0; step < 120; ++step) {
      const auto start = std::chrono::steady_clock::now();
      // A blast breaks a 3 x 3 block; the background rebuild replaces the
      // collision, whose cache starts empty.
      const int bx = int(Next(seed) % 30), by = int(Next(seed) % 24);
      rooms.Draw(bx, by, {"...", "...", "..."});
      tiles = rooms.Collision(kMiddle);
      bodies.Step(results, 4);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (ms > worst) worst = ms;
      total += ms;
      ++steps;
    }
    state.PauseTiming();
    tiles.reset();
    state.ResumeTiming();
  }
  state.counters["max_step_ms"] = worst;
  state.counters["mean_step_ms"] = steps ? total / steps : 0.0;
}
BENCHMARK(BlastEveryStep)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
