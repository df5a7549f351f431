#include "engine/entity/NEntity.h"

namespace {
uint64_t NextCreationOrder() {
  static uint64_t next = 0;
  return next++;
}
}  // namespace

NEntity::NEntity() : CreationOrder(NextCreationOrder()) {}

NEntity::NEntity(const NEntity& other) : NRTTIBase(other), CreationOrder(NextCreationOrder()) {}

NEntity::~NEntity() {
  RemoveAllComponents();
  DefinitionName = NHashedString();
}

void NEntity::RemoveAllComponents() {
  for (auto& entry : Components) {
    NComponent* component = entry.value;
    if (!component) continue;
    // Unlist it under every name first, so it is deleted once and its
    // destructor never finds itself still listed. An alias that a dying
    // component's lookup inserts does not upset the walk: each step finds
    // the successor in the tree as it is now.
    for (auto& other : Components)
      if (other.value == component) other.value = nullptr;
    delete component;
  }
  Components.clear();
}

void NEntity::FillOutComponentList(NUtilVector<NComponent*>& out) const {
  for (const auto& entry : Components) out.push(entry.value);
}

namespace NEntityDetail {
NHashedString CollisionInterfaceClassName() {
  static const NHashedString name("NCollisionInterface");
  return name;
}
}  // namespace NEntityDetail
