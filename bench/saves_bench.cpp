// Costs of writing and reading a whole saved game: 1,000 entities with 8
// saved sections each. Goal: at most 20 ms for each of SaveToDisk and
// LoadFromDisk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "engine/core/NHashedString.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialResource.h"

namespace {

constexpr int kEntities = 1000;
constexpr int kSections = 8;

const char* const kSectionNames[kSections] = {"Health", "Timer", "Name", "Physics",
                                              "Inventory", "NGodMode", "NTag", "Spatial"};

// A live set of kEntities packages plus one checkpoint copy, as a game in
// progress holds them.
void FillStore(NSerialResource& store) {
  char value[32];
  for (int e = 0; e < kEntities; ++e) {
    NSerialDataPackage package;
    for (int s = 0; s < kSections; ++s) {
      NDefFileNode section;
      section.Name = NHashedString(kSectionNames[s]);
      std::snprintf(value, sizeof(value), "%d", e * kSections + s);
      section.SetKeyValue(NHashedString("Value"), value);
      section.SetKeyValue(NHashedString("Flag"), (e + s) % 2 == 0);
      section.SetKeyValue(NHashedString("Position"), "12.5 40.25 0");
      package.node.AddChild(section);
    }
    if (e % 10 == 0) package.strings.push(NString("followers"));
    store.SetSerialData(0xC0000000u + unsigned(e), package);
  }
  store.CopyLiveDataSet(NHashedString(), NHashedString("checkpoint_death"));
}

// range(0): 0 puts the file on the disk the per-user folder lives on (/tmp),
// 1 in memory (/dev/shm), which leaves out the cost of reaching the disk.
class TempFile {
 public:
  explicit TempFile(int64_t inMemory) {
    char onDisk[] = "/tmp/trov-saves-bench-XXXXXX";
    char inRam[] = "/dev/shm/trov-saves-bench-XXXXXX";
    const char* folder = mkdtemp(inMemory ? inRam : onDisk);
    folder_ = folder ? folder : "/tmp";
    path_ = folder_ + "/packages.nsd";
  }
  ~TempFile() {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string folder_;
  std::string path_;
};

void BM_SaveToDisk(benchmark::State& state) {
  NSerialResource store;
  FillStore(store);
  TempFile file(state.range(0));
  for (auto _ : state) {
    if (!store.SaveToDisk(file.path())) state.SkipWithError("SaveToDisk failed");
  }
  FILE* written = std::fopen(file.path(), "rb");
  if (written) {
    std::fseek(written, 0, SEEK_END);
    state.counters["file_bytes"] = double(std::ftell(written));
    std::fclose(written);
  }
}
BENCHMARK(BM_SaveToDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadFromDisk(benchmark::State& state) {
  TempFile file(state.range(0));
  {
    NSerialResource saved;
    FillStore(saved);
    if (!saved.SaveToDisk(file.path())) state.SkipWithError("SaveToDisk failed");
  }
  NSerialResource store;
  for (auto _ : state) {
    if (!store.LoadFromDisk(file.path())) state.SkipWithError("LoadFromDisk failed");
  }
}
BENCHMARK(BM_LoadFromDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
