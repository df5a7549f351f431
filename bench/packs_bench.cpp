// Name lookups through the stream manager: a 5,000-entry pack behind a loose
// folder (the game's order: working folder first, then packs). Goal: 100k
// cached lookups at 2 us or less each.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/NPack.h"
#include "engine/core/NStreamMgr.h"

namespace {

constexpr int kEntries = 5000;
constexpr int kLookups = 100000;

struct Fixture {
  std::string root;
  std::string folder;
  std::string pack;
  std::vector<std::string> names;  // as callers ask: mixed case, '\' separators

  Fixture() {
    char pattern[] = "/tmp/packs-bench-XXXXXX";
    root = mkdtemp(pattern);
    folder = root + "/loose";
    mkdir(folder.c_str(), 0777);
    pack = root + "/Bench.npk";
    NPackFile p;
    p.OpenForWrite(pack.c_str());
    const std::string data(64, 'x');
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = "Levels\\Area" + std::to_string(i % 50) + "\\Thing" + std::to_string(i) + ".ndd";
      p.AddEntryFromData(name.c_str(), data.data(), uint32_t(data.size()));
    }
    p.Close();
    // A few loose files override pack entries.
    mkdir((folder + "/Levels").c_str(), 0777);
    for (int a = 0; a < 5; ++a) {
      mkdir((folder + "/Levels/Area" + std::to_string(a)).c_str(), 0777);
      const std::string file = folder + "/Levels/Area" + std::to_string(a) + "/Thing" + std::to_string(a) + ".ndd";
      if (FILE* f = std::fopen(file.c_str(), "wb")) std::fclose(f);
    }
    for (int i = 0; i < kEntries; ++i) {
      std::string name = "levels\\AREA" + std::to_string(i % 50) + "\\thing" + std::to_string(i) + ".NDD";
      names.push_back(name);
    }
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

Fixture& GetFixture() {
  static Fixture f;
  return f;
}

void BM_FindSource_FolderThenPack(benchmark::State& state) {
  Fixture& f = GetFixture();
  NStreamMgr mgr;
  mgr.AddSourceFolder(f.folder.c_str());
  mgr.AddSourcePack(f.pack.c_str());
  int found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) found += mgr.FindSource(f.names[size_t(i % kEntries)].c_str()) >= 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
  // Seconds per lookup (printed with an SI prefix, "u" for microseconds).
  state.counters["per_lookup"] = benchmark::Counter(
      double(kLookups), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindSource_FolderThenPack)->Unit(benchmark::kMillisecond);

void BM_PackFind(benchmark::State& state) {
  Fixture& f = GetFixture();
  NPackFile pack;
  pack.OpenForRead(f.pack.c_str());
  int found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) found += pack.Find(f.names[size_t(i % kEntries)].c_str()) >= 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_PackFind)->Unit(benchmark::kMillisecond);

void BM_OpenPack(benchmark::State& state) {
  Fixture& f = GetFixture();
  for (auto _ : state) {
    NPackFile pack;
    benchmark::DoNotOptimize(pack.OpenForRead(f.pack.c_str()));
    pack.Close();
  }
}
BENCHMARK(BM_OpenPack)->Unit(benchmark::kMicrosecond);

}  // namespace
