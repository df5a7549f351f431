/*
 * Stores entities as handles and turns each back into a pointer only when it is needed, so a
 * lookup can come back null. Clearing either destroys the entities at once and empties their
 * slots, or, when deferred, only asks them to delete themselves through their NDeleteComponent and
 * leaves them listed. SweepDeletedEntities later destroys the dynamic entities whose component
 * reports deleted; it does not walk the persistent ones.
 */
#include "engine/app/NBaseGame.h"

#include "engine/app/NAppServices.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"

// The engine's entity lists: the dynamic entities and the persistent ones by
// name, held by handle, cleared in groups and swept after each game step.

void NBaseGame::DestroyListedEntity(NEntity* entity) { NEntityFactory::DestroyEntity(entity); }

namespace {
NEntity* Live(NHandle handle) { return Cast<NEntity>(static_cast<NRTTIBase*>(handle)); }

// An empty class list matches nothing: ClearDynamicEntitiesOfType then touches no entity, while
// ClearDynamicEntitiesNotOfType takes every live one.
bool OfAnyClass(NEntity* entity, const NUtilVector<NHashedString>& classNames) {
  for (const NHashedString& name : classNames)
    if (entity->IsA(name)) return true;
  return false;
}

// An entity without an NDeleteComponent is left as it is, so a deferred clear has no effect on it.
void MarkForDeletion(NEntity* entity) {
  if (!entity) return;
  if (NDeleteComponent* deletion = entity->GetComponent<NDeleteComponent>()) deletion->TryDelete(false);
}

void SetVisible(NEntity* entity, bool visible) {
  if (entity && NAppServices::SetEntityVisibility) NAppServices::SetEntityVisibility(entity, visible);
}
}  // namespace

void NBaseGame::AddDynamicEntity(NEntity* entity) {
  if (entity) dynamicEntities.push(entity->GetHandle());
}

void NBaseGame::SetPersistentEntity(NHashedString name, NEntity* entity) {
  // Null stores an empty handle under the name; it does not remove the entry.
  persistentEntities.insert(entity ? entity->GetHandle() : NHandle(), name);
}

NEntity* NBaseGame::GetPersistentEntity(NHashedString name) {
  const NHandle* handle = persistentEntities(name);
  return handle ? Live(*handle) : nullptr;
}

void NBaseGame::ClearPersistentEntities(bool deferred) {
  if (deferred) {
    for (auto& node : persistentEntities) MarkForDeletion(Live(node.value));
    return;
  }
  for (auto& node : persistentEntities) {
    NEntity* entity = Live(node.value);
    // Emptied before the destruction, so code that runs during it finds no handle to the dying
    // entity here.
    node.value = NHandle();
    DestroyListedEntity(entity);
  }
  persistentEntities.clear();
}

void NBaseGame::ClearDynamicEntities(bool deferred) {
  if (deferred) {
    for (unsigned i = 0; i < dynamicEntities.size(); ++i) MarkForDeletion(Live(dynamicEntities[i]));
    return;
  }
  for (unsigned i = 0; i < dynamicEntities.size(); ++i) {
    NEntity* entity = Live(dynamicEntities[i]);
    dynamicEntities[i] = NHandle();
    DestroyListedEntity(entity);
  }
  dynamicEntities.clear();
}

void NBaseGame::ClearDynamicEntitiesOfType(NUtilVector<NHashedString> classNames, bool deferred) {
  ClearDynamicEntitiesMatching(classNames, true, deferred);
}

void NBaseGame::ClearDynamicEntitiesNotOfType(NUtilVector<NHashedString> classNames, bool deferred) {
  ClearDynamicEntitiesMatching(classNames, false, deferred);
}

void NBaseGame::ClearDynamicEntitiesMatching(const NUtilVector<NHashedString>& classNames, bool ofType,
                                             bool deferred) {
  for (unsigned i = 0; i < dynamicEntities.size();) {
    NEntity* entity = Live(dynamicEntities[i]);
    // With ofType false, an entity of a listed class gives true != false and is kept; one of
    // another class goes on to be cleared.
    if (!entity || OfAnyClass(entity, classNames) != ofType) {
      ++i;
      continue;
    }
    if (deferred) {
      MarkForDeletion(entity);
      ++i;
      continue;
    }
    // Another entry takes index i after the erase, so i is not advanced here.
    dynamicEntities.erase(i);
    DestroyListedEntity(entity);
  }
}

void NBaseGame::ToggleDynamicEntityVisibility(bool visible) {
  for (unsigned i = 0; i < dynamicEntities.size(); ++i) SetVisible(Live(dynamicEntities[i]), visible);
}

void NBaseGame::TogglePersistentEntityVisibility(bool visible) {
  for (auto& node : persistentEntities) SetVisible(Live(node.value), visible);
}

void NBaseGame::SweepDeletedEntities() {
  for (unsigned i = 0; i < dynamicEntities.size();) {
    NEntity* entity = Live(dynamicEntities[i]);
    NDeleteComponent* deletion = entity ? entity->GetComponent<NDeleteComponent>() : nullptr;
    if (!deletion || !deletion->deleted) {
      ++i;
      continue;
    }
    // Followers are told while the entity and its component still exist.
    deletion->NotifyFollowers();
    dynamicEntities[i] = NHandle();
    DestroyListedEntity(entity);
    // Destroying may have changed the list; only erase a slot still there.
    if (i < dynamicEntities.size()) dynamicEntities.erase(i);
  }
}
