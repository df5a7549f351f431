/*
 * Defines the items' registration slot, null until SetInstance fills it.
 */
#include "game/player/PlayerItemsInterface.h"

PlayerItemsInterface* PlayerItemsInterface::Instance = nullptr;
