#include "engine/entity/NEntityFactory.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/NQuickSort.h"
#include "engine/core/NSeamCheck.h"
#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NSerialResource.h"

namespace {

const NHashedString& GUIDName() {
  static const NHashedString name("GUID");
  return name;
}
const NHashedString& ClassName() {
  static const NHashedString name("Class");
  return name;
}
const NHashedString& FactoryNameKey() {
  static const NHashedString name("Name");
  return name;
}
const NHashedString& DeleteName() {
  static const NHashedString name("Delete");
  return name;
}
const NHashedString& FactoryDeadKey() {
  static const NHashedString name("Dead");
  return name;
}
const NHashedString& DefaultClassName() {
  static const NHashedString name("Entity");
  return name;
}
NHashedString SerialComponentName() { return NSerialComponent::StaticGetClassName(); }

const char* FactoryTextOf(NHashedString name) {
  const char* text = name == NHashedString() ? nullptr : name.getString();
  return text ? text : "";
}

// GUID to the listed entities holding it; kept beside AllEntities so that
// lookups by GUID are one search.
std::unordered_map<unsigned int, std::vector<NEntity*>>& GUIDIndex() {
  static std::unordered_map<unsigned int, std::vector<NEntity*>> index;
  return index;
}

void IndexRemove(unsigned int guid, NEntity* entity) {
  auto& index = GUIDIndex();
  auto it = index.find(guid);
  if (it == index.end()) return;
  std::vector<NEntity*>& holders = it->second;
  for (size_t i = 0; i < holders.size(); ++i) {
    if (holders[i] != entity) continue;
    holders[i] = holders.back();
    holders.pop_back();
    break;
  }
  if (holders.empty()) index.erase(it);
}

// The definition's GUID rule, read as the GUID component will read it: the
// "GUID" children in order, each hexadecimal text replacing the GUID and
// "assign" (or a bad text) keeping it, so the GUID checked and claimed here
// is the one the entity ends up with.
unsigned int GUIDRule(NDefFileNode const& root, unsigned int guid) {
  for (const NDefFileNode& child : root.Children) {
    if (child.Name != GUIDName()) continue;
    const NString* text = child.Keys(GUIDName());
    unsigned int value = 0;
    if (text && NGUIDComponent::ParseGUIDText(*text, value) == NGUIDComponent::TextKind::Value)
      guid = value;
  }
  return guid;
}

// False when the live data holds the GUID's entity as deleted for good.
bool AllowGUID(unsigned int ruled) {
  if (ruled == NEntityFactory::kNoGUID) return true;
  const NSerialDataPackage& package = NSerialResource::GetInstance()->GetSerialData(ruled, nullptr);
  for (const NDefFileNode& section : package.node.Children) {
    if (section.Name != DeleteName()) continue;
    const NString* dead = section.Keys(FactoryDeadKey());
    if (dead && (dead->Trimmed() ^ "true")) return false;
  }
  return true;
}

bool AllowFromRoot(NDefFileNode const& root, unsigned int guid) { return AllowGUID(GUIDRule(root, guid)); }

unsigned int FactoryGUIDOf(NEntity* entity) {
  const NGUIDComponent* component = entity->GetComponent<NGUIDComponent>();
  return component ? component->GetGUID() : NEntityFactory::kNoGUID;
}

// Scratch component lists for PostBuildEntity. A build may run inside
// another's post-load (a spawner building what it spawns), so each nesting
// level takes its own list; lists are kept and reused, never shrunk.
class ScratchList {
 public:
  ScratchList() {
    if (Free().empty()) {
      list_ = std::make_unique<NUtilVector<NComponent*>>();
      list_->noShrink = true;
    } else {
      list_ = std::move(Free().back());
      Free().pop_back();
    }
  }
  ~ScratchList() { Free().push_back(std::move(list_)); }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;
  NUtilVector<NComponent*>& get() { return *list_; }

