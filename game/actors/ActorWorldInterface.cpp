/*
 * Forwards the actors' questions about the tile world to the registered instance, and gives a
 * neutral answer while there is none. Each helper tests Instance on its own, so callers need no
 * check.
 */
#include "game/actors/ActorWorldInterface.h"

#include "game/world/VorlikTileType.h"

ActorWorldInterface* ActorWorldInterface::Instance = nullptr;

int ActorWorldInterface::CellTypeInCurrentRoom(int32_t cellX, int32_t cellY) {
  if (!Instance) return VTT_None;
  const POINT room = Instance->GetCurrentRoom();
  // The cell is counted from the room's origin, so the room has to be fetched first.
  return Instance->GetCellType(room.x, room.y, cellX, cellY);
}

ActorCameraBounds ActorWorldInterface::CameraBounds(bool previous) {
  return Instance ? Instance->GetCameraBounds(previous) : ActorCameraBounds();
}

void ActorWorldInterface::DestroyBlocks(NVec2 const& centre, NVec2 const& halfExtents, bool strong) {
  if (Instance) Instance->Destroy(centre, halfExtents, strong);
}

NCamera* ActorWorldInterface::TransitionCamera() {
  return Instance ? Instance->GetTransitionCamera() : nullptr;
}
