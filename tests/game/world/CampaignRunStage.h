#pragma once
// The default campaign of the data build run on a real GL context with the
// game's own chains, services, component classes, cameras, world entities
// and subroutines, every room compile written down; Enter() puts the player
// at an entrance of a map's room.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/renderer/NMaterial.h"
#include "game/crt/HUDComponent.h"
#include "game/crt/VorResolutionSensitive.h"
#include "game/world/WorldComponent.h"
#include "tests/game/world/CampaignClasses.h"
#include "game/world/WorldEntity.h"
#include "tests/game/GameChains.h"
#include "tests/game/crt/CRTGLStage.h"

namespace campaign_run {

inline NHashedString H(const char* text) { return NHashedString(text); }

// The game's own steps, with every room compile written down.
class CountingSteps : public WorldCommitSteps {
 public:
  CountingSteps() { SetInstance(this); }
  ~CountingSteps() override { SetInstance(nullptr); }
  void CompileRoom(POINT room, bool deferSpawns) override {
    WorldComponent* location = VorlikGame::Running() ? VorlikGame::Running()->GetWorldComponent() : nullptr;
    compiles.push_back(std::string(location ? location->CurrentLoc.Map.getString() : "?") + " " +
                       std::to_string(room.x) + "," + std::to_string(room.y) + (deferSpawns ? " deferred" : ""));
    WorldCommitSteps::CompileRoom(room, deferSpawns);
  }
  std::vector<std::string> compiles;
};

inline NVec3 PositionOf(NEntity* entity) { return entity->GetComponent<NSpatialComponent>()->Game_Curr.Position; }

class CampaignRun : public ::testing::Test {
 protected:
  explicit CampaignRun(int width = crt_gl::kFrameW, int height = crt_gl::kFrameH) : s(width, height) {}
  void SetUp() override {
    if (!s.Start()) GTEST_SKIP() << "no GL: " << s.ctx.why();
    s.ApplyPath(crt_gl::kDrawToWindow);
    game_test::InstallCreationChains(true);
    NEngineServices::InstallAll();
    game_test::RegisterCampaignClasses();
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    NSubroutineMgr::DestroyInstance();
    game.DeleteAssets();
    IdleComponent::Withdraw();
    ItemComponents::Withdraw();
    HUDComponent::Withdraw();
    WorldSmallComponents::Withdraw();
    WorldComponents::Withdraw();
    WorldEntity::WithdrawClasses();
    PlayerComponents::Withdraw();
    ActorComponents::Withdraw();
    NLogicServices::Release();
  }

  // The campaign selected and the game's cameras and world entities made,
  // once; then the player of the default campaign standing at entrance of
  // map's room (the map's start point when entrance is null).
  NEntity* Enter(const char* map, POINT room, const char* entrance) {
    if (!location) {
      game.PreSelectZeroContent();
      game.CreateCameraAssets();
      game.CreateWorldAssets();
      location = game.GetWorldComponent();
      if (!location) return nullptr;
      game.SelectCampaign(game.CampaignFile);
    }
    if (!game.LoadMap(NString(map))) return nullptr;
    location->CurrentLoc.Campaign = location->NextLoc.Campaign = H(game.CampaignFile.text);
    location->CurrentLoc.Map = location->NextLoc.Map = H(map);
    game.PrimaryRoomLoad(NString(map), room, entrance ? H(entrance) : NHashedString(), 256);
    return game.PlayerEntity;
  }

  crt_gl::Stage s;
  VorlikGame& game = s.game.game;
  CountingSteps steps;
  WorldComponent* location = nullptr;
  bool started = false;
};

}  // namespace campaign_run
