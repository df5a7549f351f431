/*
 * Stores one weak link per entity and walks these links to find who finally stands behind it.
 * Loading and saving use the same key, so a saved link reads back through ApplyDefinitionData.
 */
#include "engine/entity/NHandlerComponent.h"

#include <vector>

#include "engine/entity/NEntity.h"

namespace {
const NHashedString& MyHandlerKey() {
  static const NHashedString name("MyHandler");
  return name;
}
}  // namespace

NHandlerComponent::NHandlerComponent() = default;
NHandlerComponent::~NHandlerComponent() = default;

NHandle NHandlerComponent::GetOutermostHandler() {
  // Chains are a few links long; the list of components passed only has to
  // catch one that loops back on itself.
  std::vector<const NHandlerComponent*> passed;
  NHandlerComponent* current = this;
  for (;;) {
    NRTTIBase* target = current->handler;
    if (!target) return NRTTIBase::GetHandle(current->Owner);
    NHandlerComponent* next = Resolve<NHandlerComponent>(target);
    if (!next) return current->handler;
    passed.push_back(current);
    // The current component is already in the list, so one that is its own handler also stops
    // here. With A handled by B and B by A, a walk from A reaches B, finds A again and returns B's
    // handle to A.
    for (const NHandlerComponent* seen : passed)
      if (seen == next) return current->handler;
    current = next;
  }
}

void NHandlerComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  DoEZLoad(node, MyHandlerKey(), handler);
}

NHashedString NHandlerComponent::GetSerialDataTag() {
  static const NHashedString tag("Handler");
  return tag;
}

void NHandlerComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, MyHandlerKey(), handler);
}
