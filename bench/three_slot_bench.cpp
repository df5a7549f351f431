// The save-slot screen with three saves of about 200 KB each on disk:
// Init (the frames and marker built from the data build's definitions, each
// slot's save checked for both checkpoint sets and its summary snooped from
// the file) and one Update frame past the fade-in (three summaries and the
// prompts drawn on the in-game font). The renderer under the font draws
// nothing. Goals: Init under 30 ms, Update under 0.2 ms.
//
//   build/release/bench/three_slot_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NLocMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "tests/support/GLRecorder.h"

namespace {

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
};

// The game object with a recording in-game font, the entity chains, the
// game's texts and a per-user folder of its own holding three slot saves.
class Scene {
 public:
  Scene() {
    char folder[] = "/tmp/three-slot-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so folder has to be a writable array. If it
    // fails, root_ stays empty and the destructor skips the removal.
    root_ = ::mkdtemp(folder) ? folder : "";
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    gl.keepCalls = false;
    NRenderer::GetInstance()->SetGLApi(&gl);
    NCore::Instance = &game;
    // The initialiser of a static local runs once per process, so the two callbacks would not be
    // registered again even if a second Scene were built.
    static const bool chains = [] {
      NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
      NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
      return true;
    }();
    (void)chains;
    NPhysicsServices::Install();
    NDefaultCreationCallbacks::RegisterComponentClass<NRenderableComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NSpriteComponent>();
    NDefaultCreationCallbacks::RegisterComponentClass<NAnimComponent>();
    NRenderer::GetInstance()->CreateRenderGroup(game.GetSpriteRenderableGroupName());
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
    NLocMgr* loc = NLocMgr::GetInstance();
    for (const char* file : {"General.txt", "VorlikGame.txt", "VorlikMaps.txt"}) loc->AddStringFile(file);
    loc->SetDefaultPath("", false);
    game.GameFontObject = std::make_unique<NFont>();
    NFont& font = *game.GameFontObject;
    const int32_t lineHeight = 8;
    // The line height goes in as a raw 32-bit integer over the first four bytes of metrics, so
    // this depends on the layout of that block.
    std::memcpy(font.metrics, &lineHeight, 4);
    // Codes 32 to 126, the 95 printable ASCII characters, all share one made-up mapping. Text can
    // then be laid out without loading a font file, though every character has the same
    // measurements.
    for (int c = 32; c < 127; ++c) font.glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(c));
    // The saves come last because writing them needs the per-user folder in the environment and
    // the game in NCore::Instance, both set above.
    for (int i = 0; i < ThreeSlot::kSlots; ++i) WriteSave(i);
  }
  // The scene is a static local, so this runs at process exit. The font and the serial store go
  // while NCore::Instance still points at the game, and the folder is deleted after the store that
  // wrote into it.
  ~Scene() {
    game.GameFontObject.reset();
    NSerialResource::DestroyInstance();
    NCore::Instance = nullptr;
    std::error_code error;
    if (!root_.empty()) std::filesystem::remove_all(root_, error);
  }

  NFont& Font() { return *game.GameFontObject; }

  // Declared ahead of game, so it is destroyed after it.
  trov_test::GLRecorder gl;
  QuietGame game;

 private:
  // The player and the world in both checkpoint sets, and enough other
  // entities' packages (as a room full of saved things) to make ~200 KB.
  static void WriteSave(int slot) {
    NSerialResource* saves = NSerialResource::GetInstance();
    // The store is one shared instance, so it is emptied before each slot is filled. Otherwise
    // packages set for an earlier slot could end up in this slot's file.
    saves->ClearMemory();
    NSerialDataPackage player;
    player.node.Name = NHashedString("KVPs");
    // Returns a reference into the player's own tree, so the SetKeyValue calls below change the
    // package itself and not a copy.
    auto ez = [&player](const char* component) -> NDefFileNode& {
      return player.node.GetChildForOutput(NHashedString(component)).GetChildForOutput(NHashedString("EZNode"));
    };
    // Health and play time vary with the slot, which gives each summary its own text: health 5, 6
    // and 7, play time 3725.9, 3825.9 and 3925.9.
    ez("Health").SetKeyValue(NHashedString("Health"), 5 + slot);
    ez("Health").SetKeyValue(NHashedString("MaxHealth"), 20);
    ez("PlayTime").SetKeyValue(NHashedString("PlayTime"), 3725.9f + 100.0f * float(slot));
    ez("Lives").SetKeyValue(NHashedString("Lives"), 2);
    NDefFileNode& data = player.node.GetChildForOutput(NHashedString("Data"));
    for (const char* name : {"Coins", "Keys", "Ammo", "Bombs"}) {
      NDefFileNode datum;
      datum.Name = NHashedString("Datum");
      datum.SetKeyValue(NHashedString("Name"), name);
      datum.SetKeyValue(NHashedString("Value"), 12);
      data.AddChild(datum);
    }
    NSerialDataPackage world;
    world.node.Name = NHashedString("KVPs");
    NDefFileNode& location =
        world.node.GetChildForOutput(NHashedString("World")).GetChildForOutput(NHashedString("EZNode"));
    location.SetKeyValue(NHashedString("NextLoc.Map"), "Sample");
    location.SetKeyValue(NHashedString("NextLoc.Campaign"), "ZT_Vorlik Sidra.xdd");
    // One package serves for all the filler entities; only the GUID it is stored under changes.
    NSerialDataPackage thing;
    thing.node.Name = NHashedString("KVPs");
    NDefFileNode& spatial = thing.node.GetChildForOutput(NHashedString("Spatial")).GetChildForOutput(NHashedString("EZNode"));
    spatial.SetKeyValue(NHashedString("Position.x"), 123.5f);
    spatial.SetKeyValue(NHashedString("Position.y"), 67.25f);
    thing.node.GetChildForOutput(NHashedString("Data")).SetKeyValue(NHashedString("Dead"), "false");
    // Each set receives the same 442 packages: the player, the world and 440 things under GUIDs
    // 0xC0000000 to 0xC00001B7. That makes 1,326 in one file, and the 440 is the number to change
    // if the save size has to move.
    for (const char* set : {"", "checkpoint_death", "checkpoint_gameover"}) {
      const NHashedString name = *set ? NHashedString(set) : NHashedString();
      saves->SetSerialData(ThreeSlot::kPlayerGUID, player, name);
      saves->SetSerialData(ThreeSlot::kWorldGUID, world, name);
      for (unsigned i = 0; i < 440; ++i) saves->SetSerialData(0xC0000000u + i, thing, name);
    }
    const NPlayerProfile profile = ThreeSlot::SlotProfile(slot);
    saves->Save(profile, saves->GetSavedGame(profile, NHashedString("defaultsave")));
    // Emptied again so that, after the last slot, the packages built here are not left in memory
    // when the screen is timed.
    saves->ClearMemory();
  }

  std::string root_;
};

