/*
 * Keeps the tags of an entity and finds live entities by them. Definitions fill Tags; the static
 * lookups walk NEntityFactory::AllEntities, test each entity through HasTag and decide by
 * CreationOrder. No index leads from a tag to its carriers, so each lookup costs a pass over the
 * whole list.
 */
#include "engine/logic/NTagComponent.h"

#include <algorithm>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"

namespace {
const NHashedString& TagName() {
  static const NHashedString name("Tag");
  return name;
}
const NHashedString& TagNameKey() {
  static const NHashedString name("Name");
  return name;
}

// The entity's tag component when it carries the tag.
bool Carries(NEntity* entity, NHashedString tag) {
  // A null entity, or one without a tag component, simply does not carry the tag.
  NTagComponent* tags = entity ? entity->GetComponent<NTagComponent>() : nullptr;
  return tags && tags->HasTag(tag);
}
}  // namespace

NTagComponent::NTagComponent() = default;

NTagComponent::~NTagComponent() = default;

void NTagComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                        bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  // Nothing is saved, so a save has no tags to give: only definitions do.
  if (fromSave) return;
  for (const NDefFileNode& child : node.Children) {
    if (child.Name != TagName()) continue;
    const NString* name = child.Keys(TagNameKey());
    if (!name) continue;
    // HasTag compares hashed names only, so a tag to be looked up must be interned without case as
    // well.
    const NHashedString tag = name->GetHashed(false);
    // Several definition nodes may name the same tag; the check keeps it listed once.
    if (!HasTag(tag)) Tags.push(tag);
  }
}

NHashedString NTagComponent::GetSerialDataTag() {
  static const NHashedString tag("NTag");
  return tag;
}

void NTagComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool NTagComponent::HasTag(NHashedString tag) const {
  for (const NHashedString& own : Tags)
    if (own == tag) return true;
  return false;
}

NEntity* NTagComponent::FindFirstWithTag(NHashedString tag) {
  NEntity* first = nullptr;
  for (auto& entry : NEntityFactory::AllEntities) {
    NEntity* entity = entry.key;
    if (!Carries(entity, tag)) continue;
    // The list comes in no useful order, so the smallest number seen so far is kept: creation
    // orders 7, 3 and 5 end with 3.
    if (!first || entity->CreationOrder < first->CreationOrder) first = entity;
  }
  return first;
}

void NTagComponent::FindAllWithTag(NHashedString tag, NUtilVector<NHandle>& out) {
  out.clear();
  std::vector<NEntity*> carriers;
  for (auto& entry : NEntityFactory::AllEntities)
    if (Carries(entry.key, tag)) carriers.push_back(entry.key);
  // Sorted while still entity pointers, because CreationOrder is read from the entity and the
  // handles are made only afterwards.
  std::sort(carriers.begin(), carriers.end(),
            [](const NEntity* a, const NEntity* b) { return a->CreationOrder < b->CreationOrder; });
  for (NEntity* entity : carriers) out.push(entity->GetHandle());
}
