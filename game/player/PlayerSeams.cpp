/*
 * Defines the slots for the items and game, null until registered.
 */
#include "game/player/PlayerItemsInterface.h"
#include "game/player/PlayerGameInterface.h"

PlayerItemsInterface* PlayerItemsInterface::Instance = nullptr;
PlayerGameInterface* PlayerGameInterface::Instance = nullptr;
