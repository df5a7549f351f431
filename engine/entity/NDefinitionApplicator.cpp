/*
 * Builds an entity's components from a definition tree in two passes over the root's children.
 * Both passes go through GetComponent, so the creation callbacks are asked for the same tag again
 * and must return the component made before, or the data would land on a second one.
 */
#include "engine/entity/NDefinitionApplicator.h"

#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NDefinedComponent.h"
#include "engine/entity/NEntity.h"

NUtilVector<NDefinitionApplicator::CreationCallback> NDefinitionApplicator::CreationCallbacks;

void NDefinitionApplicator::AddCreationCallback(CreationCallback callback) {
  CreationCallbacks.push(callback);
}

NDefinedComponent* NDefinitionApplicator::GetComponent(NEntity* entity, NHashedString tag) {
  for (CreationCallback callback : CreationCallbacks) {
    if (!callback) continue;
    if (NDefinedComponent* component = callback(entity, tag)) return component;
  }
  return nullptr;
}

void NDefinitionApplicator::ApplyDefinition(NEntity* entity, NHashedString definition) {
  ApplyDefinitionRoot(entity, NDefMgr::GetInstance()->GetDefMapRef(definition));
}

void NDefinitionApplicator::ApplyDefinitionRoot(NEntity* entity, NDefFileNode const& root) {
  if (!entity) return;
  static const NUtilVector<NString> noStrings;
  // Every component exists before any of them reads its data.
  for (const NDefFileNode& child : root.Children) GetComponent(entity, child.Name);
  for (const NDefFileNode& child : root.Children) {
    // A child whose tag no callback answers is skipped without an error; children sharing a tag
    // are applied in order.
    if (NDefinedComponent* component = GetComponent(entity, child.Name))
      component->ApplyDefinitionData(child, noStrings, false);
  }
}
