/*
 * Gives the registered physics pointer its storage, null until SetInstance stores one.
 */
#include "engine/entity/NBodyInterface.h"

NBodyInterface* NBodyInterface::Instance = nullptr;
