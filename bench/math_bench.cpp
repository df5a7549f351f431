// Throughput of the math library's hot paths.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/math/NMat4.h"
#include "engine/core/math/NMersenne.h"
#include "engine/core/math/NQuat.h"

// Goal: at least 200M draws per second.
static void BM_MersenneExtract(benchmark::State& state) {
  NMersenne mt(5489);
  uint32_t sink = 0;
  for (auto _ : state) {
    // Folding every draw into sink keeps the compiler from discarding the draws, and batches of
    // 1024 make the benchmark loop's own cost small beside them.
    for (int i = 0; i < 1024; ++i) sink ^= mt.Extract();
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MersenneExtract);

static void BM_MersenneRestore(benchmark::State& state) {
  for (auto _ : state) {
    // The generator is built inside the loop, so construction is timed together with one draw,
    // including any work left until that draw.
    NMersenne mt(5489, static_cast<int>(state.range(0)), 17);
    benchmark::DoNotOptimize(mt.Extract());
  }
}
BENCHMARK(BM_MersenneRestore)->Arg(0)->Arg(10)->Arg(1000);

static void BM_MatrixProduct(benchmark::State& state) {
  NMat4 a = CreateRotationMatrix(NVec3(1, 2, 3), 0.5f) * CreateTranslationMatrix(NVec3(1, 2, 3));
  const NMat4 b = CreateProjMatrix(1.0f, 1.6f, 0.1f, 100.0f, 1.0f);
  for (auto _ : state) {
    // Each product is the next one's input, so the multiplications form a chain and cannot be
    // moved out of the loop or overlapped.
    benchmark::DoNotOptimize(a = a * b);
    a.m[0] = 1.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixProduct);

static void BM_QuatToMatrix(benchmark::State& state) {
  NQuat q(NVec3(1, 2, 3), 0.7f);
  for (auto _ : state) {
    NMat4 m = q.toMatrix(true);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuatToMatrix);
