/*
 * Builds an entity's collision primitives from its definition, stores them by name and decides
 * which of them collide. Only the active box of the primary ones is meant to be on, so a switch
 * moves the collision state from the old primitive to the new one, or waits in a one-name queue
 * that the tick retries. Hits travel the other way: a box calls the static callbacks at the end,
 * which find the component again through the box's controller and raise its events and delegates.
 * The spatial component must therefore exist before the definition is applied, since it becomes
 * that controller.
 */
#include "engine/physics/NCollisionComponent.h"

#include <cmath>

#include "engine/core/math/NMathFtns.h"
#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NNestedScratch.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsHooks.h"
#include "engine/physics/NSpatialComponent.h"

namespace {

// A primitive as a walk over the map remembers it: callbacks run during the
// walk may switch, replace or delete primitives.
struct PrimitiveRef {
  NHandle Handle;
  // The map key is kept with the handle because a primitive does not know its own name, and
  // SetCollision must compare it with the active name.
  NHashedString Name;
};

NCollisionInterface* CollisionLive(NHandle handle) {
  // A handle whose object has been deleted gives null here, and so does an object of another
  // class, so one null test covers both.
  return Cast<NCollisionInterface>(static_cast<NRTTIBase*>(handle));
}

CollisionResponse ResponseFromText(NString const& text) {
  struct Word {
    const char* text;
    CollisionResponse response;
  };
  static const Word kWords[] = {
      {"bounce", CollisionResponse_Bounce}, {"slide", CollisionResponse_Slide},
      {"stop", CollisionResponse_Stop},     {"penetrate", CollisionResponse_Penetrate},
      {"redirect", CollisionResponse_Redirect},
  };
  // On these strings ^ is a comparison that ignores case, not an exclusive or.
  for (const Word& word : kWords)
    if (text ^ word.text) return word.response;
  // Unknown words fall back to slide, which is also what a new primitive starts with.
  return CollisionResponse_Slide;
}

// Resolve<NCollisionComponent> of a primitive, by the road a primitive's
// owner always takes (its controller's owner, then that owner's entity)
// without first testing the primitive for every class on the way: the
// callbacks below run for every hit of every query.
NCollisionComponent* ComponentOf(NCollisionInterface* primitive) {
  NCollisionInterfaceController* controller = primitive ? primitive->GetController() : nullptr;
  NRTTIBase* owner = controller ? controller->GetCollisionOwner() : nullptr;
  return owner ? Resolve<NCollisionComponent>(owner) : nullptr;
}

// Half of a whole odd width: a box of odd width in whole units keeps its
// edges on whole units. Negative widths never shift.
float OddWidthShift(float extent) {
  // For an extent of 1.5 the width is 3, which is odd, so the shift is 0.5 and the edges move from
  // -1.5 and 1.5 to -1 and 2. An extent of 2 gives width 4 and no shift. A fraction in the width
  // is dropped first: 1.75 gives 3.5, counted as 3, and shifts too.
  const float whole = std::trunc(2.0f * extent);
  return std::fmod(whole, 2.0f) == 1.0f ? 0.5f : 0.0f;
}

}  // namespace

NCollisionComponent::NCollisionComponent() = default;

NCollisionComponent::~NCollisionComponent() { DeletePrimitives(); }

void NCollisionComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                              bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString sweepKey("Sweep");
  static const NHashedString blockerKey("Blocker");
  static const NHashedString shallowLedgeKey("ShallowLedge");
  static const NHashedString primitiveName("Primitive");
  static const NHashedString nameKey("Name");
  static const NHashedString typeKey("Type");
  static const NHashedString extentsName("Extents");
  static const NHashedString offsetName("Offset");
  static const NHashedString vectorName("Vector");
  static const NHashedString filterKey("Filter");
  static const NHashedString defaultKey("Default");
  static const NHashedString responseKey("Response");

  if (const NString* text = node.Keys(sweepKey)) SweepMask = uint32_t(atox(text->text));
  if (const NString* text = node.Keys(blockerKey)) Blocker = *text ^ "True";
  if (const NString* text = node.Keys(shallowLedgeKey)) ShallowLedge = *text ^ "True";

  // Without an owner or a spatial component the controller stays null. The primitives are still
  // built, but as trace primitives, which no query takes as candidates.
  NSpatialComponent* spatial = Owner ? Owner->GetComponent<NSpatialComponent>() : nullptr;
  NCollisionInterfaceController* controller = spatial;
  for (NDefFileNodeIterator it = node.IterBegin(primitiveName); it(); it.Advance()) {
    const NDefFileNode& child = it.Get();
    const NString* nameText = child.Keys(nameKey);
    const NHashedString name = nameText ? nameText->GetHashed(false) : gNullStr;
    // A child without a known "Type" edits the primitive already stored under its name, so a later
    // definition can change just its filter, switch or response. For a box or point this pointer
    // goes stale once AddPrimitive deletes the displaced primitive, which is why both branches
    // assign it anew.
    NCollisionInterface* primitive = GetPrimitiveByName(name);
    const NString* type = child.Keys(typeKey);
    const NVec3 offsetIn = NDefinedComponent::GetVector(child.GetChildByName(offsetName).GetChildByName(vectorName));
    if (type && (*type ^ "Box")) {
      NVec3 extents = NDefinedComponent::GetVector(child.GetChildByName(extentsName).GetChildByName(vectorName));
      NVec3 offset = offsetIn;
      offset.x += OddWidthShift(extents.x);
      offset.y += OddWidthShift(extents.y);
      // Written as a negated test so that a zero, a negative and a NaN height all become 1.
      if (!(extents.z > 0.0f)) extents.z = 1.0f;
      NCollisionBox* box = new NCollisionBox(extents);
      box->SetLocalOffset(offset);
      box->SetController(controller);
      box->SetPrimary(true);
      AddPrimitive(box, name);
      // A list answers with its last function's result, so clearing it first leaves this
      // component's callback as the one that decides.
      box->HitOtherDelegate().functions.clear();
      box->HitOtherDelegate().add(&NCollisionComponent::OnHitOther);
      box->HitByOtherDelegate().functions.clear();
      box->HitByOtherDelegate().add(&NCollisionComponent::OnHitByOther);
      box->BlockOtherDelegate().functions.clear();
      box->BlockOtherDelegate().add(&NCollisionComponent::BlocksOther);
      box->BlockOtherResultDelegate().functions.clear();
      box->BlockOtherResultDelegate().add(&NCollisionComponent::BlocksOtherResult);
      box->RespondToDelegate().functions.clear();
      box->RespondToDelegate().add(&NCollisionComponent::PingsOther);
      primitive = box;
    } else if (type && (*type ^ "Point")) {
      NCollisionPoint* point = new NCollisionPoint;
      point->SetLocalOffset(offsetIn);
      point->SetController(controller);
      point->SetPrimary(false);
      AddPrimitive(point, name);
      // Points never ping, block or raise events, and no query sees them
      // unless "Filter" gives them bits.
      point->SetCollisionFilterType(kCollisionFilterNone);
      primitive = point;
    }
    if (!primitive) continue;
    // Read after the branches above, so that a point's empty filter is a default that the
    // definition can still override.
    if (const NString* text = child.Keys(filterKey)) primitive->SetCollisionFilterType(uint32_t(atox(text->text)));
    if (const NString* text = child.Keys(defaultKey)) {
      // If several children switch this on, the last one names the default. A false value switches
      // the primitive off and leaves the default name alone.
      const bool on = text->GetBool();
      primitive->SetCollision(on);
      if (on) DefaultPrimitiveName = nameText ? name : gEmptyStr;
    }
    if (const NString* text = child.Keys(responseKey)) primitive->SetDefaultCollisionResponseType(ResponseFromText(*text));
  }
}

NHashedString NCollisionComponent::GetSerialDataTag() {
  static const NHashedString tag("Collision");
  return tag;
}

void NCollisionComponent::CollateSerialData(NDefFileNode& /*section*/, NUtilVector<NString>& /*strings*/) {}

void NCollisionComponent::Tick_CalcUpdate(float /*delta*/, unsigned char /*mask*/) {
  // The name is passed by value, which matters: ActivatePrimitive clears QueuedPrimitiveName
  // before it uses the name.
  if (QueuedPrimitiveName != gNullStr) ActivatePrimitive(QueuedPrimitiveName);
}

void NCollisionComponent::Tick_CommitUpdate(float /*delta*/, unsigned char /*mask*/) {}

NCollisionInterface* NCollisionComponent::GetPrimitiveByName(NHashedString name) {
  // The replacement happens once. If no default has been named either, the lookup goes on with the
  // empty name.
  if (name == gEmptyStr) name = DefaultPrimitiveName;
  NCollisionInterface* const* primitive = PrimitiveMap(name);
  return primitive ? *primitive : nullptr;
}

NCollisionInterface* NCollisionComponent::GetActivePrimitive() { return GetPrimitiveByName(GetActivePrimitiveName()); }

NHashedString NCollisionComponent::GetActivePrimitiveName() {
  return ActivePrimitiveName == gEmptyStr ? DefaultPrimitiveName : ActivePrimitiveName;
}

