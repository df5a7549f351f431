/*
 * Creates the storefront object on first request and deletes it on demand.
 */
#include "engine/app/NSteamworks.h"

NSteamworks* NSteamworks::Instance = nullptr;

NSteamworks* NSteamworks::GetInstance() {
  if (!Instance) Instance = new NSteamworks;
  return Instance;
}

void NSteamworks::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}
