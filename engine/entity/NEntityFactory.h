#pragma once
// The one place entities are built from definitions and listed. A build
// decides whether the entity may exist (one deleted for good in the live save
// data is not built again), makes it through the entity creation chain, gives
// it back the handle its GUID left reserved, creates and fills its components,
// lists it, reloads its saved state and lets the game and the components
// finish it.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NLogger.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NEntity.h"

class NComponent;
class NDefFileNode;
class NSeamReport;
class NSerialDataPackage;

class NEntityFactory {
 public:
  using EntityCreationCallback = NEntity* (*)(NHashedString);

  static constexpr unsigned int kNoGUID = 0xFFFFFFFFu;

  // Entity creation chain in registration order; null entries are skipped.
  static NUtilVector<EntityCreationCallback> EntityCreationCallbacks;
  // Every built entity not yet destroyed, by pointer, with the GUID it had
  // when its build finished. Change it only through ListEntity and
  // UnlistEntity, which keep the GUID index beside it.
  static NUtilMap<unsigned int, NEntity*> AllEntities;

  // Filled by the logic folder: the script component's post-serial step for
  // an entity that has one.
  static void (*ScriptPostSerial)(NEntity* entity, NHandle parent, bool loaded);
  // Filled by the gameplay folder: hands the build's definition name to the
  // entity's respawn component, when it has one.
  static void (*SetRespawnDefinition)(NEntity* entity, NHashedString definition);
  // Adds both hooks to the report, filled or not.
  static void ListSlots(NSeamReport& report);

  static void AddEntityCreationCallback(EntityCreationCallback callback);
  // The first entity a callback makes for the class name, or null.
  static NEntity* ConstructEntity(NHashedString className);
  // False when the live set's package for the definition's GUID has a
  // "Delete" section whose "Dead" is true.
  static bool AllowEntityCreation(NHashedString definition, unsigned int guid);
  // The definition's GUID rule applied to guid: the "GUID" children in
  // order, each hexadecimal "GUID" replacing it and "assign" or a bad text
  // keeping it, as the GUID component reads them.
  static unsigned int FindGUIDInDefinition(NHashedString definition, unsigned int guid);

  // Builds an entity of the class (null meaning the default "Entity"). Null,
  // with nothing left behind, when creation is refused or no creation
  // callback knows the class.
  static NEntity* BuildEntity(NHashedString definition, NHashedString className,
                              NHandle parent = NHandle(), unsigned int guid = kNoGUID);
  // Typed build: the class comes from the definition's "Class" child (T's
  // own class otherwise). An entity that turns out not to be a T is
  // destroyed again, unsaved, and null is returned.
  template <typename T>
  static T* BuildEntity(NHashedString definition, NHandle parent = NHandle(),
                        unsigned int guid = kNoGUID);

  // The finishing steps of a build; also run on their own to finish an
  // entity again after its definition was re-applied.
  static void PostBuildEntity(NEntity* entity, NHashedString definition, NHandle parent);
  static void SimplePostBuildEntity(NEntity* entity);
  static void HotLoadEntityData(NEntity* entity, NSerialDataPackage& package);

  // The listed entity with that GUID (the one made last when several share
  // it), or null. One index search, not a walk.
  static NEntity* FindEntityByGUID(unsigned int guid);
  static bool IsGUIDListed(unsigned int guid);

  static void ListEntity(NEntity* entity, unsigned int guid);
  static void UnlistEntity(NEntity* entity);

  // The entity's components once each (a component standing under alias
  // keys too is listed once), in ascending priority. Clears `out` first.
  static void FillOutUniqueComponentList(NEntity* entity, NUtilVector<NComponent*>& out);

  // The class name the definition's "Class" children give, or `fallback`.
  static NHashedString FindClassInDefinition(NHashedString definition, NHashedString fallback);
  // Undoes a build nobody received: unlists the entity, keeps its handle
  // reserved for its GUID, tells the game and deletes it, without saving.
  static void DiscardEntity(NEntity* entity);

  // Destroying and saving (NEntityDestruction.cpp).
  // The game's pre-destroy hook; onlySaving is true when the entity stays.
  static void PreDestroyEntity(NEntity* entity, bool onlySaving);
  // Keeps the entity's handle reserved for its GUID (unless it was deleted
  // for good), unlists it, lets the game react, saves it and deletes it.
  // Tells no followers.
  static void DestroyEntity(NEntity* entity);
  // Stores the entity's saved state in the live set under its GUID, over a
  // copy of the package stored before; an entity with a run-time GUID
  // deleted for good loses its package instead.
  static void SaveEntity(NEntity* entity);
  // Saves every listed entity in the game's save order (entities the game
  // does not order in the order they were made), between the game's
  // pre-destroy (with true) and post-build hooks; destroys nothing.
  static void ForceSaveAllEntities();
  // Comparator for the save order; game is the NEntityGameHooks. The game's
  // order, then the order the entities were made; 0 unless both entities
  // and the game are there.
  static int CompareEntitiesForSaveOrder(NEntity* const* a, NEntity* const* b, void* game);

 private:
  static NEntity* BuildEntityFromRoot(NDefFileNode const& root, NHashedString definition,
                                      NHashedString className, NHandle parent, unsigned int guid);
};

template <typename T>
T* NEntityFactory::BuildEntity(NHashedString definition, NHandle parent, unsigned int guid) {
  const NHashedString className = FindClassInDefinition(definition, T::StaticGetClassName());
  NEntity* entity = BuildEntity(definition, className, parent, guid);
  if (!entity) return nullptr;
  if (entity->IsA(T::StaticGetClassName())) return static_cast<T*>(entity);
  NLog("NEntityFactory: \"%s\" built a %s where a %s was asked for; discarded",
       definition.getString() ? definition.getString() : "", entity->GetClassName().getString(),
       T::StaticGetClassName().getString());
  DiscardEntity(entity);
  return nullptr;
}
