/*
 * Holds the shared gameplay pointer, null until something is registered.
 */
#include "engine/entity/NSpawnInterface.h"

NSpawnInterface* NSpawnInterface::Instance = nullptr;
