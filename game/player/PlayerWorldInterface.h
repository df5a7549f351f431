#pragma once
// What the player needs of the world beyond what every actor reads through
// ActorWorldInterface (current room, camera bounds, cells, second camera):
// the map's rooms and their edge records, the event lock, committing the room
// a crossing enters, the transition subroutines, the stored position of the
// last transition, the order of debug start points and the door prompt. The
// world registers itself here once its world component, room compile and
// transitions are in place; until then the static helpers give the neutral
// answers: no room, no records, no lock, nothing committed or started.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"
#include "game/world/VorlikWorld.h"

class NEntity;
class NSubroutine;

class PlayerWorldInterface {
 public:
  virtual ~PlayerWorldInterface() = default;

  // The loaded map has a room at these room coordinates.
  virtual bool HasRoom(POINT room) = 0;
  // The record of one edge (RoomEdge) of a room in out; false, out left
  // alone, when the map has no such room.
  virtual bool GetEdge(POINT room, int32_t edge, EdgeTransition& out) = 0;
  // The world entity's event lock is shut: no leaving the region sideways.
  virtual bool IsEventLocked() = 0;
  // Starts the double-buffer cycle of the world meshes before a scroll.
  virtual void BeginCycleMeshes() = 0;
  // Makes room the pending location and commits it (reason "Transition",
  // load flags 1): the room is compiled and becomes the current room, the
  // origin and the camera bounds.
  virtual void CommitRoom(POINT room) = 0;
  // New transition subroutines for the subroutine manager to own; null when
  // the world cannot make one.
  virtual NSubroutine* NewRoomTransition(int32_t type, POINT residual, NVec3 const& shift) = 0;
  virtual NSubroutine* NewDoorTransition(NHashedString map, POINT room, NHashedString entrance) = 0;
  virtual NSubroutine* NewInstantTransition(NHashedString map, POINT room, NHashedString entrance) = 0;
  // The player's transition component: stores the position it had before a
  // transition; reads it back (false without the component).
  virtual void StoreTransitionPosition(NEntity* player, NVec3 const& position) = 0;
  virtual bool GetTransitionPosition(NEntity* player, NVec3& out) = 0;
  // Orders two debug start points: the preferred one first (negative).
  virtual int CompareDebugStarts(NHandle const& a, NHandle const& b) = 0;
  // Draws the prompt of the door the player's door component targets.
  virtual void RenderDoorPrompt(NEntity* player) = 0;
  // The player's door component: remember the best door now; enter the
  // remembered one (false when there is none).
  virtual void UpdateDoor(NEntity* player) = 0;
  virtual bool FrobDoor(NEntity* player) = 0;
  // The player's teleport walk-in: blends move toward the walk-in direction
  // and sets busy while it runs; Running tells whether one runs (its timer
  // at 0 or more). Nothing, and false, without the component.
  virtual void TeleportUpkeep(NEntity* player, float dt, bool& busy, float& move) = 0;
  virtual bool TeleportRunning(NEntity* player) = 0;
  // Starts the walk-in of the player's teleport entry in direction; nothing
  // without the component.
  virtual void StartTeleportWalkIn(NEntity* player, NVec2 const& direction) = 0;
  // The door component's probe: the primitive it sweeps and its filter bits.
  virtual void SetUpDoorProbe(NEntity* player, NHashedString primitive, uint32_t filter) = 0;
  // Starts crumbling every crumbling tile in the box (centre, half size).
  virtual void Crumble(NVec2 const& centre, NVec2 const& halfSize) = 0;
  // The entity that holds the world component; null before a map loads.
  virtual NEntity* GetWorldEntity() = 0;
  // The player's room music stops and stays off (auto-play off, no tune,
  // no override); nothing without the music component.
  virtual void StopRoomMusic(NEntity* player) = 0;

  // The registered world, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static PlayerWorldInterface* Instance;
  static void SetInstance(PlayerWorldInterface* world) { Instance = world; }

  // The calls above with their neutral answers when no world is registered.
  static bool RoomExists(POINT room);
  // The edge record, or an empty one when the map has no such room.
  static EdgeTransition Edge(POINT room, int32_t edge);
  static bool EventLocked();
};
