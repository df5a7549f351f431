/*
 * Holds the shared physics pointer, null until something is registered.
 */
#include "engine/entity/NSpatialInterface.h"

NSpatialInterface* NSpatialInterface::Instance = nullptr;
