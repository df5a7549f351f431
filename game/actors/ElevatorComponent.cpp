/*
 * Converts the stances of the entities based on the platform into its velocity. In each game step
 * Tick_CalcUpdate goes through the basing component's children, drops those that
 * IsEntityWithinBounds rejects, and overwrites the velocity with the net count.
 * NeedsWalkSuggestion applies the same test to a single rider, so a rider told to walk is one that
 * the count leaves out. The component keeps no state of its own between steps; OnSetPosition,
 * hooked up in PostLoad, acts on the spatial component alone.
 */
#include "game/actors/ElevatorComponent.h"

#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/actors/CrouchComponent.h"

namespace {

// The entity's x position and half width, when it has a box to measure.
bool Span(NEntity* entity, float& x, float& halfWidth) {
  // The outputs are written only on success, and any active shape other than a box counts as
  // unmeasurable. Extents are half sizes: x 100 with extent 32 spans 68 to 132.
  NSpatialComponent* spatial = entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionComponent* collision = entity ? entity->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionBox* box = collision ? Cast<NCollisionBox>(collision->GetActivePrimitive()) : nullptr;
  if (!spatial || !box) return false;
  x = spatial->Game_Curr.Position.x;
  halfWidth = box->Extents.x;
  return true;
}

}  // namespace

ElevatorComponent::ElevatorComponent() = default;
ElevatorComponent::~ElevatorComponent() = default;

void ElevatorComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

void ElevatorComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  if (NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr) {
    // Once, however often the entity is finished.
    spatial->SetPositionDelegate.remove(&OnSetPosition);
    spatial->SetPositionDelegate.add(&OnSetPosition);
  }
}

NHashedString ElevatorComponent::GetSerialDataTag() {
  static const NHashedString tag("Elevator");
  return tag;
}

void ElevatorComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void ElevatorComponent::Tick_CalcUpdate(float /*dt*/, unsigned char mask) {
  if (!(mask & kTickMaskGame) || !Owner) return;
  NSpatialComponent* spatial = Owner->GetComponent<NSpatialComponent>();
  NBasingComponent* basing = Owner->GetComponent<NBasingComponent>();
  if (!spatial || !basing) return;

  // Net count: two riders looking up and one crouching give +1, or 96 units per second upward.
  // With no riders it stays 0 and the platform stops.
  float riders = 0.0f;
  for (NEntity* child : basing->Children) {
    CrouchComponent* crouch = child ? child->GetComponent<CrouchComponent>() : nullptr;
    // The bounds test demands an output for its walking hint, which has no use here.
    float unused = 0.0f;
    if (!crouch || !IsEntityWithinBounds(child, unused)) continue;
    if (crouch->CrouchState == CrouchState_Crouching)
      riders -= 1.0f;
    else if (crouch->CrouchState == CrouchState_LookingUp)
      riders += 1.0f;
  }
  // Replaces the whole vector, so velocity from any other source is lost too. WorldUp supplies the
  // direction, which keeps the sign of "up" out of this code.
  spatial->Game_Curr.Velocity = NPhysicsGlobals::WorldUp * (kSpeedPerRider * riders);
}

void ElevatorComponent::Tick_CommitUpdate(float /*dt*/, unsigned char /*mask*/) {}

bool ElevatorComponent::IsEntityWithinBounds(NEntity* entity, float& suggestion) {
  suggestion = 0.0f;
  float x = 0.0f, hx = 0.0f, ex = 0.0f, ehx = 0.0f;
  if (!Span(Owner, x, hx) || !Span(entity, ex, ehx)) return false;
  // For a platform at 100 with half width 32 the limits are 67 and 133. The tests are strict: a
  // rider of half width 8 at x 75 has its left side exactly on 67, counts as outside and gets +1;
  // at 76 it fits.
  const float L = x - hx - kBoundsTolerance, R = x + hx + kBoundsTolerance;
  const float l = ex - ehx, r = ex + ehx;
  if (l > L && r < R) return true;
  if (l <= L && r < R)
    suggestion = 1.0f;
  else if (l > L && r >= R)
    suggestion = -1.0f;
  return false;
}

// True can come with a suggestion of 0, for a rider that sticks out on both sides or has no box,
// so callers need to handle "no direction". An entity that is not based on this platform gets
// false.
bool ElevatorComponent::NeedsWalkSuggestion(NEntity* entity, float& suggestion) {
  suggestion = 0.0f;
  NBasingComponent* basing = Owner ? Owner->GetComponent<NBasingComponent>() : nullptr;
  if (!basing || !entity) return false;
  for (NEntity* child : basing->Children)
    if (child == entity) return !IsEntityWithinBounds(entity, suggestion);
  return false;
}

void ElevatorComponent::OnSetPosition(NEntity* entity, NVec3 const& /*position*/, bool blocked) {
  if (!blocked) return;
  NSpatialComponent* spatial = entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
  if (!spatial) return;
  // The platform alone: the integration that made this move carries the
  // riders by the whole of it next, correction included. Moving them here
  // as well would shift them by the correction twice.
  const NVec3& p = spatial->Game_Curr.Position;
  // Rounds to the nearest unit with halves going up: 10.5 becomes 11 and -10.5 becomes -10. Depth
  // is left as it was.
  spatial->Game_Curr.Position = NVec3(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f), p.z);
}
