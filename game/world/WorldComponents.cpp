#include "game/world/WorldComponents.h"

#include "engine/app/NStartup.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "engine/core/NLogger.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldMesh.h"

namespace {

using WorldClasses = VorlikCreationCallbacks::Classes<WorldComponent, DynEntRecComponent>;

WorldComponent* Location() {
  VorlikGame* game = VorlikGame::GetInstance();
  return game ? game->GetWorldComponent() : nullptr;
}

// Campaign selection and map loading reach the world component through this.
class CampaignWorld : public CampaignWorldInterface {
 public:
  bool HasWorldComponent() override { return Location() != nullptr; }
  NHashedString GetCurrentCampaign() override {
    WorldComponent* location = Location();
    return location ? location->CurrentLoc.Campaign : NHashedString();
  }
  void SetPendingMapRoom(NHashedString map, POINT room) override {
    if (WorldComponent* location = Location()) {
      location->NextLoc.Map = map;
      location->NextLoc.Room = room;
    }
  }
  void CommitPending(const char* reason, uint32_t flags) override {
    if (WorldComponent* location = Location())
      location->CommitPending(NString(reason), LoadFlags(uint16_t(flags & 0xFFFF)));
  }
  void RebuildSessionEntities() override {
    if (VorlikGame* game = VorlikGame::Running()) game->RebuildSessionEntities();
  }
};

CampaignWorld gCampaignWorld;

// What the actors read of the world: the current room, its cells and the
// camera bounds of the latest compile. Breaking blocks and the transition
// camera stay neutral until tile destruction and the room transition exist.
class ActorWorld : public ActorWorldInterface {
 public:
  POINT GetCurrentRoom() override {
    WorldComponent* location = Location();
    return location ? location->CurrentLoc.Room : POINT();
  }
  int GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) override {
    VorlikGame* game = VorlikGame::GetInstance();
    return game ? game->World.GetCellType(roomX, roomY, cellX, cellY) : 0;
  }
  ActorCameraBounds GetCameraBounds(bool previous) override {
    ActorCameraBounds bounds;
    VorlikGame* game = VorlikGame::GetInstance();
    if (!game) return bounds;
    const float* from = previous ? game->World.PrevCameraBounds : game->World.CameraBounds;
    bounds.Top = from[0];
    bounds.Bottom = from[1];
    bounds.Left = from[2];
    bounds.Right = from[3];
    return bounds;
  }
  void Destroy(NVec2 const&, NVec2 const&, bool) override {}
  NCamera* GetTransitionCamera() override { return nullptr; }
};

ActorWorld gActorWorld;

// The player's side: committing the room a crossing enters, the world
// entity and the mesh cycle. Rooms, edges, the event lock, transitions,
// doors, teleports and the room tune answer neutrally until they exist, so
// the player starts no crossing it cannot finish.
class PlayerWorld : public PlayerWorldInterface {
 public:
  bool HasRoom(POINT) override { return false; }
  bool GetEdge(POINT, int32_t, EdgeTransition&) override { return false; }
  bool IsEventLocked() override { return false; }
  void BeginCycleMeshes() override {
    if (VorlikGame* game = VorlikGame::GetInstance()) game->BeginCycleMeshes();
  }
  void CommitRoom(POINT room) override {
    WorldComponent* location = Location();
    if (!location) {
      NLog("PlayerWorld: no world component; room (%d, %d) not committed", room.x, room.y);
      return;
    }
    location->NextLoc.Room = room;
    location->CommitPending(NString("Transition"), LoadFlags(1));
  }
  NSubroutine* NewRoomTransition(int32_t, POINT, NVec3 const&) override { return nullptr; }
  NSubroutine* NewDoorTransition(NHashedString, POINT, NHashedString) override { return nullptr; }
  NSubroutine* NewInstantTransition(NHashedString, POINT, NHashedString) override { return nullptr; }
  void StoreTransitionPosition(NEntity*, NVec3 const&) override {}
  bool GetTransitionPosition(NEntity*, NVec3&) override { return false; }
  int CompareDebugStarts(NHandle const&, NHandle const&) override { return 0; }
  void RenderDoorPrompt(NEntity*) override {}
  void UpdateDoor(NEntity*) override {}
  bool FrobDoor(NEntity*) override { return false; }
  void TeleportUpkeep(NEntity*, float, bool&, float&) override {}
  bool TeleportRunning(NEntity*) override { return false; }
  void StartTeleportWalkIn(NEntity*, NVec2 const&) override {}
  void SetUpDoorProbe(NEntity*, NHashedString, uint32_t) override {}
  void Crumble(NVec2 const&, NVec2 const&) override {}
  NEntity* GetWorldEntity() override {
    VorlikGame* game = VorlikGame::GetInstance();
    return game ? game->StaticWorldEntity : nullptr;
  }
  void StopRoomMusic(NEntity*) override {}
};

PlayerWorld gPlayerWorld;

POINT CurrentRoom() {
  WorldComponent* location = Location();
  return location ? location->CurrentLoc.Room : POINT();
}

}  // namespace

void WorldComponents::Register() {
  WorldClasses::Register();
  CampaignWorldInterface::SetInstance(&gCampaignWorld);
  WorldMesh::CurrentRoomSource = &CurrentRoom;
  // Another registration (a test's) stands.
  if (!ActorWorldInterface::Instance) ActorWorldInterface::SetInstance(&gActorWorld);
  if (!PlayerWorldInterface::Instance) PlayerWorldInterface::SetInstance(&gPlayerWorld);
  NShutdown::AddRelease(&WorldComponents::Withdraw);
}

void WorldComponents::Withdraw() {
  WorldClasses::Withdraw();
  if (CampaignWorldInterface::Instance == &gCampaignWorld) CampaignWorldInterface::SetInstance(nullptr);
  if (WorldMesh::CurrentRoomSource == &CurrentRoom) WorldMesh::CurrentRoomSource = nullptr;
  if (ActorWorldInterface::Instance == &gActorWorld) ActorWorldInterface::SetInstance(nullptr);
  if (PlayerWorldInterface::Instance == &gPlayerWorld) PlayerWorldInterface::SetInstance(nullptr);
}
