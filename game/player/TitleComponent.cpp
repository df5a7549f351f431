/*
 * Reads two hashed keys from an entity's definition and looks the localised text up again each
 * time the title is asked for, so no resolved string is kept here.
 */
#include "game/player/TitleComponent.h"

#include "game/frame/VorlikGame.h"

TitleComponent::TitleComponent() = default;
TitleComponent::~TitleComponent() = default;

void TitleComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString textKey("Text");
  static const NHashedString sectionKey("Section");
  // A key missing from the node leaves its field as it was, so definition data applied later can
  // replace one of the two alone.
  if (const NString* text = node.Keys(textKey)) Text = text->GetHashed();
  if (const NString* section = node.Keys(sectionKey)) Section = section->GetHashed();
}

NHashedString TitleComponent::GetSerialDataTag() {
  static const NHashedString tag("Title");
  return tag;
}

void TitleComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

NString TitleComponent::GetTitle() {
  // Asked without making a game object where there is none.
  if (VorlikGame* game = VorlikGame::Running())
    return game->ResolveLocSource("Strings", Section, Text);
  return VorlikGame::ResolveLocSource(NString(), NString(), "Strings", Section, Text);
}
