// The second half of the entity factory: destroying entities and saving their
// state into the live data set.

#include "engine/core/NQuickSort.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSerialResource.h"

namespace {

bool DeletedForGood(NEntity* entity) {
  const NDeleteComponent* component = entity->GetComponent<NDeleteComponent>();
  return component && component->deleted && component->permanent;
}

// The entity's GUID; none without a GUID component. A GUID component still
// holding no GUID counts as none: there is nothing to save or reserve under.
unsigned int DestructionGUIDOf(NEntity* entity) {
  const NGUIDComponent* component = entity->GetComponent<NGUIDComponent>();
  return component ? component->GetGUID() : NEntityFactory::kNoGUID;
}

// The save list, kept across saves so steady-state saving does not allocate.
// A component's save step that saves another entity takes a list of its own.
class SaveList {
 public:
  SaveList() : list_(inUse_ ? own_ : Shared()) {
    owner_ = !inUse_;
    inUse_ = true;
    list_.noShrink = true;
    list_.setSize(0);
  }
  ~SaveList() {
    if (owner_) inUse_ = false;
  }
  SaveList(const SaveList&) = delete;
  SaveList& operator=(const SaveList&) = delete;
  NUtilVector<NComponent*>& get() { return list_; }

 private:
  static NUtilVector<NComponent*>& Shared() {
    static NUtilVector<NComponent*> list;
    return list;
  }
  static inline bool inUse_ = false;
  NUtilVector<NComponent*> own_;
  NUtilVector<NComponent*>& list_;
  bool owner_ = false;
};

}  // namespace

void NEntityFactory::PreDestroyEntity(NEntity* entity, bool onlySaving) {
  NEntityGameHooks::Get().GamePreDestroyEntity(entity, onlySaving);
}

void NEntityFactory::DestroyEntity(NEntity* entity) {
  if (!entity) return;
  // Handles kept elsewhere go on waiting for the entity rebuilt under this
  // GUID, unless it is gone for good.
  const unsigned int guid = DestructionGUIDOf(entity);
  const unsigned int key = entity->GetHandle().GetKey();
  if (guid != kNoGUID && key != 0 && !DeletedForGood(entity))
    NHandleTable::GetInstance()->ReserveHandle(guid, key);
  UnlistEntity(entity);
  PreDestroyEntity(entity, false);
  SaveEntity(entity);
  delete entity;
}

void NEntityFactory::SaveEntity(NEntity* entity) {
  if (!entity) return;
  const unsigned int guid = DestructionGUIDOf(entity);
  if (guid == kNoGUID) return;
  NSerialResource* store = NSerialResource::GetInstance();
  // A run-time GUID is never built again once its entity is gone for good.
  // An authored one keeps its package with "Dead" in it, which is what
  // stops the next build.
  if (NSerialResource::IsAssignedGUID(guid) && DeletedForGood(entity)) {
    store->ClearSerialData(guid);
    return;
  }
  // Sections of components the entity no longer carries stay in the copy.
  NSerialDataPackage package = store->GetSerialData(guid, nullptr);
  SaveList scratch;
  NUtilVector<NComponent*>& components = scratch.get();
  entity->FillOutComponentList(components);
  if (components.size() > 1)
    QuickSort(components.begin(), components.size(), &NComponent::CompareComponents, nullptr);
  const NHashedString serialName = NSerialComponent::StaticGetClassName();
  for (NComponent* component : components) {
    if (component && component->IsA(serialName))
      static_cast<NSerialComponent*>(component)->SaveToSerialData(package);
  }
  store->SetSerialData(guid, package);
}

void NEntityFactory::ForceSaveAllEntities() {
  NUtilVector<NEntity*> entities;
  entities.setMinCapacity(AllEntities.size());
  for (auto& entry : AllEntities) entities.push(entry.key);
  NEntityGameHooks& hooks = NEntityGameHooks::Get();
  if (entities.size() > 1) QuickSort(entities.begin(), entities.size(), &CompareEntitiesForSaveOrder, &hooks);
  for (NEntity* entity : entities) {
    // A hook may have destroyed an entity further down the list.
    if (!AllEntities.exists(entity)) continue;
    hooks.GamePreDestroyEntity(entity, true);
    SaveEntity(entity);
    hooks.GamePostBuildEntity(entity);
  }
}

int NEntityFactory::CompareEntitiesForSaveOrder(NEntity* const* a, NEntity* const* b, void* game) {
  if (!a || !b || !*a || !*b || !game) return 0;
  const int order = static_cast<NEntityGameHooks*>(game)->GameCompareEntitiesForSaveOrder(a, b);
  // Entities the game does not order go in the order they were made, so the
  // saves, and the order a continue rebuilds them in, are the same in every
  // run whatever the addresses.
  if (order != 0) return order;
  return (*a)->CreationOrder < (*b)->CreationOrder ? -1 : ((*a)->CreationOrder > (*b)->CreationOrder ? 1 : 0);
}
