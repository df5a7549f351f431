/*
 * Passes a reached checkpoint on to the game hook with the hint that ApplyDefinitionData read
 * earlier, so the definition has to be applied before the first DoCheckpointWith if the hint is to
 * arrive.
 */
#include "engine/entity/NCheckpointComponent.h"

#include "engine/entity/NEntityGameHooks.h"

NCheckpointComponent::NCheckpointComponent() = default;
NCheckpointComponent::~NCheckpointComponent() = default;

void NCheckpointComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                               bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  // Built on the first call and kept, so later definitions reuse the same key.
  static const NHashedString hintKey("Hint");
  if (const NString* text = node.Keys(hintKey)) hint = *text;
}

void NCheckpointComponent::DoCheckpointWith(NHandle other) {
  NEntityGameHooks::Get().GameDoCheckpoint(GetHandle(), other, hint);
}

NHashedString NCheckpointComponent::GetSerialDataTag() {
  static const NHashedString tag("Checkpoint");
  return tag;
}

// Both parameters stay untouched, so this class adds no keys and no strings.
void NCheckpointComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
