/*
 * Connects the world component and the running game to code that reaches them through interfaces
 * and function pointers. Three adapter objects answer for the campaigns, the actors and the
 * player; they keep no state of their own, but look up the game on each call and return a default
 * or do nothing when it is absent. Register installs the adapters, two plain functions and the
 * component classes, and arranges for Withdraw at shut-down. Withdraw empties an interface or
 * function slot if it still holds the entry installed here.
 */
#include "game/world/WorldComponents.h"

#include "engine/app/NStartup.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "engine/core/NLogger.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/DynEntRecComponent.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldMesh.h"
#include "game/world/WorldSmallComponents.h"
#include "game/world/WorldTransitions.h"
#include "game/sequences/InstantTransition.h"
#include "game/crt/VorResolutionSensitive.h"

namespace {

using WorldClasses = VorlikCreationCallbacks::Classes<WorldComponent, DynEntRecComponent>;

// Null without a game and also when the game has no world component, so callers test the one
// result for both. It is fetched anew each time and not cached, which keeps the adapters valid
// when the game replaces the component.
WorldComponent* Location() {
  VorlikGame* game = VorlikGame::GetInstance();
  return game ? game->GetWorldComponent() : nullptr;
}

// Campaign selection and map loading reach the world component through this.
class CampaignWorld : public CampaignWorldInterface {
 public:
  bool HasWorldComponent() override { return Location() != nullptr; }
  // The loaded campaign, not the pending one in NextLoc; an empty name when there is no component.
  NHashedString GetCurrentCampaign() override {
    WorldComponent* location = Location();
    return location ? location->CurrentLoc.Campaign : NHashedString();
  }
  // Loads nothing by itself: the values wait in NextLoc until a commit. The pending campaign and
  // checkpoint are left as they are.
  void SetPendingMapRoom(NHashedString map, POINT room) override {
    if (WorldComponent* location = Location()) {
      location->NextLoc.Map = map;
      location->NextLoc.Room = room;
    }
  }
  // The low 16 bits are kept. In them a nonzero low byte defers spawns and a value of 256 or more
  // forces a reload, so 0x101 does both, while 0x10000 is cut to 0 and does neither.
  void CommitPending(const char* reason, uint32_t flags) override {
    if (WorldComponent* location = Location())
      location->CommitPending(NString(reason), LoadFlags(uint16_t(flags & 0xFFFF)));
  }
  void RebuildSessionEntities() override {
    if (VorlikGame* game = VorlikGame::Running()) game->RebuildSessionEntities();
  }
  // The world shader lets go of the tile and sub-palette atlases before they
  // are unloaded; the next draw binds the new ones.
  void FlushWorldShaderParams() override {
    VorlikGame* game = VorlikGame::GetInstance();
    if (!game) return;
    // Either pointer can be null: CreateWorldAssets keeps no static entity whose components are
    // incomplete, and both are null before it has run.
    WorldEntityBase* const entities[] = {game->StaticWorldEntity, game->AnimatedWorldEntity};
    for (WorldEntityBase* entity : entities)
      if (NRenderableComponent* renderables = entity ? entity->GetComponent<NRenderableComponent>() : nullptr)
        renderables->FlushParams();
  }
};

// The interface holds a plain pointer to this object, which is why Withdraw has to take it back.
CampaignWorld gCampaignWorld;

// What the actors read of the world: the current room, its cells and the
// camera bounds of the latest compile, the weapons' blasts, and the second
// game camera that shows the room being left.
class ActorWorld : public ActorWorldInterface {
 public:
  // During a transition this is already the room being entered, because a commit sets CurrentLoc
  // before it compiles the room.
  POINT GetCurrentRoom() override {
    WorldComponent* location = Location();
    return location ? location->CurrentLoc.Room : POINT();
  }
  // Without a game the answer is 0, the same as for a cell of type 0.
  int GetCellType(int32_t roomX, int32_t roomY, int32_t cellX, int32_t cellY) override {
    VorlikGame* game = VorlikGame::GetInstance();
    return game ? game->World.GetCellType(roomX, roomY, cellX, cellY) : 0;
  }
  ActorCameraBounds GetCameraBounds(bool previous) override {
    ActorCameraBounds bounds;
    VorlikGame* game = VorlikGame::GetInstance();
    if (!game) return bounds;
    // Both arrays are ordered top, bottom, left, right, so index 1 is the bottom edge and index 2
    // the left one.
    const float* from = previous ? game->World.PrevCameraBounds : game->World.CameraBounds;
    bounds.Top = from[0];
    bounds.Bottom = from[1];
    bounds.Left = from[2];
    bounds.Right = from[3];
    return bounds;
  }
  void Destroy(NVec2 const& centre, NVec2 const& halfExtents, bool strong) override {
    if (VorlikGame* game = VorlikGame::GetInstance()) game->World.Destroy(centre, halfExtents, strong);
  }
  // The game keeps ownership of the camera. Null when there is no game or the game has no second
  // camera at the moment.
  NCamera* GetTransitionCamera() override {
    VorlikGame* game = VorlikGame::GetInstance();
    return game ? game->SecondGameCamera.get() : nullptr;
  }
};

ActorWorld gActorWorld;

// The player's side: the map's rooms and edge records, the event lock,
// committing the room a crossing enters, the world entity, the mesh cycle,
// the transitions, doors and teleports, and the room music.
class PlayerWorld : public PlayerWorldInterface {
 public:
  bool HasRoom(POINT room) override {
    VorlikGame* game = VorlikGame::GetInstance();
    return game && game->World.HasRoom(room);
  }
  bool GetEdge(POINT room, int32_t edge, EdgeTransition& out) override {
    VorlikGame* game = VorlikGame::GetInstance();
    const VorlikRoom* found = game ? game->World.FindRoom(room.x, room.y) : nullptr;
    // A room has four edges, numbered 0 to 3, so -1 and 4 are refused before the array is read. On
    // false, out is left untouched.
    if (!found || edge < 0 || edge >= 4) return false;
    out = found->Edges[edge];
    return true;
  }
  bool IsEventLocked() override {
    VorlikGame* game = VorlikGame::GetInstance();
    // The query is an optional callback; while none is set, events count as not locked.
    return game && game->World.EventLockQuery && game->World.EventLockQuery();
  }
  // A build writes into the current meshes, so the swap has to come before the entered room is
  // built. Otherwise the new geometry would replace that of the room being left while it is still
  // to be shown.
  void BeginCycleMeshes() override {
    if (VorlikGame* game = VorlikGame::GetInstance()) game->BeginCycleMeshes();
  }
  void CommitRoom(POINT room) override {
    WorldComponent* location = Location();
    if (!location) {
      NLog("PlayerWorld: no world component; room (%d, %d) not committed", room.x, room.y);
      return;
    }
    // Just the room changes here; the map and campaign already pending in NextLoc are committed
    // along with it.
    location->NextLoc.Room = room;
    // The value 1 defers spawns until the transition ends and is below 256, so it forces nothing:
    // committing the room the player is already in loads nothing.
    location->CommitPending(NString("Transition"), LoadFlags(1));
  }
  NSubroutine* NewRoomTransition(int32_t type, POINT direction, NVec3 const& shift) override {
    return WorldTransitions::NewRoomTransition(type, direction, shift);
  }
  NSubroutine* NewDoorTransition(NHashedString map, POINT room, NHashedString entrance) override {
    return WorldTransitions::NewDoorTransition(map, room, entrance);
  }
  NSubroutine* NewInstantTransition(NHashedString map, POINT room, NHashedString entrance) override {
    return new InstantTransition(map, room, entrance);
  }
  void StoreTransitionPosition(NEntity* player, NVec3 const& position) override {
    WorldTransitions::StoreTransitionPosition(player, position);
  }
  bool GetTransitionPosition(NEntity* player, NVec3& out) override {
    return WorldTransitions::GetTransitionPosition(player, out);
  }
  int CompareDebugStarts(NHandle const& a, NHandle const& b) override {
    // The comparison function works on pointers to the handles, so the addresses of the two
    // references are passed for the length of the call.
    return VorlikGame::SortDebugStartHandles(&a, &b, nullptr);
  }
  void RenderDoorPrompt(NEntity* player) override { WorldTransitions::RenderDoorPrompt(player); }
  void UpdateDoor(NEntity* player) override { WorldTransitions::UpdateDoor(player); }
  bool FrobDoor(NEntity* player) override { return WorldTransitions::FrobDoor(player); }
  // holding and moveX are references, so the upkeep can change the caller's own values.
  void TeleportUpkeep(NEntity* player, float dt, bool& holding, float& moveX) override {
    WorldTransitions::TeleportUpkeep(player, dt, holding, moveX);
  }
  bool TeleportRunning(NEntity* player) override { return WorldTransitions::TeleportRunning(player); }
  void StartTeleportWalkIn(NEntity* player, NVec2 const& direction) override {
    WorldTransitions::StartTeleportWalkIn(player, direction);
  }
  void SetUpDoorProbe(NEntity* player, NHashedString primitive, uint32_t filter) override {
    WorldTransitions::SetUpDoorProbe(player, primitive, filter);
  }
  void Crumble(NVec2 const& centre, NVec2 const& halfSize) override {
    if (VorlikGame* game = VorlikGame::GetInstance()) game->World.Crumble(centre, halfSize);
  }
  NEntity* GetWorldEntity() override {
    VorlikGame* game = VorlikGame::GetInstance();
    return game ? game->StaticWorldEntity : nullptr;
  }
  // A null player, or one without a music component, is ignored. The override is emptied along
  // with the track, since it is stored separately and would otherwise stay set.
  void StopRoomMusic(NEntity* player) override {
    BGMusicComponent* music = player ? player->GetComponent<BGMusicComponent>() : nullptr;
    if (!music) return;
    music->SetAutoPlay(false);
    music->SetBGMusic(NString());
    music->SetBGMusicOverride(NString());
  }
};

PlayerWorld gPlayerWorld;

// The "blowup" action's blast: strong, by centre and radius.
void DestroyTerrain(NVec2 const& centre, float radius, bool strong) {
  // This is the overload with a radius; the actors' blasts above pass half extents instead.
  if (VorlikGame* game = VorlikGame::GetInstance()) game->World.Destroy(centre, radius, strong);
}

// A plain function because the room source of WorldMesh is a function pointer. Without a world
// component it yields a default POINT.
POINT WorldCurrentRoom() {
  WorldComponent* location = Location();
  return location ? location->CurrentLoc.Room : POINT();
}

}  // namespace

