/*
 * Takes an entity's name from its definition once the base class has applied its own data; one
 * shared key serves both lookup and serial tag.
 */
#include "engine/entity/NNameComponent.h"

namespace {
// Built on first call, so no other file's static initialisation can find it unconstructed.
const NHashedString& NameComponentKey() {
  static const NHashedString name("Name");
  return name;
}
}  // namespace

NNameComponent::NNameComponent() = default;
NNameComponent::~NNameComponent() = default;

void NNameComponent::ApplyDefinitionData(NDefFileNode const& node,
                                         NUtilVector<NString> const& strings, bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (const NString* text = node.Keys(NameComponentKey())) name = text->GetHashed();
}

NHashedString NNameComponent::GetSerialDataTag() { return NameComponentKey(); }

void NNameComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
