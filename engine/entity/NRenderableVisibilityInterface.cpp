/*
 * Holds the visibility registration pointer, which starts out as null.
 */
#include "engine/entity/NRenderableVisibilityInterface.h"

NRenderableVisibilityInterface* NRenderableVisibilityInterface::Instance = nullptr;