 private:
  static std::vector<std::unique_ptr<NUtilVector<NComponent*>>>& Free() {
    static std::vector<std::unique_ptr<NUtilVector<NComponent*>>> free;
    return free;
  }
  std::unique_ptr<NUtilVector<NComponent*>> list_;
};

}  // namespace

NUtilVector<NEntityFactory::EntityCreationCallback> NEntityFactory::EntityCreationCallbacks;
NUtilMap<unsigned int, NEntity*> NEntityFactory::AllEntities;

// The hooks once: the list defines them and names them to the seam check.
#define NENTITY_FACTORY_SLOTS(X)      \
  X(NEntityFactory, ScriptPostSerial) \
  X(NEntityFactory, SetRespawnDefinition)

NENTITY_FACTORY_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NEntityFactory::ListSlots(NSeamReport& report) { NENTITY_FACTORY_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NENTITY_FACTORY_SLOTS

void NEntityFactory::AddEntityCreationCallback(EntityCreationCallback callback) {
  EntityCreationCallbacks.push(callback);
}

NEntity* NEntityFactory::ConstructEntity(NHashedString className) {
  for (EntityCreationCallback callback : EntityCreationCallbacks) {
    if (!callback) continue;
    if (NEntity* entity = callback(className)) return entity;
  }
  return nullptr;
}

bool NEntityFactory::AllowEntityCreation(NHashedString definition, unsigned int guid) {
  return AllowFromRoot(NDefMgr::GetInstance()->GetDefMapRef(definition), guid);
}

unsigned int NEntityFactory::FindGUIDInDefinition(NHashedString definition, unsigned int guid) {
  return GUIDRule(NDefMgr::GetInstance()->GetDefMapRef(definition), guid);
}

NEntity* NEntityFactory::BuildEntity(NHashedString definition, NHashedString className,
                                     NHandle parent, unsigned int guid) {
  return BuildEntityFromRoot(NDefMgr::GetInstance()->GetDefMapRef(definition), definition,
                             className, parent, guid);
}

NEntity* NEntityFactory::BuildEntityFromRoot(NDefFileNode const& root, NHashedString definition,
                                             NHashedString className, NHandle parent,
                                             unsigned int guid) {
  // An entity deleted for good in the live data is not built again.
  const unsigned int ruled = GUIDRule(root, guid);
  if (!AllowGUID(ruled)) return nullptr;
  if (className == NHashedString()) className = DefaultClassName();
  NEntity* entity = ConstructEntity(className);
  if (!entity) {
    NLog(
        "NEntityFactory: no entity creation callback makes class \"%s\" for definition \"%s\"; "
        "nothing built",
        FactoryTextOf(className), FactoryTextOf(definition));
    return nullptr;
  }
  if (ruled != kNoGUID) NHandleTable::GetInstance()->TryClaimHandleReservation(entity, ruled);
  entity->DefinitionName = definition;
  // Set before any definition data: a hexadecimal GUID in the definition
  // then replaces it, "assign" keeps it.
  if (guid != kNoGUID) entity->AddComponent<NGUIDComponent>()->SetGUID(guid);
  NDefinitionApplicator::ApplyDefinitionRoot(entity, root);
  ListEntity(entity, FactoryGUIDOf(entity));
  PostBuildEntity(entity, definition, parent);
  return entity;
}

void NEntityFactory::PostBuildEntity(NEntity* entity, NHashedString definition, NHandle parent) {
  if (!entity) return;
  ScratchList scratch;
  NUtilVector<NComponent*>& components = scratch.get();
  bool loaded = false;
  const unsigned int guid = FactoryGUIDOf(entity);
  NSerialResource* store = NSerialResource::GetInstance();
  if (guid != kNoGUID && store->HasSerialData(guid)) {
    // A copy: loading may change the store (a GUID given back drops its
    // package) while the sections are being read.
    const NSerialDataPackage package = store->GetSerialData(guid, &loaded);
    FillOutUniqueComponentList(entity, components);
    for (NComponent* component : components) {
      if (component->IsA(SerialComponentName()))
        static_cast<NSerialComponent*>(component)->LoadFromSerialData(package);
    }
  }
  NEntityGameHooks::Get().GamePostBuildEntity(entity);
  if (ScriptPostSerial) ScriptPostSerial(entity, parent, loaded);
  if (definition != NHashedString() && SetRespawnDefinition) SetRespawnDefinition(entity, definition);
  // Afresh: the steps above may have added components.
  FillOutUniqueComponentList(entity, components);
  for (NComponent* component : components) {
    if (component->IsA(SerialComponentName()))
      static_cast<NSerialComponent*>(component)->PostLoad(parent, loaded);
  }
  entity->PostBuildEntity();
}

void NEntityFactory::SimplePostBuildEntity(NEntity* entity) {
  NEntityGameHooks::Get().GamePostBuildEntity(entity);
}

void NEntityFactory::HotLoadEntityData(NEntity* entity, NSerialDataPackage& package) {
  NEntityGameHooks::Get().GameHotLoadEntityData(entity, package);
}

NEntity* NEntityFactory::FindEntityByGUID(unsigned int guid) {
  auto& index = GUIDIndex();
  auto it = index.find(guid);
  if (it == index.end()) return nullptr;
  // The one made last: where the entities lie in memory differs from run
  // to run, the order they were made in does not.
  NEntity* best = nullptr;
  for (NEntity* entity : it->second)
    if (!best || best->CreationOrder < entity->CreationOrder) best = entity;
  return best;
}

bool NEntityFactory::IsGUIDListed(unsigned int guid) {
  return GUIDIndex().count(guid) != 0;
}

void NEntityFactory::ListEntity(NEntity* entity, unsigned int guid) {
  if (!entity) return;
  if (const unsigned int* old = AllEntities(entity)) IndexRemove(*old, entity);
  AllEntities.insert(guid, entity);
  GUIDIndex()[guid].push_back(entity);
}

void NEntityFactory::UnlistEntity(NEntity* entity) {
  const unsigned int* guid = AllEntities(entity);
  if (!guid) return;
  IndexRemove(*guid, entity);
  AllEntities.remove(entity);
}

void NEntityFactory::FillOutUniqueComponentList(NEntity* entity, NUtilVector<NComponent*>& out) {
  out.noShrink = true;
  out.setSize(0);
  if (!entity) return;
  entity->FillOutComponentList(out);
  // A component under alias keys is listed once per key; keep its first.
  unsigned kept = 0;
  for (unsigned i = 0; i < out.size(); ++i) {
    NComponent* component = out[i];
    if (!component) continue;
    bool seen = false;
    for (unsigned j = 0; j < kept && !seen; ++j) seen = out[j] == component;
    if (!seen) out[kept++] = component;
  }
  out.setSize(kept);
  if (out.size() > 1) QuickSort(out.begin(), out.size(), &NComponent::CompareComponents, nullptr);
}

NHashedString NEntityFactory::FindClassInDefinition(NHashedString definition,
                                                    NHashedString fallback) {
  const NDefFileNode& root = NDefMgr::GetInstance()->GetDefMapRef(definition);
  if (root.Null) return fallback;
  NHashedString className = fallback;
  for (const NDefFileNode& child : root.Children) {
    if (child.Name != ClassName()) continue;
    if (const NString* name = child.Keys(FactoryNameKey())) className = name->GetHashed();
  }
  return className;
}

void NEntityFactory::DiscardEntity(NEntity* entity) {
  if (!entity) return;
  UnlistEntity(entity);
  // Handles kept elsewhere go on waiting for the entity of this GUID.
  const unsigned int guid = FactoryGUIDOf(entity);
  if (guid != kNoGUID) NHandleTable::GetInstance()->ReserveHandle(guid, entity->GetHandle().GetKey());
  NEntityGameHooks::Get().GamePreDestroyEntity(entity, false);
  delete entity;
}
