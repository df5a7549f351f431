/*
 * Lets a player component read controls through the one NControlConfig, but only while the game is
 * running. Each player query checks the pause state first and answers false or 0 when paused,
 * without asking the configuration. The AI component has no control queries here; both pass their
 * definition data on to NDefinedComponent and differ in their serial tag.
 */
#include "engine/input/NControllerComponent.h"

#include "engine/app/NBaseGame.h"
#include "engine/input/NControlConfig.h"

namespace {
// Shared by the edge and level queries, so a press and its release are judged at the same point.
constexpr float kThreshold = 0.5f;
}  // namespace

NHashedString NControllerComponent::GetSerialDataTag() {
  static const NHashedString tag("Controller");
  return tag;
}

// ---- Player ----

void NPlayerControllerComponent::ApplyDefinitionData(NDefFileNode const& node,
                                                     NUtilVector<NString> const& strings, bool fromSave) {
  NDefinedComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString NPlayerControllerComponent::GetSerialDataTag() {
  static const NHashedString tag("PlayerController");
  return tag;
}

void NPlayerControllerComponent::CollateSerialData(NDefFileNode&, NUtilVector<NString>&) {}

bool NPlayerControllerComponent::GamePaused() {
  NBaseGame* game = NBaseGame::GetInstance();
  // Without a game object nothing counts as paused, and the queries go through.
  return game && game->GamePaused();
}

float NPlayerControllerComponent::GetValue(NHashedString group, NHashedString control) {
  return GamePaused() ? 0.0f : NControlConfig::GetInstance()->GetValue(group, control);
}

bool NPlayerControllerComponent::IsDownEdge(NHashedString group, NHashedString control) {
  return !GamePaused() && NControlConfig::GetInstance()->IsDownEdge(group, control, kThreshold);
}

bool NPlayerControllerComponent::IsUpEdge(NHashedString group, NHashedString control) {
  return !GamePaused() && NControlConfig::GetInstance()->IsUpEdge(group, control, kThreshold);
}

bool NPlayerControllerComponent::IsDown(NHashedString group, NHashedString control) {
  return !GamePaused() && NControlConfig::GetInstance()->IsDown(group, control, kThreshold);
}

bool NPlayerControllerComponent::IsUp(NHashedString group, NHashedString control) {
  // During a pause both IsDown and IsUp answer false, so one can't be taken as the opposite of the
  // other.
  return !GamePaused() && NControlConfig::GetInstance()->IsUp(group, control, kThreshold);
}

bool NPlayerControllerComponent::IsRepeating(NHashedString group, NHashedString control) {
  // A paused call never reaches the timer, so no repeat is armed or used up by asking.
  return !GamePaused() && NControlConfig::GetInstance()->IsRepeating(group, control);
}

// ---- AI ----

void NAIControllerComponent::ApplyDefinitionData(NDefFileNode const& node,
                                                 NUtilVector<NString> const& strings, bool fromSave) {
  NDefinedComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString NAIControllerComponent::GetSerialDataTag() {
  static const NHashedString tag("AIController");
  return tag;
}

// Adds nothing to the node or the strings.
void NAIControllerComponent::CollateSerialData(NDefFileNode&, NUtilVector<NString>&) {}
