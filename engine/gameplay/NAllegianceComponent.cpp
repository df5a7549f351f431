/*
 * Maps a definition's side name to an enum value and compares the sides of two components, which
 * may be null. Before a known name is read, a component counts as None.
 */
#include "engine/gameplay/NAllegianceComponent.h"

void NAllegianceComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                               bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString nameKey("Name");
  static const NHashedString sides[] = {NHashedString("None"), NHashedString("Player"),
                                        NHashedString("Enemy"), NHashedString("Environmental")};
  const NString* name = node.Keys(nameKey);
  if (!name) return;
  const NHashedString side = name->GetHashed();
  // The position in the table is the enum value, so both must keep one order: "Enemy" at 2 gives
  // Allegiance_Enemy.
  for (int32_t i = 0; i < 4; ++i)
    if (side == sides[i]) Allegiance = EAllegiance(i);
}

NHashedString NAllegianceComponent::GetSerialDataTag() {
  static const NHashedString tag("Allegiance");
  return tag;
}

void NAllegianceComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool NAllegianceComponent::IsEnemy(NAllegianceComponent* a, NAllegianceComponent* b) {
  return a && b && a->Allegiance != b->Allegiance;
}

bool NAllegianceComponent::IsFriendly(NAllegianceComponent* a, NAllegianceComponent* b) {
  // Two components on None agree, so they are friendly.
  return !a || !b || a->Allegiance == b->Allegiance;
}
