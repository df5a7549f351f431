/*
 * Reads an entity's collecting role from its definition into two independent flags, which other
 * code tests.
 */
#include "engine/gameplay/NCollectComponent.h"

NCollectComponent::NCollectComponent() = default;

NCollectComponent::~NCollectComponent() = default;

void NCollectComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString roleKey("Role");
  const NString* role = node.Keys(roleKey);
  if (!role) return;
  // The flags are only ever raised here, so applying two definitions with different roles leaves
  // both set; unknown text changes neither.
  if (*role ^ "collectable") bIsCollectable = true;
  if (*role ^ "collector") bIsCollector = true;
}

NHashedString NCollectComponent::GetSerialDataTag() {
  static const NHashedString tag("Collect");
  return tag;
}

void NCollectComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
