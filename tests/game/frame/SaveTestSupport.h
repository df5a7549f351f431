#pragma once
// A game whose world entity, session definitions and save store are real,
// with campaign selection and map loading replaced by a fixture map: rooms
// (0, 0), (1, 0) and (2, 0) of campaign "Alpha", the first holding the
// authored instance 0x01 and solid blocks on its collision layer. The player ("Player.ndd", GUID 0x80000001) is
// built by the map load when missing, as the game's map load does, and
// carries a seed component as a value of its own to save and compare. The
// calendar clock reads gNow; the console's lines are collected.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/core/NCore.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/frame/SeedComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "tests/game/GameChains.h"
#include "tests/game/world/CampaignTestSupport.h"
#include "tests/game/world/WorldMeshTestSupport.h"
#include "tests/support/TempUserFolder.h"

namespace save_game_test {

using campaign_test::H;
using entity_test::Node;

inline int64_t gNow = 1000;
inline int64_t FakeNow() { return gNow; }

inline std::vector<std::string> gConsole;
inline void CollectConsole(const char* line) { gConsole.push_back(line ? line : ""); }

constexpr unsigned int kPlayerGUID = 0x80000001u;
constexpr unsigned int kSessionGUID = 0x80000004u;

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return false; }
};

// Campaign selection rebuilds the session entities through the world's seam,
// as the game's does; the map load fills the fixture rooms.
class FixtureSteps : public WorldCommitSteps {
 public:
  explicit FixtureSteps(VorlikGame& game) : game_(game), previous_(Instance) { SetInstance(this); }
  ~FixtureSteps() override { SetInstance(previous_); }
  FixtureSteps(const FixtureSteps&) = delete;
  FixtureSteps& operator=(const FixtureSteps&) = delete;

  void SelectCampaign(NString const& campaign) override {
    game_.CampaignPrefix = campaign + "_";
    game_.GUIDRooms.clear();
    CampaignWorldInterface::Get().RebuildSessionEntities();
    calls.push_back("campaign");
  }
  void LoadMap(NString const&) override {
    game_.World.ClearMapData();
    game_.World.Rooms.clear();
    VorlikRoom& first = world_draw_test::EmptyRoom(game_.World, 0, 0);
    first.EntityInstances.push(EntityInstance{0x01});
    // Solid blocks on the collision layer, to break.
    for (auto& column : first.Tiles[1])
      for (VorlikTile& tile : column) tile = VorlikTile{1, 1, TK_Static, 0, 0};
    world_draw_test::EmptyRoom(game_.World, 1, 0);
    world_draw_test::EmptyRoom(game_.World, 2, 0);
    if (!game_.PlayerEntity) game_.PlayerEntity = NEntityFactory::BuildEntity<NEntity>(H("Player.ndd"));
    calls.push_back("map");
  }
  bool HasPlayerBase() override { return false; }

  std::vector<std::string> calls;

 private:
  VorlikGame& game_;
  WorldCommitSteps* previous_;
};

inline NDefFileNode Positioned(const char* guid, float x, float y, std::initializer_list<NDefFileNode> more = {}) {
  NDefFileNode root = Node("Root", {}, {Node("GUID", {{"GUID", guid}}), entity_test::Spatial(x, y)});
  for (const NDefFileNode& child : more) root.AddChild(child);
  return root;
}

class SaveGameTest : public ::testing::Test {
 public:
  void SetUp() override {
    game_test::InstallCreationChains();
    NPhysicsServices::Install();
    WorldEntity::RegisterClasses();
    WorldComponents::Register();
    VorlikCreationCallbacks::RegisterGameComponentClass<SeedComponent>();
    previousCore = NCore::Instance;
    NCore::Instance = &game;
    previousRenewal = WorldEntity::RenewTileCollision;
    WorldEntity::RenewTileCollision = nullptr;
    previousConsole = NAppServices::ConsoleLog;
    NAppServices::ConsoleLog = &CollectConsole;
    gConsole.clear();
    gNow = 1000;
    previousClock = SeedComponent::CalendarTime;
    SeedComponent::CalendarTime = &FakeNow;
    NSerialResource::GetInstance()->ClearMemory();
    defs.Write("World.ndd", Node("Root", {}, {Node("GUID", {{"GUID", "BFFFFFFF"}}), Node("World"), Node("DynEntRec")}));
    defs.Write("Session.ndd", Node("Root", {}, {Node("GUID", {{"GUID", "80000004"}}), Node("Seed")}));
    defs.Write("WorldLoot.ndd", Node("Root", {}, {Node("GUID", {{"GUID", "80000005"}}), Node("Spatial")}));
    defs.Write("Player.ndd", Positioned("80000001", 40, 60, {Node("Seed")}));
    defs.Write("Coin.ndd", Positioned("assign", 0, 0));
    defs.Write("Alpha_EntInst_00000001.ndd", Positioned("00000001", 16, 32));
    game.StaticWorldEntity = NEntityFactory::BuildEntity<WorldEntity>(H("World.ndd"));
    ASSERT_NE(game.StaticWorldEntity, nullptr);
    location = game.GetWorldComponent();
    ASSERT_NE(location, nullptr);
  }
  void TearDown() override {
    game.ClearDynamicEntities(false);
    game.DestroySessionEntity();
    game.DestroyWorldLootEntity();
    if (game.PlayerEntity) NEntityFactory::DestroyEntity(game.PlayerEntity);
    game.PlayerEntity = nullptr;
    if (game.StaticWorldEntity) NEntityFactory::DestroyEntity(game.StaticWorldEntity);
    game.StaticWorldEntity = nullptr;
    NSerialResource::GetInstance()->ClearMemory();
    SeedComponent::Withdraw();
    SeedComponent::CalendarTime = previousClock;
    NAppServices::ConsoleLog = previousConsole;
    WorldEntity::RenewTileCollision = previousRenewal;
    NCore::Instance = previousCore;
    WorldComponents::Withdraw();
    WorldEntity::WithdrawClasses();
  }

  // Into a room of the fixture map, loading only what the move needs.
  void GoTo(int roomX) {
    location->NextLoc.Campaign = H("Alpha");
    location->NextLoc.Map = H("Caves");
    location->NextLoc.Room = POINT(roomX, 0);
    location->CommitPending(NString("Test"), LoadFlags(0));
  }
  static uint32_t SeedOf(NEntity* entity) {
    SeedComponent* seed = entity ? entity->GetComponent<SeedComponent>() : nullptr;
    return seed ? seed->FixedTimeSeed : 0u;
  }
  static NVec3 PositionOf(NEntity* entity) { return entity->GetComponent<NSpatialComponent>()->Game_Curr.Position; }
  bool ConsoleSaid(const char* line) const {
    for (const std::string& said : gConsole)
      if (said == line) return true;
    return false;
  }

  trov_test::TempUserFolder folder;
  QuietGame game;
  campaign_test::DefinitionFolder defs;
  WorldComponent* location = nullptr;
  NCore* previousCore = nullptr;
  void (*previousRenewal)(WorldEntity*) = nullptr;
  void (*previousConsole)(const char*) = nullptr;
  int64_t (*previousClock)() = nullptr;
};

}  // namespace save_game_test
