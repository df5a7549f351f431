/*
 * A saved component with no state of its own: definition data and the load step go straight to the
 * base class, its tag is a fixed name, and saving adds nothing to the section.
 */
#include "game/frame/_SampleComponent.h"

_SampleComponent::_SampleComponent() = default;
_SampleComponent::~_SampleComponent() = default;

void _SampleComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

void _SampleComponent::PostLoad(NHandle parent, bool loaded) { NSerialComponent::PostLoad(parent, loaded); }

NHashedString _SampleComponent::GetSerialDataTag() {
  static const NHashedString tag("_Sample");
  return tag;
}

void _SampleComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
