#pragma once
// The world folder's rooms-and-doors side: the transition, door and teleport
// component classes, the "teleport" action's two slots, and what the player
// asks of its own door, transition and teleport-entry components. Filled at
// the game's start-up, emptied at shut-down.

#include <cstdint>

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/math/NPointRect.h"
#include "engine/core/math/NVecMath.h"

class NEntity;
class NSubroutine;

struct WorldTransitions {
  static void Register();
  static void Withdraw();

  // The "teleport" action's slots. TeleportTarget is false (and logs) when
  // self has no teleporter or no destination of that name, so the action
  // then does nothing.
  static bool TeleportTarget(NHandle self, NHashedString destination, NHashedString& map, POINT& room,
                             NHashedString& entity);
  static NSubroutine* NewDoorTransition(NHashedString map, POINT room, NHashedString entity);
  static NSubroutine* NewRoomTransition(int32_t type, POINT direction, NVec3 const& shift);

  // The player's components; each does nothing (or answers false) without
  // its component.
  static void StoreTransitionPosition(NEntity* player, NVec3 const& position);
  static bool GetTransitionPosition(NEntity* player, NVec3& out);
  static void SetUpDoorProbe(NEntity* player, NHashedString primitive, uint32_t filter);
  static void UpdateDoor(NEntity* player);
  static bool FrobDoor(NEntity* player);
  static void RenderDoorPrompt(NEntity* player);
  static void TeleportUpkeep(NEntity* player, float dt, bool& holding, float& moveX);
  static bool TeleportRunning(NEntity* player);
  static void StartTeleportWalkIn(NEntity* player, NVec2 const& direction);
};
