/*
 * Reads the two pushing flags from an entity's definition and queues displacements, in call order,
 * for the spatial component to carry out.
 */
#include "engine/physics/NPusherComponent.h"

NPusherComponent::NPusherComponent() { PushAttempts.noShrink = true; }
NPusherComponent::~NPusherComponent() = default;

void NPusherComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString canBePushed("CanBePushed");
  static const NHashedString canPush("CanPush");
  // A lacking key leaves its flag as it stands, so a later definition can change one flag without
  // resetting the other.
  if (const NString* text = node.Keys(canBePushed)) CanBePushed = *text ^ "true";
  if (const NString* text = node.Keys(canPush)) CanPush = *text ^ "true";
}

NHashedString NPusherComponent::GetSerialDataTag() {
  static const NHashedString tag("Pusher");
  return tag;
}

void NPusherComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NPusherComponent::QueuePushAttempt(NHandle target, NVec3 delta) { PushAttempts.push(PushAttempt{target, delta}); }
