/*
 * The static queries test Instance on every call, so they can be asked before a world registers
 * and after it is cleared.
 */
#include "game/player/PlayerWorldInterface.h"

PlayerWorldInterface* PlayerWorldInterface::Instance = nullptr;

bool PlayerWorldInterface::RoomExists(POINT room) { return Instance && Instance->HasRoom(room); }

EdgeTransition PlayerWorldInterface::Edge(POINT room, int32_t edge) {
  EdgeTransition record;
  if (Instance) Instance->GetEdge(room, edge, record);
  return record;
}

bool PlayerWorldInterface::EventLocked() { return Instance && Instance->IsEventLocked(); }
