// Drawing the world on the CPU.
//
//   The static meshes of a 3 x 2-room region with all three layers full: the
//   vertices of the three layers built per iteration (the goal is under
//   5 ms), and the same built into GL buffers on the software GL under Xvfb
//   (the goal is under 16 ms).
//   2,000 animated tiles written into their loads of 128 quads for one frame
//   (the goal is under 0.2 ms); "allocs_per_frame" counts the heap
//   allocations of one frame (the goal is 0).

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "bench/BenchRenderer.h"
#include "engine/renderer/NRenderer.h"
#include "game/world/DynWorldMesh.h"
#include "game/world/VorlikWorld.h"
#include "game/world/WorldMesh.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Every cell of every layer a static tile (or, when animated, an animated
// one) of one palette, sub-palettes cycling through a small table.
void FillRegion(VorlikWorld& world, bool animated) {
  PerPaletteDatum palette;
  palette.AtlasScaleU = 1.0f / 256.0f;
  palette.AtlasScaleV = 1.0f / 256.0f;
  AnimatedTile water;
  for (int i = 0; i < 4; ++i) water.Frames.push(AnimatedTileFrame{i, 3});
  water.Duration = 0.5f;
  water.RandomPhase = true;
  palette.AnimatedTiles.push(water);
  world.Palettes.push(palette);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) {
      VorlikRoom& room = world.Rooms[x][y];
      for (int l = 0; l < 3; ++l)
        for (int c = 0; c < VorlikRoom::Width; ++c)
          for (int r = 0; r < VorlikRoom::Height; ++r)
            room.Tiles[l][c][r] = VorlikTile{animated ? 0 : c % 16, animated ? 0 : r % 16,
                                             animated ? TK_Animated : TK_Static, 0, (c + r) % 8};
    }
  world.ActiveRegion = RECT{0, 0, 3, 2};
}

void BM_StaticMeshes_3x2Rooms_3Layers(benchmark::State& state) {
  VorlikWorld world;
  FillRegion(world, false);
  WorldMesh::SubPalAtlasCoords_Indexed.clear();
  for (int i = 0; i < 8; ++i) WorldMesh::SubPalAtlasCoords_Indexed.push(NVec2(float(i) / 8.0f, 0.0f));
  WorldMeshVertices vertices;
  size_t quads = 0;
  for (auto _ : state) {
    for (int layer = 0; layer < 3; ++layer) {
      WorldMesh::BuildVertices(world, world.ActiveRegion, layer, POINT(1, 0), vertices);
      quads += vertices.QuadCount();
      benchmark::DoNotOptimize(vertices.Positions.data());
    }
  }
  state.SetItemsProcessed(int64_t(quads));
}
BENCHMARK(BM_StaticMeshes_3x2Rooms_3Layers)->Unit(benchmark::kMillisecond);

void BM_StaticMeshesWithUpload_3x2Rooms_3Layers(benchmark::State& state) {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::string why;
  if (!bench::StartRenderer("world_mesh_bench", 64, 64, window, context, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  {
    VorlikWorld world;
    FillRegion(world, false);
    WorldMesh meshes[3];
    for (auto _ : state) {
      for (int layer = 0; layer < 3; ++layer)
        meshes[layer].ConstructWorldMesh(world, world.ActiveRegion, layer);
      glFinish();
    }
    state.counters["quads"] = double(meshes[0].GetQuadCount() * 3);
    if (!meshes[0].vertexBuffer) state.SkipWithError("the renderer made no buffers");
  }
  NRenderer::DestroyInstance();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(BM_StaticMeshesWithUpload_3x2Rooms_3Layers)->Unit(benchmark::kMillisecond);

void BM_AnimatedTiles_2000_OneFrame(benchmark::State& state) {
  VorlikWorld world;
  FillRegion(world, true);
  DynWorldMesh mesh;
  mesh.ConstructWorldMesh(world, RECT{0, 0, 3, 1}, 1);
  // 2,496 cells on one layer of three rooms; keep the first 2,000.
  mesh.TileInstances.setSize(2000);
  float time = 0.0f;
  size_t allocations = 0, frames = 0;
  for (auto _ : state) {
    trov_test::ThreadAllocationScope scope;
    mesh.RenderAt(nullptr, time);
    allocations += scope.Count();
    ++frames;
    time += 1.0f / 60.0f;
  }
  state.SetItemsProcessed(int64_t(frames) * 2000);
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
}
BENCHMARK(BM_AnimatedTiles_2000_OneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
