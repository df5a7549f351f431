// Costs of the core containers, handles and interning at the sizes the engine
// meets: a map of 10k keys, 5k live objects, 5k interned names, and the
// million names a long fuzzing run interns.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/NHashedString.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/NUtilMap.h"

namespace {

std::vector<int> RandomKeys(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int> keys(n);
  for (int& k : keys) k = int(rng());
  return keys;
}

// Goal: 10k random inserts into one map under 5 ms.
void BM_MapRandomInsert10k(benchmark::State& state) {
  const std::vector<int> keys = RandomKeys(10000, 1);
  for (auto _ : state) {
    NUtilMap<int, int> map;
    for (int k : keys) map.insert(k, k);
    benchmark::DoNotOptimize(map.root);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_MapRandomInsert10k)->Unit(benchmark::kMillisecond);

void BM_MapInsertThenRemove10k(benchmark::State& state) {
  const std::vector<int> keys = RandomKeys(10000, 2);
  std::vector<int> order = keys;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (auto _ : state) {
    NUtilMap<int, int> map;
    for (int k : keys) map.insert(k, k);
    for (int k : order) map.remove(k);
    benchmark::DoNotOptimize(map.root);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()) * 2);
}
BENCHMARK(BM_MapInsertThenRemove10k)->Unit(benchmark::kMillisecond);

void BM_MapFind10k(benchmark::State& state) {
  const std::vector<int> keys = RandomKeys(10000, 4);
  NUtilMap<int, int> map;
  for (int k : keys) map.insert(k, k);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_MapFind10k);

class BenchObject : public NRTTIBase {
  NRTTI_DECLARE(BenchObject, NRTTIBase)
};

// Goal: constructing and destroying 100k objects with 5k alive under 50 ms.
void BM_HandleChurn100kWith5kAlive(benchmark::State& state) {
  constexpr int kAlive = 5000, kChurn = 100000;
  std::vector<std::unique_ptr<BenchObject>> alive(kAlive);
  for (auto& o : alive) o = std::make_unique<BenchObject>();
  for (auto _ : state) {
    for (int i = 0; i < kChurn; ++i) alive[size_t(i % kAlive)] = std::make_unique<BenchObject>();
    benchmark::DoNotOptimize(alive[0]->GetHandle());
  }
  state.SetItemsProcessed(state.iterations() * kChurn);
}
BENCHMARK(BM_HandleChurn100kWith5kAlive)->Unit(benchmark::kMillisecond);

void BM_HandleResolveWith5kAlive(benchmark::State& state) {
  std::vector<std::unique_ptr<BenchObject>> alive(5000);
  for (auto& o : alive) o = std::make_unique<BenchObject>();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<NRTTIBase*>(alive[i]->GetHandle()));
    i = (i + 1) % alive.size();
  }
}
BENCHMARK(BM_HandleResolveWith5kAlive);

// Goal: re-interning a known name with 5k names in the table under 200 ns.
void BM_ReinternKnownNameAt5kNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("Bench_Name_" + std::to_string(i));
  for (const auto& n : names) NHashedString(n.c_str());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NHashedString(names[i].c_str()));
    i = (i + 997) % names.size();
  }
}
BENCHMARK(BM_ReinternKnownNameAt5kNames);

// A table as a long fuzzing run leaves it: a million names, about a
// thousand a bucket. Filled once; later benchmarks share it.
constexpr int kCrowdedNames = 1000000;

const std::vector<std::string>& CrowdedTable() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    made.reserve(kCrowdedNames);
    for (int i = 0; i < kCrowdedNames; ++i) made.push_back("Crowd_" + std::to_string(i));
    for (const auto& n : made) NHashedString(n.c_str());
    return made;
  }();
  return names;
}

// Goal: a known name is found as fast with a million names as with 5k.
void BM_ReinternKnownNameAt1MNames(benchmark::State& state) {
  const std::vector<std::string>& names = CrowdedTable();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NHashedString(names[i].c_str()));
    i = (i + 997) % names.size();
  }
}
BENCHMARK(BM_ReinternKnownNameAt1MNames);

// Goal: a name's text is fetched from its id with a million names as fast
// as with a few.
void BM_TextOfIdAt1MNames(benchmark::State& state) {
  const std::vector<std::string>& names = CrowdedTable();
  std::vector<NHashedString> ids;
  for (size_t i = 0; i < names.size(); i += 97) ids.push_back(NHashedString(names[i].c_str()));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ids[i].getString());
    i = (i + 1) % ids.size();
  }
}
BENCHMARK(BM_TextOfIdAt1MNames);

// Goal: a new name joins a table of a million names without walking a
// bucket's chain.
void BM_InternNewNameAt1MNames(benchmark::State& state) {
  CrowdedTable();
  static unsigned next = 0;
  char name[32];
  for (auto _ : state) {
    std::snprintf(name, sizeof(name), "Fresh_%u", next++);
    benchmark::DoNotOptimize(NHashedString(name));
  }
}
BENCHMARK(BM_InternNewNameAt1MNames);

}  // namespace
