/*
 * Provides storage for the registration pointer, null before any code runs.
 */
#include "engine/entity/NRNGInterface.h"

NRNGInterface* NRNGInterface::Instance = nullptr;
