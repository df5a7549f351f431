// The level title card's start when it restores a checkpoint: it checks
// both checkpoint sets on disk, reads the player's package of the death set
// and copies the chosen set over the live set. The death set here is about
// 200 KB. Goal: under 30 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/NCore.h"
#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/present2d/NSubPalMgr.h"
#include "game/sequences/SequenceGameInterface.h"
#include "game/sequences/StagingSequences.h"

namespace {

class BenchCore : public NCore {
 public:
  const char* GetLocalAppDataPathName() override { return "TROV Bench"; }
};

class BenchGame : public SequenceGameInterface {
 public:
  NPlayerProfile GetCurrentProfile() override { return NPlayerProfile(NHashedString("slot1")); }
};

// Fills the live set with about bytes of entity data, the player among it.
void FillLiveSet(NSerialResource& store, size_t bytes) {
  char value[32];
  // What one entity of eight sections takes in the file.
  const size_t perEntity = 544;
  const int entities = int(bytes / perEntity);
  for (int e = 0; e < entities; ++e) {
    NSerialDataPackage package;
    for (int s = 0; s < 8; ++s) {
      NDefFileNode section;
      std::snprintf(value, sizeof(value), "Section%d", s);
      section.Name = NHashedString(value);
      std::snprintf(value, sizeof(value), "%d", e * 8 + s);
      section.SetKeyValue(NHashedString("Value"), value);
      section.SetKeyValue(NHashedString("Position"), "12.5 40.25 0");
      package.node.AddChild(section);
    }
    store.SetSerialData(0xC0000000u + unsigned(e), package);
  }
  NSerialDataPackage player;
  NDefFileNode values, lives;
  values.Name = NHashedString("EZNode");
  values.SetKeyValue(NHashedString("Lives"), "2");
  lives.Name = NHashedString("Lives");
  lives.AddChild(values);
  player.node.AddChild(lives);
  store.SetSerialData(0x80000001u, player);
}

void BM_TitleCardRestore(benchmark::State& state) {
  char folder[] = "/tmp/trov-sequences-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("XDG_DATA_HOME", folder, 1);
  BenchCore core;
  NCore::Instance = &core;
  BenchGame game;
  SequenceGameInterface::SetInstance(&game);
  NSubPalMgr palette(nullptr, 0, "bench");
  NSubPalMgr::Instance = &palette;

  NSerialResource* store = NSerialResource::GetInstance();
  const NPlayerProfile profile(NHashedString("slot1"));
  const NSavedGame save = store->GetSavedGame(profile, NHashedString("defaultsave"));
  FillLiveSet(*store, 200 * 1024);
  store->CopyLiveDataSet(NHashedString(), NHashedString("checkpoint_death"));
  store->CopyLiveDataSet(NHashedString(), NHashedString("checkpoint_gameover"));
  store->Save(profile, save);
  const std::string path = store->GetNSDFilename(profile, save, false).text;
  FILE* file = std::fopen(path.c_str(), "rb");
  long size = 0;
  if (file) {
    std::fseek(file, 0, SEEK_END);
    size = std::ftell(file);
    std::fclose(file);
  }
  // The file holds three equal sets: live, death and game over.
  state.counters["set_KB"] = double(size) / 3.0 / 1024.0;

  for (auto _ : state) {
    Staging_LevelTitleCard card(false, -1.0f);
    card.Init();
    benchmark::DoNotOptimize(store->dataSets.size());
  }

  NSerialResource::DestroyInstance();
  NSubPalMgr::Instance = nullptr;
  SequenceGameInterface::SetInstance(nullptr);
  NCore::Instance = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_TitleCardRestore)->Unit(benchmark::kMillisecond);

}  // namespace
