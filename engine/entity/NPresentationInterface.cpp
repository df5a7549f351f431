/*
 * Defines the static pointer; NPlainEntity tests it before each use.
 */
#include "engine/entity/NPresentationInterface.h"

NPresentationInterface* NPresentationInterface::Instance = nullptr;
