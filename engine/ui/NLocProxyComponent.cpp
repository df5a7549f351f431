/*
 * Collects key-to-section pairs from definition nodes into KeyToSection, one node per
 * ApplyDefinitionData call, and writes nothing when saving.
 */
#include "engine/ui/NLocProxyComponent.h"

NLocProxyComponent::NLocProxyComponent() = default;
NLocProxyComponent::~NLocProxyComponent() = default;

void NLocProxyComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                             bool fromSave) {
  // The base class sees the node first, even a null one or one that adds no mapping here.
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (node.Null) return;
  static const NHashedString keyName("Key");
  static const NHashedString textName("Text");
  static const NHashedString sectionName("Section");
  const NString* key = node.Keys(keyName);
  const NString* section = node.Keys(sectionName);
  // The text is not kept, but a node without one does not count.
  if (!key || !section || !node.Keys.exists(textName)) return;
  // The map takes the value before the key: the section is stored under the key.
  KeyToSection.insert(section->GetHashed(), key->GetHashed());
}

NHashedString NLocProxyComponent::GetSerialDataTag() {
  static const NHashedString tag("LocProxy");
  return tag;
}

void NLocProxyComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