void NCollisionComponent::AddPrimitive(NCollisionInterface* primitive, NHashedString name) {
  // A displaced primitive would stay listed in the collision space, owned by
  // nobody, with a controller that dies with this entity.
  if (NCollisionInterface* const* displaced = PrimitiveMap(name))
    if (*displaced != primitive) delete *displaced;
  PrimitiveMap.insert(primitive, name);
}

void NCollisionComponent::DeletePrimitives() {
  for (auto& entry : PrimitiveMap) {
    NCollisionInterface* primitive = entry.value;
    // The entry is emptied before the delete, so a lookup made while the primitive is being
    // destroyed finds null and not a dying object.
    entry.value = nullptr;
    delete primitive;
  }
  PrimitiveMap.clear();
}

void NCollisionComponent::ActivatePrimitive(NHashedString name) {
  // Asking for the primitive that is already active also cancels a switch still waiting for
  // another one.
  if (name == ActivePrimitiveName) {
    QueuedPrimitiveName = gNullStr;
    return;
  }
  if (!GetMayIntersectBlockers() && IsIntersectingBlockers(name)) {
    // There is one slot, so a newer blocked request replaces an older one. The old primitive stays
    // active and keeps its collision state meanwhile.
    QueuedPrimitiveName = name;
    return;
  }
  QueuedPrimitiveName = gNullStr;
  bool was = false;
  if (NCollisionInterface* old = GetActivePrimitive()) {
    // Read before switching off, because old and new can be the same primitive: with an empty
    // active name, asking for the default by its own name lands here, and the saved state puts it
    // back as it was.
    was = old->GetCollision();
    old->SetCollision(false);
  }
  ActivePrimitiveName = name;
  // The lookup now follows the new active name. If there was no old primitive, the new one is
  // switched off.
  if (NCollisionInterface* active = GetActivePrimitive()) active->SetCollision(was);
}

bool NCollisionComponent::CanActivatePrimitive(NHashedString name) {
  return GetMayIntersectBlockers() || !IsIntersectingBlockers(name);
}

bool NCollisionComponent::IsIntersectingBlockers(NHashedString name) {
  static NNestedScratch<NCollisionResult> scratch;
  NNestedScratch<NCollisionResult>::Lease results(scratch);
  NCollisionInterface* primitive = GetPrimitiveByName(name);
  NSpatialComponent* spatial = Resolve<NSpatialComponent>(this);
  // With nothing to test, or no position to test it at, the answer is "not blocked", so such a
  // switch never waits.
  if (!primitive || !spatial) return false;
  const bool hit = NCollisionSpace::GetInstance()->Intersects(*results, primitive, spatial->Game_Curr.Position,
                                                              SweepFlagStopAtHit | SweepFlagBlockersOnly, SweepMask);
  // The tile world's hint surfaces alone never hold a switch back.
  static const NHashedString hintEdge("PM_VTT_HintEdge");
  static const NHashedString hintWall("PM_VTT_HintWall");
  // Only a single record is excused. With two or more, the query's answer stands even if one of
  // them is a hint surface.
  if (results->count == 1) {
    const NHashedString surface = (*results)[0].Piece.Surface;
    if (surface == hintEdge || surface == hintWall) return false;
  }
  return hit;
}

bool NCollisionComponent::GetMayIntersectBlockers() { return NPhysicsHooks::Attachment(Owner) != nullptr; }

