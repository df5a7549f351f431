/*
 * Gives the registered collision pointer its storage, null until SetInstance stores one.
 */
#include "engine/entity/NCollisionOwnerInterface.h"

NCollisionOwnerInterface* NCollisionOwnerInterface::Instance = nullptr;
