/*
 * Fills both life counts from the definition first and then from a save, and writes them back
 * under the same two keys.
 */
#include "game/player/LivesComponent.h"

#include "engine/deffile/NDefFile.h"

LivesComponent::LivesComponent() = default;
LivesComponent::~LivesComponent() = default;

void LivesComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString kDefault("Default");
  if (const NString* value = node.Keys(kDefault)) {
    Lives = value->GetInt();
    StartingLives = Lives;
  }
  // Each field is assigned when its own load succeeds: a "Default" of 3 with a saved "Lives" of 1
  // and no "StartingLives" ends as 1 remaining and 3 starting.
  int saved = 0;
  if (DoEZLoad(node, NHashedString("Lives"), saved)) Lives = saved;
  if (DoEZLoad(node, NHashedString("StartingLives"), saved)) StartingLives = saved;
}

NHashedString LivesComponent::GetSerialDataTag() {
  static const NHashedString tag("Lives");
  return tag;
}

void LivesComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, NHashedString("Lives"), int(Lives));
  DoEZSave(section, NHashedString("StartingLives"), int(StartingLives));
}
