#pragma once
// Turns the children of a definition into components. Each child names a
// component by a tag; the creation callbacks, asked in registration order,
// find or add the component for a tag. All components are made first, then
// each child's node is applied to its component, so a component may look up
// its siblings while it reads its data.

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"

class NDefFileNode;
class NDefinedComponent;
class NEntity;

class NDefinitionApplicator {
 public:
  using CreationCallback = NDefinedComponent* (*)(NEntity*, NHashedString);

  // Appended in registration order, never removed; null entries are skipped.
  static NUtilVector<CreationCallback> CreationCallbacks;

  static void AddCreationCallback(CreationCallback callback);
  // The first non-null answer of the callbacks, or null.
  static NDefinedComponent* GetComponent(NEntity* entity, NHashedString tag);
  // Creates and fills the entity's components from the named definition; a
  // definition that does not exist builds nothing.
  static void ApplyDefinition(NEntity* entity, NHashedString definition);
  // The same from a definition root already looked up.
  static void ApplyDefinitionRoot(NEntity* entity, NDefFileNode const& root);
};
