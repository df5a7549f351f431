// The default campaign's maps from the data build, with the game's creation
// chains and component classes as at start-up, on a hidden window (run under
// Xvfb: sprites and the tile atlas go to Mesa textures; nothing is drawn):
//
//   Loading each map: its file, palette side files, sheets and atlas (the
//   goal is under 50 ms a map).
//   A room change within each map: the world component commits the next
//   room of the map, which compiles it and rebuilds the world meshes, and
//   the room's entities are built, the player standing in it (the goal is
//   under 5 ms a change).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRenderer.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NTexMgr.h"
#include "game/actors/ActorComponents.h"
#include "game/frame/VorlikGame.h"
#include "game/items/ItemComponents.h"
#include "game/player/PlayerComponents.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/GameChains.h"

namespace {

const char* const kMaps[] = {"Overworld", "Sample", "Annex", "Grotto"};

// The game in the core slot with the campaign selected and its cameras and
// world entities made.
class CampaignStage {
 public:
  bool Start(std::string& why) {
    if (!bench::StartRenderer("campaign_maps_bench", 256, 240, window, context, why)) return false;
    previous = NCore::Instance;
    game = std::make_unique<VorlikGame>();
    NCore::Instance = game.get();
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_BENCH_RUNTIME_DIR);
    game_test::InstallCreationChains(true);
    NEngineServices::InstallAll();
    ActorComponents::Register();
    ItemComponents::Register();
    PlayerComponents::Register();
    WorldEntity::RegisterClasses();
    WorldComponents::Register();
    WorldSmallComponents::Register();
    game->PreSelectZeroContent();
    game->CreateCameraAssets();
    game->CreateWorldAssets();
    game->SelectCampaign(game->CampaignFile);
    return game->GetWorldComponent() != nullptr;
  }
  ~CampaignStage() {
    if (game) {
      NSubroutineMgr::DestroyInstance();
      game->DeleteAssets();
      WorldSmallComponents::Withdraw();
      WorldComponents::Withdraw();
      WorldEntity::WithdrawClasses();
      PlayerComponents::Withdraw();
      ItemComponents::Withdraw();
      ActorComponents::Withdraw();
      NLogicServices::Release();
      game.reset();
      NCore::Instance = previous;
      NDefMgr::DestroyInstance();
    }
    if (NRenderer::Instance) NRenderer::Instance->DestroyAllAssets();
    NShaderMgr::DestroyInstance();
    NTexMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NStreamMgr::DestroyInstance();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // The map loaded and its first room entered by the player.
  bool Enter(const char* map) {
    WorldComponent* location = game->GetWorldComponent();
    if (!location || !game->LoadMap(NString(map))) return false;
    location->CurrentLoc.Campaign = location->NextLoc.Campaign = NHashedString(game->CampaignFile.text);
    location->CurrentLoc.Map = location->NextLoc.Map = NHashedString(map);
    game->PrimaryRoomLoad(NString(map), Rooms().front(), NHashedString(), 256);
    return game->PlayerEntity != nullptr;
  }

  std::vector<POINT> Rooms() const {
    std::vector<POINT> rooms;
    for (NUtilMapIter<VorlikWorld::RoomColumn, int> x(game->World.Rooms); x.next(), x.valid();)
      for (NUtilMapIter<VorlikRoom, int> y(x.getValue()); y.next(), y.valid();)
        rooms.push_back(POINT(x.getKey(), y.getKey()));
    return rooms;
  }

  std::unique_ptr<VorlikGame> game;

 private:
  NCore* previous = nullptr;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

void BM_LoadMap(benchmark::State& state) {
  CampaignStage stage;
  std::string why;
  if (!stage.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const char* map = kMaps[state.range(0)];
  state.SetLabel(map);
  for (auto _ : state) {
    if (!stage.game->LoadMap(NString(map))) {
      state.SkipWithError("the map does not load");
      break;
    }
  }
}
BENCHMARK(BM_LoadMap)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_RoomChange(benchmark::State& state) {
  CampaignStage stage;
  std::string why;
  if (!stage.Start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const char* map = kMaps[state.range(0)];
  state.SetLabel(map);
  if (!stage.Enter(map)) {
    state.SkipWithError("the map does not load");
    return;
  }
  const std::vector<POINT> rooms = stage.Rooms();
  WorldComponent* location = stage.game->GetWorldComponent();
  size_t next = 0;
  for (auto _ : state) {
    next = (next + 1) % rooms.size();
    location->NextLoc.Room = rooms[next];
    location->CommitPending(NString("Transition"), LoadFlags(1));
    stage.game->CreatePendingEntities(false);
  }
  state.counters["rooms"] = double(rooms.size());
}
BENCHMARK(BM_RoomChange)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
