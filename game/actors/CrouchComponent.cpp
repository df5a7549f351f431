/*
 * Implements the serial hooks of a component whose one value, the stance, is live state:
 * definition data goes straight to the base class, and saving writes nothing.
 */
#include "game/actors/CrouchComponent.h"

CrouchComponent::CrouchComponent() = default;
CrouchComponent::~CrouchComponent() = default;

void CrouchComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString CrouchComponent::GetSerialDataTag() {
  static const NHashedString tag("Crouch");
  return tag;
}

void CrouchComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
