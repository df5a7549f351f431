/*
 * Forwards spawner queries to the registered instance, clearing both outputs beforehand so that no
 * stale caller value survives.
 */
#include "game/actors/ActorSpawnerInterface.h"

ActorSpawnerInterface* ActorSpawnerInterface::Instance = nullptr;

bool ActorSpawnerInterface::Spawner(NHandle parent, NEntity*& entity, NHashedString& stream) {
  entity = nullptr;
  stream = NHashedString();
  // A spawner found without an entity counts as none.
  return Instance && Instance->FindSpawner(parent, entity, stream) && entity;
}
