/*
 * Keeps the two-sided relation between a rider and its base: the rider's Parent and the base's
 * Children. Swept contacts and TryBaseOn make the relation; TryUnbase, TryUnbaseChildren and the
 * destructor end it through Release, which clears both sides. TryAddChild and TryRemoveChild
 * change the base's list alone and run its events, so their callers must set or clear Parent.
 * HardAttached blocks changes that are not forced, and the recorded offset tells where an attached
 * child sits.
 */
#include "engine/physics/NBasingComponent.h"

#include "engine/core/NText.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

NBasingComponent* BasingOf(NEntity* entity) {
  return entity ? entity->GetComponent<NBasingComponent>() : nullptr;
}

// A null entity, or one without a delete component, counts as not dead.
bool MarkedDead(NEntity* entity) {
  NDeleteComponent* deletion = entity ? entity->GetComponent<NDeleteComponent>() : nullptr;
  return deletion && deletion->deleted;
}

}  // namespace

NBasingComponent::NBasingComponent() = default;

NBasingComponent::~NBasingComponent() {
  // This component is already unlisted from its entity, so children cannot
  // find their base through it: they are released from here directly.
  const NUtilVector<NEntity*> children = Children;
  // Walked from a copy, since Release shortens Children and runs events that may change it as
  // well.
  for (NEntity* child : children) {
    NBasingComponent* basing = BasingOf(child);
    // An event run for an earlier child may have moved this one to another base, which then keeps
    // it.
    if (basing && basing->Parent == Owner) Release(this, basing);
  }
  // Forced, because a hard attachment must not keep the old base listing an entity whose basing
  // component is going away.
  TryUnbase(true);
}

void NBasingComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                           bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString roleKey("Role");
  static const NHashedString hardAttachKey("HardAttach");
  static const NHashedString impartKey("Impart");
  if (const NString* role = node.Keys(roleKey)) {
    // Any other text changes no role, and a role given by an earlier node is kept: "parent"
    // followed by "child" allows both.
    if (*role ^ "parent") {
      CanBeParent = true;
    } else if (*role ^ "child") {
      CanBeChild = true;
    } else if ((*role ^ "both") || (*role ^ "any") || (*role ^ "either")) {
      CanBeParent = CanBeChild = true;
    }
  }
  if (const NString* text = node.Keys(hardAttachKey)) HardAttached = StringToBool(text->text);
  if (const NString* text = node.Keys(impartKey)) Impart = text->GetFloat();
}

NHashedString NBasingComponent::GetSerialDataTag() {
  static const NHashedString tag("Basing");
  return tag;
}

void NBasingComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NBasingComponent::TryAddChild(NEntity* child) {
  // The find gives a negative index when the child is not listed. A child already listed is not
  // added twice and causes no second event.
  if (Children.find(child) >= 0) return;
  Children.push(child);
  static const NHashedString event("OnBased");
  RunEvent(event, GetHandle(), NRTTIBase::GetHandle(child));
}

void NBasingComponent::TryRemoveChild(NEntity* child) {
  const int index = Children.find(child);
  if (index < 0) return;
  // Taken off the list before the event, so a script run by it sees the base without this child.
  Children.erase(unsigned(index));
  static const NHashedString event("OnUnbased");
  RunEvent(event, GetHandle(), NRTTIBase::GetHandle(child));
}

// The base's side goes first, so "OnUnbased" runs while the child's Parent still names the base.
// The hard attachment ends with the relation, and the next base starts with a loose child.
void NBasingComponent::Release(NBasingComponent* base, NBasingComponent* child) {
  base->TryRemoveChild(child->Owner);
  child->Parent = nullptr;
  child->HardAttached = false;
}

void NBasingComponent::TryBaseOn(NHandle base) {
  NBasingComponent* target = Resolve<NBasingComponent>(static_cast<NRTTIBase*>(base));
  // HardAttached alone does not refuse: a child whose definition sets "HardAttach" can still take
  // its first base, and is held only from then on.
  if ((HardAttached && Parent) || !target || MarkedDead(target->Owner)) return;
  NEntity* entity = target->Owner;
  // Basing again on the same entity skips the release, and TryAddChild then finds the child
  // listed, so neither event runs.
  if (Parent && Parent != entity) {
    NBasingComponent* old = BasingOf(Parent);
    if (old) Release(old, this);
  }
  // Parent is set before the base lists the child, so "OnBased" finds both sides in place.
  Parent = entity;
  target->TryAddChild(Owner);
}

void NBasingComponent::TryUnbase(bool force) {
  if (!Parent || (HardAttached && !force)) return;
  if (NBasingComponent* base = BasingOf(Parent)) Release(base, this);
}

void NBasingComponent::TryUnbaseChildren(bool force) {
  // Each removal shortens the list, and events may change it: the children
  // of the moment are walked from a copy.
  const NUtilVector<NEntity*> children = Children;
  for (NEntity* child : children) {
    NBasingComponent* basing = BasingOf(child);
    if (!basing || !basing->Parent || (basing->HardAttached && !force)) continue;
    // The child may have changed base since the copy was taken. Release needs the base that lists
    // it, so that one is looked up.
    NBasingComponent* base = basing->Parent == Owner ? this : BasingOf(basing->Parent);
    if (base) Release(base, basing);
  }
}

bool NBasingComponent::TryBasingCollision(NBasingComponent* child, NBasingComponent* parent,
                                          const NVec3& normal) {
  if (!child || !parent || !child->CanBeChild || !parent->CanBeParent) return false;
  // For unit vectors this allows a tilt of up to about 37 degrees from up; exactly 0.8 is refused,
  // and so is NaN.
  if (!(normal.dot(NPhysicsGlobals::WorldUp) > 0.8f)) return false;
  // True although nothing changes: the contact is settled, and ResolveBasingCollision must not try
  // it the other way round.
  if ((child->HardAttached && child->Parent) || MarkedDead(parent->Owner)) return true;
  NEntity* entity = parent->Owner;
  if (child->Parent && child->Parent != entity) {
    if (NBasingComponent* old = BasingOf(child->Parent)) Release(old, child);
  }
  child->Parent = entity;
  parent->TryAddChild(child->Owner);
  return true;
}

void NBasingComponent::ResolveBasingCollision(NBasingComponent* a, NBasingComponent* b,
                                              const NCollisionResult& result) {
  // The normal is turned because the roles are: if a meets b from below, the first test may see -1
  // along the up axis and the second sees 1, which bases b on a.
  if (!TryBasingCollision(a, b, result.Normal)) TryBasingCollision(b, a, -result.Normal);
}

void NBasingComponent::PostBaseMoved() { PostBaseMovedDelegate(Owner, Parent); }

void NBasingComponent::HardAttach() {
  if (!Parent) return;
  HardAttached = true;
  NSpatialComponent* own = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NSpatialComponent* base = Parent->GetComponent<NSpatialComponent>();
  // Without a spatial component on both sides the earlier offset stays. An entity at x 5 on a base
  // at x 2 records 3.
  if (own && base) HardAttachOffset = own->Game_Curr.Position - base->Game_Curr.Position;
}

NVec3 NBasingComponent::GetHardAttachTarget() {
  // Works on a copy, so the recorded offset is never turned itself: 3 gives -3 while mirrored and
  // 3 again afterwards.
  NVec3 target = HardAttachOffset;
  NFacingComponent* facing = Owner ? Owner->GetComponent<NFacingComponent>() : nullptr;
  if (facing && facing->FacingOppositeSource()) target.x = -target.x;
  return target;
}
