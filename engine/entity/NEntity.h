#pragma once
// The engine's game object: a handle-addressable owner of components, keyed
// by hashed class name, plus the name of the definition it was built from.
// Also the lookups between related objects: GetComponent<T> on one entity and
// Resolve<T> from any engine object to a related entity or component.

#include <cstdint>
#include <type_traits>

#include "engine/core/NHashedString.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NCollisionOwnerInterface.h"
#include "engine/entity/NComponent.h"

class NEntity : public NRTTIBase {
  NRTTI_DECLARE(NEntity, NRTTIBase)

 public:
  NEntity();
  // A copy is a new, empty entity; assignment changes nothing.
  NEntity(const NEntity& other);
  NEntity& operator=(const NEntity&) { return *this; }
  ~NEntity() override;

  // Called by the factory as the very last step of building.
  virtual void PostBuildEntity() {}

  // The component of class T or of a class derived from T, or null. A hit
  // found by walking the components is remembered under T's name (an alias
  // entry), so later lookups of T are one search.
  template <typename T>
  T* GetComponent();

  // The existing component that GetComponent<T> finds, or a new T adopted by
  // this entity.
  template <typename T>
  T* AddComponent();

  // Deletes every component exactly once, however many names it stands
  // under, and empties the map.
  void RemoveAllComponents();
  // Appends one pointer per map entry in map order (aliases included); does
  // not clear the list first.
  void FillOutComponentList(NUtilVector<NComponent*>& out) const;

  // Owned components by class name; one component may stand under several
  // names. Walks go in hashed-id order.
  NUtilMap<NComponent*, NHashedString> Components;
  // The null name for an entity made directly.
  NHashedString DefinitionName;
  // Rises with every entity made in this run (copies included). Lookups
  // that must pick one of several entities order by it, never by address,
  // so they pick the same one on every run.
  const uint64_t CreationOrder;
};

template <typename T>
T* NEntity::GetComponent() {
  static_assert(std::is_base_of_v<NComponent, T>, "GetComponent takes a component class");
  const NHashedString name = T::StaticGetClassName();
  if (NUtilMapNode<NComponent*, NHashedString>* node = Components.find(name)) {
    NComponent* component = node->value;
    return component && component->IsA(name) ? static_cast<T*>(component) : nullptr;
  }
  for (auto& entry : Components) {
    NComponent* component = entry.value;
    if (component && component->IsA(name)) {
      Components.insert(component, name);
      return static_cast<T*>(component);
    }
  }
  return nullptr;
}

template <typename T>
T* NEntity::AddComponent() {
  if (T* existing = GetComponent<T>()) return existing;
  T* component = new T();
  component->Owner = this;
  component->OnSetOwner();
  Components.insert(component, T::StaticGetClassName());
  return component;
}

namespace NEntityDetail {
// Longest real chain: shape, spatial component, entity, component. A budget
// well above it stops a collision owner chain that loops back on itself.
constexpr int kResolveHops = 16;

NHashedString CollisionInterfaceClassName();

template <typename T>
T* Resolve(NRTTIBase* object, int hops) {
  if (!object || hops <= 0) return nullptr;
  const NHashedString name = T::StaticGetClassName();
  if (object->IsA(name)) return static_cast<T*>(object);
  const bool isComponent = object->IsA(NComponent::StaticGetClassName());
  const bool isShape = !isComponent && object->IsA(CollisionInterfaceClassName());
  // A shape without a controller, or without a registered collision
  // subsystem, has no owner to hop to.
  auto shapeOwner = [object]() -> NRTTIBase* {
    NCollisionOwnerInterface* collision = NCollisionOwnerInterface::Instance;
    return collision ? collision->GetCollisionOwner(object) : nullptr;
  };
  if (T::StaticIsA(NEntity::StaticGetClassName())) {
    if (isComponent) return Resolve<T>(static_cast<NComponent*>(object)->Owner, hops - 1);
    if (isShape) return Resolve<T>(shapeOwner(), hops - 1);
    return nullptr;
  }
  if constexpr (std::is_base_of_v<NComponent, T>) {
    if (T::StaticIsA(NComponent::StaticGetClassName())) {
      if (object->IsA(NEntity::StaticGetClassName())) return static_cast<NEntity*>(object)->GetComponent<T>();
      if (isComponent) return Resolve<T>(static_cast<NComponent*>(object)->Owner, hops - 1);
      if (isShape) return Resolve<T>(shapeOwner(), hops - 1);
      return nullptr;
    }
  }
  return nullptr;
}
}  // namespace NEntityDetail

// From any engine object to a related T: the object itself, a component's
// owner entity, an entity's component, a component's sibling, or whatever
// stands behind a collision shape's controller. Null when a hop finds nothing.
template <typename T>
T* Resolve(NRTTIBase* object) {
  return NEntityDetail::Resolve<T>(object, NEntityDetail::kResolveHops);
}
