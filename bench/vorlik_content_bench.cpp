// The game's start-up scans of its data folder: every "*.xpk" listed and
// opened as a pack, and every "*.xdd" definition loaded cooked for the ID that
// names its string file. The folder holds 50 campaigns (each with its pack
// and 40 maps in its definition), 50 kernels, 450 further definitions with
// no ID and 500 other definitions the scans pass over.
//
//   build/release/bench/vorlik_content_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/app/NLocSetup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/ui/NLocMgr.h"
#include "game/frame/VorlikGame.h"
#include "tests/support/PackImage.h"

namespace {

class QuietGame : public VorlikGame {
 public:
  // The game's log lines ask this switch first, so none are written while the scans are timed.
  bool DoLogging() override { return false; }
};

NHashedString H(const char* text) { return NHashedString(text); }

// Saves one cooked tree: a node with its ID, left out when id is empty, and a Maps list whose
// entries get a Name and a Cooked file name. For id Camp3, entry 7 gets Map7 and Camp3_Map7.map;
// those map files are only named, not written.
void WriteDefinition(const std::string& path, const char* node, const std::string& id, int maps) {
  NDefFile definition;
  NDefFileNode top;
  top.Name = H(node);
  if (!id.empty()) top.SetKeyValue(H("ID"), id.c_str());
  NDefFileNode list;
  list.Name = H("Maps");
  for (int m = 0; m < maps; ++m) {
    NDefFileNode map;
    map.Name = H("Map");
    map.SetKeyValue(H("Name"), ("Map" + std::to_string(m)).c_str());
    map.SetKeyValue(H("Cooked"), (id + "_Map" + std::to_string(m) + ".map").c_str());
    list.AddChild(std::move(map));
  }
  top.AddChild(std::move(list));
  definition.Root.AddChild(std::move(top));
  definition.SaveCooked(path.c_str());
}

// Returns the new folder's path, which the caller must delete. It holds 1,100 files: 550 .xdd (50
// + 50 + 450), 50 .xpk and 500 .ndd.
std::string MakeDataFolder() {
  char pattern[] = "/tmp/vorlik-content-bench-XXXXXX";
  const std::string root = mkdtemp(pattern);
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    WriteDefinition(root + "/Campaign" + n + ".xdd", "Campaign", "Camp" + n, 40);
    WriteDefinition(root + "/Kernel" + n + ".xdd", "Kernel", "Kern" + n, 20);
    std::vector<trov_test::PackEntryImage> entries;
    for (int e = 0; e < 10; ++e) entries.push_back({"Camp" + n + "_File" + std::to_string(e) + ".ndd", "data"});
    trov_test::WriteFileBytes(root + "/Campaign" + n + ".xpk", trov_test::PackImage(entries));
  }
  for (int i = 0; i < 450; ++i)
    WriteDefinition(root + "/Thing" + std::to_string(i) + ".xdd", "Entity", "", 2);
  for (int i = 0; i < 500; ++i)
    WriteDefinition(root + "/Other" + std::to_string(i) + ".ndd", "Entity", "", 2);
  return root;
}

void BM_StartupScans(benchmark::State& state) {
  const std::string root = MakeDataFolder();
  char previous[4096];
  // The working directory belongs to the whole process, so the old one is saved here and restored
  // before root is deleted.
  if (!getcwd(previous, sizeof previous) || chdir(root.c_str()) != 0) {
    state.SkipWithError("cannot enter the data folder");
    return;
  }
  QuietGame game;
  NCore* kept = NCore::Instance;
  // The game lives on this function's stack, so the former instance must be put back before it
  // goes out of scope.
  NCore::Instance = &game;
  // Looks the manager up on each call, because every pass destroys it and a kept pointer would
  // dangle.
  NLocServices::AddStringFile = [](const char* name) { NLocMgr::GetInstance()->AddStringFile(name); };
  int packs = 0, stringFiles = 0;
  for (auto _ : state) {
    // Without this, sources and string files would pile up from pass to pass. The teardown is
    // therefore part of the measured time.
    NStreamMgr::DestroyInstance();
    NLocMgr::DestroyInstance();
    NStreamMgr::GetInstance()->AddSourceFolder("");
    game.addStreamSources();
    game.AddLocStringFiles();
    // Takes off the folder source added above, which is not a pack.
    packs = NStreamMgr::GetInstance()->GetSourceCount() - 1;
    stringFiles = int(NLocMgr::GetInstance()->TableOfContents.size());
  }
  state.counters["packs"] = packs;
  state.counters["string_files"] = stringFiles;
  NLocServices::AddStringFile = nullptr;
  NStreamMgr::DestroyInstance();
  NLocMgr::DestroyInstance();
  NCore::Instance = kept;
  if (chdir(previous) != 0) state.SkipWithError("cannot leave the data folder");
  std::filesystem::remove_all(root);
}
// Wall time includes waits on the disk, which CPU time would miss.
BENCHMARK(BM_StartupScans)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
