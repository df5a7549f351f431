/*
 * Gives the registered AI pointer its storage, null until SetInstance stores one.
 */
#include "engine/entity/NAIInterface.h"

NAIInterface* NAIInterface::Instance = nullptr;
