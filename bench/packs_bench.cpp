// Name lookups through the stream manager: a 5,000-entry pack behind a loose
// folder (the game's order: working folder first, then packs). Goal: 100k
// cached lookups at 2 us or less each.
//
// Building packs: adding 10,000 and 20,000 small entries (goal: 20,000 adds
// under 200 ms, and at most 2.5 times the 10,000 case, so adding stays
// linear), and `npk create` of a folder of four 100 MB files (goal: under
// 100 MB resident, counter peak_rss_mb).
//
// Editing: `npk add` of an entry whose name 10,000 and 40,000 empty records
// of the pack already carry (goal: the 40,000 case under a second and at
// most 5 times the 10,000 case; removing the records one by one once took
// 28 s for 40,000).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "bench/ToolPeak.h"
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

// The adds alone are timed; opening and closing the pack are not.
void BM_AddSmallEntries(benchmark::State& state) {
  const int count = int(state.range(0));
  bench_support::ScratchFolder scratch("packs-build-bench");
  const std::string path = scratch.root + "/Build.npk";
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back("Levels\\Area" + std::to_string(i % 50) + "\\Thing" + std::to_string(i) + ".ndd");
  const std::string data(64, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    NPackFile pack;
    if (!pack.OpenForWrite(path.c_str())) {
      state.SkipWithError("cannot open the pack for writing");
      return;
    }
    state.ResumeTiming();
    for (const std::string& name : names) pack.AddEntryFromData(name.c_str(), data.data(), uint32_t(data.size()));
    state.PauseTiming();
    if (pack.GetEntryCount() != count || !pack.Close()) {
      state.SkipWithError("the pack was not built");
      return;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_AddSmallEntries)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Runs the pack tool and samples its peak resident size while it runs.
void BM_NpkCreateFourLargeFiles(benchmark::State& state) {
  bench_support::ScratchFolder scratch("packs-build-bench");
  const std::string folder = scratch.root + "/data";
  mkdir(folder.c_str(), 0777);
  std::vector<char> block(size_t(1) << 20);
  for (int f = 0; f < 4; ++f) {
    const std::string file = folder + "/Big" + std::to_string(f) + ".bin";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
      state.SkipWithError("cannot write the input files");
      return;
    }
    for (int mb = 0; mb < 100; ++mb) {
      for (size_t i = 0; i < block.size(); i += 4096) block[i] = char(f * 100 + mb + i);
      std::fwrite(block.data(), 1, block.size(), out);
    }
    std::fclose(out);
  }
  const std::string pack = scratch.root + "/Big.npk";
  long peakKB = 0;
  for (auto _ : state) {
    std::remove(pack.c_str());
    const char* argv[] = {TROV_BENCH_NPK_TOOL, "create", pack.c_str(), folder.c_str(), nullptr};
    if (!bench_support::RunToolForPeak(argv, "npk", peakKB)) {
      state.SkipWithError("npk create failed");
      return;
    }
  }
  struct stat st{};
  stat(pack.c_str(), &st);
  state.counters["peak_rss_mb"] = double(peakKB) / 1024.0;
  state.counters["pack_mb"] = double(st.st_size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_NpkCreateFourLargeFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Each run edits a fresh copy of the pack; the tool's whole run is timed.
void BM_NpkAddOverRecordsOfOneName(benchmark::State& state) {
  const int count = int(state.range(0));
  bench_support::ScratchFolder scratch("packs-edit-bench");
  const std::string original = scratch.root + "/Original.npk";
  const std::string pack = scratch.root + "/Edited.npk";
  const std::string file = scratch.root + "/e";
  {
    NPackFile built;
    bool ok = built.OpenForWrite(original.c_str());
    for (int i = 0; ok && i < count; ++i) ok = built.AddEntryFromData("e", "", 0);
    FILE* out = std::fopen(file.c_str(), "wb");
    ok = ok && out && std::fputs("new", out) >= 0;
    if (out) std::fclose(out);
    if (!ok || !built.Close()) {
      state.SkipWithError("cannot build the pack");
      return;
    }
  }
  std::error_code ec;
  long peakKB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(original, pack, std::filesystem::copy_options::overwrite_existing, ec);
    state.ResumeTiming();
    const char* argv[] = {TROV_BENCH_NPK_TOOL, "add", pack.c_str(), file.c_str(), "e", nullptr};
    if (ec || !bench_support::RunToolForPeak(argv, "npk", peakKB)) {
      state.SkipWithError("npk add failed");
      return;
    }
  }
  NPackFile edited;
  if (!edited.OpenForRead(pack.c_str()) || edited.GetEntryCount() != 1) state.SkipWithError("records were left");
}
BENCHMARK(BM_NpkAddOverRecordsOfOneName)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
