/*
 * Keeps an entity's renderables in a map from name to pointer and applies visibility, parameter
 * flushes and deletion to the whole map. Two levels of visibility run through it: SetVisibility
 * records the flag that is saved and then calls SetDrawnVisibility, which touches only the
 * renderables and the shadow. Loading fills the flag first and PostLoad hands it on. Before a
 * renderable is deleted or forgotten it leaves the renderer's groups, which would otherwise keep a
 * pointer to it.
 */
#include "engine/present2d/NRenderableComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/present2d/NShadowComponent.h"
#include "engine/renderer/NRenderable.h"
#include "engine/renderer/NRenderer.h"

namespace {
// Loading and saving share this one key, so the flag is read back under the name it was written
// with.
const NHashedString& PreservedVisKey() {
  static const NHashedString key("bPreservedVis");
  return key;
}

void TakeOutOfGroups(NRenderableInterface* renderable) {
  if (renderable && NRenderer::Instance) NRenderer::Instance->RemoveRenderableFromAll(renderable);
}
}  // namespace

NRenderableComponent::NRenderableComponent() = default;

NRenderableComponent::~NRenderableComponent() { DeleteRenderables(); }

void NRenderableComponent::AddRenderable(NRenderableInterface* renderable, NHashedString name) {
  NRenderableInterface** slot = renderables(name);
  // Read before the insert, which overwrites the slot and with it the last pointer this name had
  // to the old renderable.
  NRenderableInterface* old = slot ? *slot : nullptr;
  renderables.insert(renderable, name);
  if (!old || old == renderable) return;
  // Replaced: left in its groups it would still be drawn, and nothing would
  // ever delete it.
  for (auto& entry : renderables)
    if (entry.value == old) return;
  TakeOutOfGroups(old);
  delete old;
}

NRenderableInterface* NRenderableComponent::GetRenderableByName(NHashedString name) {
  NRenderableInterface** slot = renderables(name);
  return slot ? *slot : nullptr;
}

NHashedString NRenderableComponent::GetNameByRenderable(NRenderableInterface* renderable) {
  for (auto& entry : renderables)
    if (entry.value == renderable) return entry.key;
  return gEmptyStr;
}

void NRenderableComponent::SetVisibility(bool visible) {
  visibility = visible;
  SetDrawnVisibility(visible);
}

void NRenderableComponent::SetDrawnVisibility(bool visible) {
  for (auto& entry : renderables)
    if (entry.value) entry.value->visible = visible;
  // A hidden entity leaves no shadow behind.
  NShadowComponent* shadow = Owner ? Owner->GetComponent<NShadowComponent>() : nullptr;
  if (shadow && shadow->shadowRenderable) shadow->shadowRenderable->visible = visible;
}

// Answers from what is drawn, not from the saved flag: in the dark half of a blink it returns
// false while visibility is still true.
bool NRenderableComponent::GetVisibility() {
  for (auto& entry : renderables)
    if (entry.value && entry.value->visible) return true;
  return false;
}

void NRenderableComponent::FlushParams() {
  for (auto& entry : renderables)
    if (entry.value) entry.value->FlushParams();
}

void NRenderableComponent::RemoveRenderables() {
  for (auto& entry : renderables) TakeOutOfGroups(entry.value);
  renderables.clear();
}

void NRenderableComponent::DeleteRenderables() {
  for (auto& entry : renderables) {
    // A local copy is needed because the loop below also nulls the entry being visited. With one
    // renderable under two names, the second entry is then null and is skipped.
    NRenderableInterface* renderable = entry.value;
    if (!renderable) continue;
    // Every other name holding it lets go first, so it is deleted once.
    for (auto& other : renderables)
      if (other.value == renderable) other.value = nullptr;
    TakeOutOfGroups(renderable);
    delete renderable;
  }
  renderables.clear();
}

void NRenderableComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                               bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  DoEZLoad(node, PreservedVisKey(), visibility);
}

void NRenderableComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  // ApplyDefinitionData changed only the flag, so the renderables and the shadow still have to be
  // given it here.
  SetVisibility(visibility);
}

NHashedString NRenderableComponent::GetSerialDataTag() {
  static const NHashedString tag("Renderable");
  return tag;
}

void NRenderableComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, PreservedVisKey(), visibility);
}
