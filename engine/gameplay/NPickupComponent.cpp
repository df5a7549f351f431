/*
 * Moves an item between lying loose, being carried and being stored by changing its other
 * components; the class itself keeps no state. Picking up and retrieving attach the item through
 * AttachTo, while throwing and storing release it with TryUnbase. Each operation checks the
 * components it needs before it changes anything, so an item is not left half moved. Storing and
 * retrieving leave the physics flag alone, so an item put away while carried comes back with its
 * physics still off until it is thrown.
 */
#include "engine/gameplay/NPickupComponent.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"
#include "engine/core/math/NMat4.h"
#include "engine/entity/NActorEntity.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSoundInterface.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NShadowComponent.h"

namespace {

// Accepts a null entity, so callers can cover a missing entity and a missing component with one
// check.
template <typename C>
C* ComponentOf(NEntity* entity) {
  return entity ? entity->GetComponent<C>() : nullptr;
}

void PlayAtVolume(const char* name, float volume) {
  if (NSoundInterface::Instance) NSoundInterface::Instance->PlaySound(NHashedString(name), false, volume);
}

void SetPhysicsDisabled(NEntity* item, bool disabled) {
  if (NPhysicsComponent* physics = ComponentOf<NPhysicsComponent>(item)) physics->bPhysicsDisabled = disabled;
}

// The shadow follows the item again instead of staying where it was left.
void ReleaseShadow(NEntity* item) {
  if (NShadowComponent* shadow = ComponentOf<NShadowComponent>(item)) shadow->SetStatic(false);
}

void SuppressTicks(NEntity* item, bool suppress) {
  // Only an NActorEntity is affected; for any other kind of entity this does nothing.
  if (NActorEntity* actor = Cast<NActorEntity>(static_cast<NRTTIBase*>(item)))
    actor->SetSuppressTick(suppress);
}

// The running game object, never made here.
NBaseGame* PickupRunningGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }

}  // namespace

const NVec3 NPickupComponent::kCarryOffset(0.0f, 0.0f, 1.8f);

NPickupComponent::NPickupComponent() = default;

NPickupComponent::~NPickupComponent() = default;

NHashedString NPickupComponent::GetSerialDataTag() {
  static const NHashedString tag("Pickup");
  return tag;
}

void NPickupComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

bool NPickupComponent::AttachTo(NEntity* carrier) {
  NBasingComponent* basing = ComponentOf<NBasingComponent>(Owner);
  NBasingComponent* base = ComponentOf<NBasingComponent>(carrier);
  if (!basing || !base) return false;
  // An item riding something else leaves it first, so that no other base
  // keeps listing it.
  if (basing->Parent && basing->Parent != carrier) basing->TryUnbase(true);
  basing->Parent = carrier;
  // Picking up an item already carried by the same carrier skips the unbasing above, so this test
  // keeps it from being listed twice.
  if (base->Children.find(Owner) < 0) base->Children.push(Owner);
  basing->HardAttached = true;
  basing->HardAttachOffset = kCarryOffset;
  return true;
}

void NPickupComponent::PickedUpBy(NEntity* carrier) {
  NSpatialComponent* spatial = ComponentOf<NSpatialComponent>(Owner);
  // Both basing components are checked here because the result of AttachTo is ignored below;
  // otherwise the sound would play and physics go off for an item nobody holds.
  if (!spatial || !carrier || !ComponentOf<NBasingComponent>(Owner) ||
      !ComponentOf<NBasingComponent>(carrier))
    return;
  spatial->Init();
  AttachTo(carrier);
  PlayAtVolume("Pickup", kPickupVolume);
  SetPhysicsDisabled(Owner, true);
  ReleaseShadow(Owner);
}

void NPickupComponent::ThrownBy(NEntity* thrower, float power) {
  NSpatialComponent* spatial = ComponentOf<NSpatialComponent>(Owner);
  NSpatialComponent* throwerSpatial = ComponentOf<NSpatialComponent>(thrower);
  NBasingComponent* basing = ComponentOf<NBasingComponent>(Owner);
  if (!spatial || !throwerSpatial || !basing) return;
  NVec3 forward, side, up;
  throwerSpatial->Game_Curr.Rotation.toMatrix(true).GetAxes(forward, side, up);
  // Three parts forward to one and a half up: power 2 along a level x axis gives (6, 0, 3). The
  // thrower's own velocity is not added.
  spatial->Game_Curr.Velocity = forward * (3.0f * power) + NVec3(0.0f, 0.0f, 1.5f * power);
  spatial->Game_Curr.Position.z += 0.1f;
  spatial->Init();
  basing->TryUnbase(true);
  // Assigned, not added, so bounces unused from an earlier throw do not pile up.
  if (NPhysicsComponent* physics = ComponentOf<NPhysicsComponent>(Owner)) physics->BouncesRemaining = 1;
  PlayAtVolume("Throw", kThrowVolume);
  SetPhysicsDisabled(Owner, false);
  ReleaseShadow(Owner);
}

void NPickupComponent::SentToInventoryBy(NEntity* /*carrier*/) {
  NSpatialComponent* spatial = ComponentOf<NSpatialComponent>(Owner);
  NBasingComponent* basing = ComponentOf<NBasingComponent>(Owner);
  if (!spatial || !basing) return;
  basing->TryUnbase(true);
  // Only the height changes; x and y stay where the item was put away, and
  // RetrievedFromInventoryBy later overwrites all three.
  spatial->Game_Curr.Position.z = kStoredHeight;
  spatial->Init();
  SuppressTicks(Owner, true);
  // With no running NBaseGame only the list step is skipped; the item is stored all the same.
  // Retrieval treats the list in the same way.
  if (NBaseGame* game = PickupRunningGame()) {
    game->dynamicEntities.eraseElement(Owner->GetHandle());
  }
}

void NPickupComponent::RetrievedFromInventoryBy(NEntity* carrier) {
  NSpatialComponent* spatial = ComponentOf<NSpatialComponent>(Owner);
  NSpatialComponent* carrierSpatial = ComponentOf<NSpatialComponent>(carrier);
  if (!spatial || !carrierSpatial || !ComponentOf<NBasingComponent>(Owner) ||
      !ComponentOf<NBasingComponent>(carrier))
    return;
  // Listed once: a second entry would have the game destroy it twice over.
  if (NBaseGame* game = PickupRunningGame()) {
    game->dynamicEntities.pushUniqueElement(Owner->GetHandle());
  }
  // The unit offset is turned by the carrier's rotation, so it follows the carrier's own x axis
  // and not the world's.
  spatial->Game_Curr.Position = carrierSpatial->Game_Curr.Position +
                                carrierSpatial->Game_Curr.Rotation.toMatrix(false) * NVec3(1.0f, 0.0f, 0.0f);
  spatial->Init();
  AttachTo(carrier);
  // Undoes the suppression from SentToInventoryBy, once the item has been placed and attached.
  SuppressTicks(Owner, false);
}