void NCollisionComponent::SetCollision(bool on) {
  static NNestedScratch<PrimitiveRef> refScratch;
  static NNestedScratch<NCollisionResult> resultScratch;
  NNestedScratch<PrimitiveRef>::Lease refs(refScratch);
  // The handles are copied first because the touch calls below may add or delete primitives, which
  // would upset a walk over the map itself.
  for (auto& entry : PrimitiveMap) refs->push(PrimitiveRef{NRTTIBase::GetHandle(entry.value), entry.key});

  for (const PrimitiveRef& ref : *refs) {
    NCollisionInterface* primitive = CollisionLive(ref.Handle);
    if (!primitive) continue;
    if (on && primitive->GetPrimary()) {
      // Asked afresh for each primitive, so a switch made by an earlier touch call counts for the
      // rest of the walk. With boxes A and B and A active, A goes on and B goes off, while a
      // point, not being primary, goes on regardless.
      const bool active = ref.Name == GetActivePrimitiveName();
      primitive->SetCollision(active);
      if (!active) continue;
    } else {
      primitive->SetCollision(on);
      if (!on) continue;
    }
    NCollisionInterfaceController* controller = primitive->GetController();
    if (!controller) continue;

    // An entity switched back on inside another touches it at once.
    NNestedScratch<NCollisionResult>::Lease results(resultScratch);
    // No flags are passed, unlike in IsIntersectingBlockers: touches are wanted from everything
    // overlapped, not just from blockers.
    NCollisionSpace::GetInstance()->Intersects(*results, primitive, controller->GetPosition(), 0, SweepMask);
    for (const NCollisionResult& record : *results) {
      const NHandle other = record.Hit;
      if (!CollisionLive(other)) continue;
      // Each call may delete either primitive: both are looked up again.
      if (NCollisionInterface* self = CollisionLive(ref.Handle)) {
        if (NCollisionInterface* o = CollisionLive(other)) self->IHitOther(self, o, record);
      }
      if (NCollisionInterface* self = CollisionLive(ref.Handle)) {
        if (NCollisionInterface* o = CollisionLive(other)) self->OtherHitMe(self, o, record);
      }
      if (NCollisionInterface* self = CollisionLive(ref.Handle)) {
        // The other side receives the same record, so its fields, the normal included, are not
        // turned round for it.
        if (NCollisionInterface* o = CollisionLive(other)) o->IHitOther(o, self, record);
      }
      if (NCollisionInterface* self = CollisionLive(ref.Handle)) {
        if (NCollisionInterface* o = CollisionLive(other)) o->OtherHitMe(o, self, record);
      }
    }
  }
}

void NCollisionComponent::SetCollisionResponse(CollisionResponse response) {
  for (auto& entry : PrimitiveMap)
    if (entry.value) entry.value->SetCollisionResponseType(response);
}

CollisionResponse NCollisionComponent::GetDefaultCollisionResponse() {
  NCollisionInterface* active = GetActivePrimitive();
  return active ? active->GetDefaultCollisionResponseType() : CollisionResponse_Slide;
}

bool NCollisionComponent::OnHitOther(NCollisionInterface* self, NCollisionInterface* other,
                                     NCollisionResult const& hit) {
  if (NCollisionComponent* c = ComponentOf(self)) {
    static const NHashedString event("OnTouchedOther");
    // The event gets this component's handle and the handle of the other primitive, not of the
    // other entity or its component.
    c->RunEvent(event, c->GetHandle(), NRTTIBase::GetHandle(other));
    c->OnHitOtherDelegate(c->Owner, self, other, hit);
  }
  return OnAnyHit(self, other, hit);
}

bool NCollisionComponent::OnHitByOther(NCollisionInterface* self, NCollisionInterface* other,
                                       NCollisionResult const& hit) {
  if (NCollisionComponent* c = ComponentOf(self)) {
    static const NHashedString event("OnTouchedByOther");
    c->RunEvent(event, c->GetHandle(), NRTTIBase::GetHandle(other));
    c->OnHitByOtherDelegate(c->Owner, self, other, hit);
  }
  return OnAnyHit(self, other, hit);
}

bool NCollisionComponent::OnAnyHit(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit) {
  if (NCollisionComponent* c = ComponentOf(self)) {
    static const NHashedString event("OnTouch");
    c->RunEvent(event, c->GetHandle(), NRTTIBase::GetHandle(other));
    c->OnAnyHitDelegate(c->Owner, self, other, hit);
  }
  // Both hit callbacks pass this on as their answer, so a box reports the hit as handled even when
  // no component was found.
  return true;
}

bool NCollisionComponent::BlocksOther(NCollisionInterface* self, NCollisionInterface* /*other*/) {
  NCollisionComponent* c = ComponentOf(self);
  return c && c->Blocker;
}

bool NCollisionComponent::BlocksOtherResult(NCollisionInterface* self, NCollisionInterface* other,
                                            NCollisionResult const& hit) {
  NCollisionComponent* c = ComponentOf(self);
  // Blocker is tested again because IBlockOtherResult runs this callback directly, without asking
  // BlocksOther first as BlocksOtherResult does.
  if (!c || !c->Blocker) return false;
  if (!c->ShallowLedge) return true;
  // The hook is an optional function, so it is tested before the call. It is asked only about
  // ledges; an ordinary blocker has already answered true.
  if (NPhysicsComponent* body = NPhysicsHooks::Physics(other))
    if (NPhysicsHooks::IgnoreShallowLedges && NPhysicsHooks::IgnoreShallowLedges(body)) return false;
  // cos 45 degrees.
  return NPhysicsGlobals::WorldUp.dot(hit.Normal) > 0.707107f;
}

// Boxes agree to every pairing here. Points carry no such callback, and an empty list answers
// false.
bool NCollisionComponent::PingsOther(NCollisionInterface* /*self*/, NCollisionInterface* /*other*/) { return true; }