// Built on the first call and shared by both benchmarks. Both call it ahead of their loops, so
// writing the three saves is never timed, and either benchmark can be run alone.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_ThreeSlotInit(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    ThreeSlot screen;
    screen.Init();
    benchmark::DoNotOptimize(screen.Slots[2].HasData);
    // The check and Deinit fall in the pause. The screen's constructor and destructor do not,
    // since the destructor runs at the end of the loop body after the clock has resumed, so both
    // count along with Init.
    state.PauseTiming();
    if (!screen.Slots[0].HasData || !screen.SlotFrames[0]) state.SkipWithError("the saves or frames are missing");
    screen.Deinit(true);
    state.ResumeTiming();
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(
      NSerialResource::GetInstance()
          ->GetNSDFilename(ThreeSlot::SlotProfile(0),
                           NSerialResource::GetInstance()->GetSavedGame(ThreeSlot::SlotProfile(0), NHashedString("defaultsave")),
                           false)
          .text,
      error);
  // This is the whole file of slot 0, with its three sets together, not the size of one set.
  state.counters["save_kb"] = double(size) / 1024.0;
  (void)scene;
}
BENCHMARK(BM_ThreeSlotInit)->Unit(benchmark::kMillisecond);

void BM_ThreeSlotUpdate(benchmark::State& state) {
  Scene& scene = TheScene();
  ThreeSlot screen;
  // One screen serves all iterations. The loop below steps it by 0.1 until Elapsed passes
  // FadeInEnd, so no timed frame falls within the fade-in.
  screen.Init();
  while (screen.Elapsed <= screen.FadeInEnd) screen.Update(0.0f, 0.1f);
  for (auto _ : state) {
    // As the font's own tick does after each drawn frame.
    scene.Font().queue.clear();
    // Without these resets the text queued by one iteration would still be there in the next, and
    // frames would not be alike. They are part of the timed work.
    scene.Font().charactersUsed = 0;
    benchmark::DoNotOptimize(screen.Update(0.0f, 1.0f / 60.0f));
  }
  screen.Deinit(true);
}
BENCHMARK(BM_ThreeSlotUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
