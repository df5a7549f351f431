/*
 * Holds the renderer registration pointer, null from static initialisation on.
 */
#include "engine/entity/NRenderInterface.h"

NRenderInterface* NRenderInterface::Instance = nullptr;
