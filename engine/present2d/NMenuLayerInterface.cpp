/*
 * Falls back to one shared default object, so callers need no null check.
 */
#include "engine/present2d/NMenuLayerInterface.h"

NMenuLayerInterface* NMenuLayerInterface::Instance = nullptr;

NMenuLayerInterface& NMenuLayerInterface::Get() {
  static NMenuLayerInterface closed;
  return Instance ? *Instance : closed;
}
