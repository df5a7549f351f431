/*
 * Hides an entity's renderable and, for a fully hidden entity, has it deleted at PostLoad; Fully
 * is therefore read in ApplyDefinitionData, which has to run before PostLoad.
 */
#include "game/items/HiddenComponent.h"

#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/present2d/NRenderableComponent.h"

HiddenComponent::HiddenComponent() { UpdateVisibility(); }
HiddenComponent::~HiddenComponent() = default;

void HiddenComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                          bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString fullyKey("Fully");
  // Only the word counts: "TRUE" sets the flag, while "1" or "yes" leaves it as it was.
  if (const NString* fully = node.Keys(fullyKey))
    if (fully->GetLower() == "true") Fully = true;
  UpdateVisibility();
}

void HiddenComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  if (!Fully) return;
  if (NDeleteComponent* deleter = Resolve<NDeleteComponent>(this)) deleter->TryDelete(false);
}

NHashedString HiddenComponent::GetSerialDataTag() {
  static const NHashedString tag("Hidden");
  return tag;
}

void HiddenComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

// ShouldBeVisible is constantly false, so each call hides; without a renderable there is nothing
// to do.
void HiddenComponent::UpdateVisibility() {
  if (NRenderableComponent* renderable = Resolve<NRenderableComponent>(this))
    renderable->SetVisibility(ShouldBeVisible());
}
