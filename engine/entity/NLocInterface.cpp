/*
 * Defines the static pointer, null before any dynamic initialiser can run.
 */
#include "engine/entity/NLocInterface.h"

NLocInterface* NLocInterface::Instance = nullptr;
