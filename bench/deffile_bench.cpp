// Definition files: loading a large cooked file, and serving cached
// definitions by path.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/NPack.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"

namespace {

// About 2 MB in 20,000 nodes: 200 entity-like definitions of 99 components,
// names and keys from a small vocabulary as real definitions have.
std::vector<uint8_t> BuildLargeFile() {
  static const char* kNames[] = {"Health", "Physics", "Render", "Timer", "Event", "Step", "Sound", "Anim"};
  static const char* kKeys[] = {"Value", "Target", "Speed", "Sprite", "Delay", "Sound", "Offset", "Mode"};
  NDefFile def;
  def.Root.Name = NHashedString("Definitions");
  int serial = 0;
  for (int e = 0; e < 200; ++e) {
    NDefFileNode entity;
    entity.Name = NHashedString("Entity");
    entity.SetKeyValue(NHashedString("ID"), ("Entity_" + std::to_string(e)).c_str());
    for (int c = 0; c < 99; ++c) {
      NDefFileNode component;
      component.Name = NHashedString(kNames[(e + c) % 8]);
      for (int k = 0; k < 2; ++k) {
        ++serial;
        const std::string value = "value " + std::to_string(serial) + " of some definition text";
        component.SetKeyValue(NHashedString(kKeys[(c + k) % 8]), value.c_str());
      }
      entity.AddChild(std::move(component));
    }
    def.Root.AddChild(std::move(entity));
  }
  NByteWriter writer;
  def.SaveCookedToMemory(writer);
  return writer.bytes();
}

const std::vector<uint8_t>& LargeFile() {
  static const std::vector<uint8_t> bytes = BuildLargeFile();
  return bytes;
}

std::string BenchFolder() {
  static const std::string folder = [] {
    std::string f = "/tmp/deffile_bench_" + std::to_string(::getpid()) + "/";
    ::mkdir(f.c_str(), 0700);
    FILE* file = std::fopen((f + "Large.ndd").c_str(), "wb");
    std::fwrite(LargeFile().data(), 1, LargeFile().size(), file);
    std::fclose(file);
    // Shipped data comes from packs: the same file once more, in a pack,
    // searched before the loose folder.
    NPackFile pack;
    pack.OpenForWrite((f + "Bench.npk").c_str());
    pack.AddEntryFromData("Packed.ndd", LargeFile().data(), uint32_t(LargeFile().size()));
    pack.Close();
    NStreamMgr::GetInstance()->AddSourcePack((f + "Bench.npk").c_str());
    NStreamMgr::GetInstance()->AddSourceFolder(f.c_str());
    static char file_path[256], pack_path[256], folder_path[256];
    std::snprintf(file_path, sizeof file_path, "%sLarge.ndd", f.c_str());
    std::snprintf(pack_path, sizeof pack_path, "%sBench.npk", f.c_str());
    std::snprintf(folder_path, sizeof folder_path, "%s", f.c_str());
    std::atexit([] {
      NStreamMgr::GetInstance()->CloseAllSources();
      std::remove(file_path);
      std::remove(pack_path);
      ::rmdir(folder_path);
    });
    return f;
  }();
  return folder;
}

void BM_LoadLargeCookedFromMemory(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = LargeFile();
  for (auto _ : state) {
    NDefFile def;
    bool ok = def.LoadCookedFromMemory(bytes.data(), bytes.size(), "Large.ndd");
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadLargeCookedFromMemory)->Unit(benchmark::kMillisecond);

void BM_LoadLargeCookedThroughStreams(benchmark::State& state) {
  BenchFolder();
  for (auto _ : state) {
    NDefFile def;
    bool ok = def.LoadCooked("Large.ndd");
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LargeFile().size()));
}
BENCHMARK(BM_LoadLargeCookedThroughStreams)->Unit(benchmark::kMillisecond);

// Each request still asks the stream sources whether the file exists; arg 0
// serves it from a pack, arg 1 from a loose folder (one open per request).
void BM_CachedGetDefMapRef(benchmark::State& state) {
  BenchFolder();
  NDefMgr mgr;
  const NHashedString path(state.range(0) == 0 ? "Packed.ndd" : "Large.ndd");
  mgr.GetDefMapRef(path);  // first request loads
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) benchmark::DoNotOptimize(&mgr.GetDefMapRef(path));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
  state.SetLabel(state.range(0) == 0 ? "pack source" : "folder source");
}
BENCHMARK(BM_CachedGetDefMapRef)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
