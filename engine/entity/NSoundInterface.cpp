/*
 * Holds the shared audio pointer, null until something is registered.
 */
#include "engine/entity/NSoundInterface.h"

NSoundInterface* NSoundInterface::Instance = nullptr;
