/*
 * Turns collision hits into reports of touches starting and ending. PostLoad hooks OnHitByOther to
 * the owner's collision component, and each hit that arrives there lists the other primitive's
 * handle and calls TouchDelegates. Tick_CommitUpdate walks the same list in game steps, tests the
 * overlap again and calls UntouchDelegates before it removes an entry.
 */
#include "game/player/TouchComponent.h"

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

// One overlap list for every touch component, emptied before each test.
NUtilVector<NCollisionResult>& OverlapResults() {
  static NUtilVector<NCollisionResult> results;
  results.noShrink = true;
  return results;
}

}  // namespace

TouchComponent::TouchComponent() = default;
TouchComponent::~TouchComponent() = default;

void TouchComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                         bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

void TouchComponent::PostLoad(NHandle parent, bool loaded) {
  NSerialComponent::PostLoad(parent, loaded);
  // Without an owner or a collision component nothing is hooked up, and the list stays empty
  // unless other code fills it.
  if (NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr) {
    // Once, however often the entity is finished.
    collision->OnHitByOtherDelegate.remove(&OnHitByOther);
    collision->OnHitByOtherDelegate.add(&OnHitByOther);
  }
}

NHashedString TouchComponent::GetSerialDataTag() {
  static const NHashedString tag("Touch");
  return tag;
}

void TouchComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void TouchComponent::OnHitByOther(NEntity* owner, NCollisionInterface* /*own*/, NCollisionInterface* other,
                                  NCollisionResult const& /*hit*/) {
  // The callback is static, so the component has to be found again from the entity that was hit.
  TouchComponent* touch = Resolve<TouchComponent>(owner);
  if (!touch || !other) return;
  const NHandle handle = other->GetHandle();
  // Listed once: a resting contact hits every step and would otherwise
  // grow the list without end.
  touch->TouchingHandles.pushUniqueElement(handle);
  // Runs on repeated hits too, and after the handle is listed, so a listener already finds the
  // toucher in TouchingHandles.
  touch->TouchDelegates(owner, handle);
}

void TouchComponent::Tick_CalcUpdate(float /*dt*/, unsigned char /*mask*/) {}

void TouchComponent::Tick_CommitUpdate(float /*dt*/, unsigned char mask) {
  if (!(mask & kTickMaskGame) || !Owner) return;
  NCollisionComponent* collision = Owner->GetComponent<NCollisionComponent>();
  NSpatialComponent* spatial = Owner->GetComponent<NSpatialComponent>();
  if (!collision || !spatial) return;

  unsigned i = 0;
  while (i < TouchingHandles.count) {
    NRTTIBase* target = static_cast<NRTTIBase*>(TouchingHandles[i]);
    if (!target) {
      // Its entity is gone: no overlap can end it any more.
      TouchingHandles.erase(i);
      // i stays, because this slot now holds an entry not yet tested: with A, B, C listed and B
      // gone at i = 1, the next pass tests C at 1.
      continue;
    }
    NCollisionComponent* otherCollision = Resolve<NCollisionComponent>(target);
    NSpatialComponent* otherSpatial = Resolve<NSpatialComponent>(target);
    NCollisionInterface* otherActive = otherCollision ? otherCollision->GetActivePrimitive() : nullptr;
    NCollisionInterface* ownActive = collision->GetActivePrimitive();
    // With no pair of active primitives to compare, the touch is neither confirmed nor ended; the
    // entry waits for a later step.
    if (!otherSpatial || !otherActive || !ownActive) {
      ++i;
      continue;
    }
    NUtilVector<NCollisionResult>& results = OverlapResults();
    results.clear();
    const NVec3 at = otherSpatial->Game_Curr.Position + otherActive->GetStandardOffset();
    if (ownActive->Intersects(otherActive, at, nullptr, results)) {
      ++i;
      continue;
    }
    // The listeners may change the list: the entry is looked up again.
    const NHandle entry = TouchingHandles[i];
    UntouchDelegates(Owner, otherActive->GetHandle());
    // The search gives -1 when a listener has already removed the entry, and then nothing more is
    // erased. i is not advanced in either case.
    const int index = TouchingHandles.find(entry);
    if (index >= 0) TouchingHandles.erase(unsigned(index));
  }
}

void WeakComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                        bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
}

NHashedString WeakComponent::GetSerialDataTag() {
  static const NHashedString tag("Weak");
  return tag;
}

void WeakComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}
