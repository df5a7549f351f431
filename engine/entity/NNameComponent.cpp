#include "engine/entity/NNameComponent.h"

namespace {
const NHashedString& NameKey() {
  static const NHashedString name("Name");
  return name;
}
}  // namespace

NNameComponent::NNameComponent() = default;
NNameComponent::~NNameComponent() = default;

void NNameComponent::ApplyDefinitionData(NDefFileNode const& node,
                                         NUtilVector<NString> const& strings, bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  if (const NString* text = node.Keys(NameKey())) name = text->GetHashed();
}

NHashedString NNameComponent::GetSerialDataTag() { return NameKey(); }

void NNameComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
