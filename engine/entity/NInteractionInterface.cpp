/*
 * The pointer is null until registration, so callers must test it before use.
 */
#include "engine/entity/NInteractionInterface.h"

NInteractionInterface* NInteractionInterface::Instance = nullptr;