// The campaign interface, the room source and the terrain slot are overwritten whatever they held,
// while the actor and player interfaces are left alone if already set. A replacement for the first
// three therefore has to be installed after this call.
void WorldComponents::Register() {
  WorldClasses::Register();
  WorldTransitions::Register();
  CampaignWorldInterface::SetInstance(&gCampaignWorld);
  WorldMesh::CurrentRoomSource = &WorldCurrentRoom;
  VorlikActionSlots::DestroyTerrain = &DestroyTerrain;
  // Another registration (a test's) stands.
  if (!ActorWorldInterface::Instance) ActorWorldInterface::SetInstance(&gActorWorld);
  if (!PlayerWorldInterface::Instance) PlayerWorldInterface::SetInstance(&gPlayerWorld);
  NShutdown::AddRelease(&WorldComponents::Withdraw);
}

// Each slot is compared with the entry installed here before it is emptied. If a test has put in
// its own actor interface, the comparison fails and that one stays.
void WorldComponents::Withdraw() {
  WorldClasses::Withdraw();
  if (CampaignWorldInterface::Instance == &gCampaignWorld) CampaignWorldInterface::SetInstance(nullptr);
  if (WorldMesh::CurrentRoomSource == &WorldCurrentRoom) WorldMesh::CurrentRoomSource = nullptr;
  if (VorlikActionSlots::DestroyTerrain == &DestroyTerrain) VorlikActionSlots::DestroyTerrain = nullptr;
  if (ActorWorldInterface::Instance == &gActorWorld) ActorWorldInterface::SetInstance(nullptr);
  if (PlayerWorldInterface::Instance == &gPlayerWorld) PlayerWorldInterface::SetInstance(nullptr);
}
