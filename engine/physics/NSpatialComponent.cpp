/*
 * Keeps an entity's game and drawn states and moves it through the collision space. Integrate
 * advances position and velocity, hands the path to DoSweptMove, then carries out queued pushes
 * and moves loose children, each by a further swept move. DoSweptMove settles where the body ends
 * and how hits change its velocity, and runs callbacks that may start nested moves or delete
 * primitives. Displacements caused by others gather in ExternalDeltas until the entity's next
 * Integrate shifts Game_Prev by them, and Interpolate blends Game_Prev and Game_Curr for drawing.
 */
#include "engine/physics/NSpatialComponent.h"

#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NNestedScratch.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsHooks.h"
#include "engine/physics/NPusherComponent.h"

// One delegate shared by all entities; DoSweptMove calls it with the mover first and the entity it
// struck second.
NDelegate<VOID_TYPE, NEntity*, NEntity*> NSpatialComponent::OnGlobalCollision;

namespace {

NCollisionInterface* SpatialLive(NHandle handle) {
  return Cast<NCollisionInterface>(static_cast<NRTTIBase*>(handle));
}

// The mover and the primitive of one hit record. The callbacks of a swept
// move may delete primitives, so both are looked up by handle again, but
// only when a primitive has left the collision space since the last look.
class HitPrimitives {
 public:
  // The mover must not be null; DoSweptMove returns before this point when there is no active
  // primitive.
  explicit HitPrimitives(NCollisionInterface* mover)
      : moverHandle_(mover->GetHandle()), mover_(mover), removals_(NCollisionSpace::GetInstance()->Removals) {}

  // The pointer holds only until the next callback, so ask again after each one instead of keeping
  // it.
  NCollisionInterface* Mover() {
    Refresh();
    return mover_;
  }
  // The primitive a record's Hit names, or null when it names none.
  NCollisionInterface* Other(NHandle hit) {
    Refresh();
    // otherKnown_ lets a null answer be cached too, so a record that names no primitive is not
    // looked up again on each call.
    if (hit != otherHandle_ || !otherKnown_) {
      other_ = SpatialLive(hit);
      otherHandle_ = hit;
      otherKnown_ = true;
    }
    return other_;
  }

 private:
  void Refresh() {
    const uint32_t removals = NCollisionSpace::GetInstance()->Removals;
    if (removals == removals_) return;
    removals_ = removals;
    mover_ = SpatialLive(moverHandle_);
    // The other primitive is only marked stale here and looked up when Other is next called,
    // whereas the mover is needed throughout the move.
    otherKnown_ = false;
  }

  NHandle moverHandle_;
  NCollisionInterface* mover_;
  uint32_t removals_;
  NHandle otherHandle_;
  NCollisionInterface* other_ = nullptr;
  bool otherKnown_ = false;
};

// Within 15 degrees of vertical.
constexpr float kWallSine = 0.258819f;

// Based entities may be chained; a chain that loops back on itself must not
// recurse for ever.
constexpr int kMaxBasingDepth = 64;

// t is not clamped: values outside 0 to 1 extrapolate.
NVec3 Lerp(NVec3 const& a, NVec3 const& b, float t) { return a + (b - a) * t; }

}  // namespace

NSpatialComponent::NSpatialComponent() { ExternalDeltas.noShrink = true; }

// Primitives may outlive this component and would keep a dangling controller pointer. Only those
// still naming this one are detached, so a controller set by someone else stays.
NSpatialComponent::~NSpatialComponent() {
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  if (!collision) return;
  for (auto& entry : collision->PrimitiveMap)
    if (entry.value && entry.value->GetController() == this) entry.value->SetController(nullptr);
}

// Definition nodes are applied first and the flat saved keys after them, so a saved value replaces
// an authored one. Init must come last, as it copies the finished state.
void NSpatialComponent::ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                                            bool fromSave) {
  NSerialComponent::ApplyDefinitionData(node, strings, fromSave);
  static const NHashedString vectorName("Vector");
  struct Part {
    const char* name;
    NVec3 SpatialState::*field;
  };
  static const Part kParts[] = {{"Position", &SpatialState::Position},
                                {"Velocity", &SpatialState::Velocity},
                                {"Acceleration", &SpatialState::Acceleration},
                                {"Scale", &SpatialState::Scale}};
  for (const Part& part : kParts) {
    const NDefFileNode& child = node.GetChildByName(NHashedString(part.name));
    // An absent child leaves the field at its current value, so a definition need only name what
    // it changes.
    if (!child.Null) NDefinedComponent::AppendVector(child.GetChildByName(vectorName), Game_Curr.*part.field);
  }
  static const NHashedString rotationName("Rotation");
  const NDefFileNode& rotation = node.GetChildByName(rotationName);
  if (!rotation.Null) Game_Curr.Rotation = NDefinedComponent::GetQuaternion(rotation.GetChildByName(vectorName));

  static const NHashedString positionKey("Game_Curr.Position");
  static const NHashedString velocityKey("Game_Curr.Velocity");
  static const NHashedString accelerationKey("Game_Curr.Acceleration");
  static const NHashedString scaleKey("Game_Curr.Scale");
  // These keys must match the ones CollateSerialData writes, or a saved value would not be found
  // again.
  DoEZLoad(node, positionKey, Game_Curr.Position);
  DoEZLoad(node, velocityKey, Game_Curr.Velocity);
  DoEZLoad(node, accelerationKey, Game_Curr.Acceleration);
  DoEZLoad(node, scaleKey, Game_Curr.Scale);
  Init();
}

NHashedString NSpatialComponent::GetSerialDataTag() {
  static const NHashedString tag("Spatial");
  return tag;
}

void NSpatialComponent::CollateSerialData(NDefFileNode& section, NUtilVector<NString>& /*strings*/) {
  DoEZSave(section, NHashedString("Game_Curr.Position"), Game_Curr.Position);
  DoEZSave(section, NHashedString("Game_Curr.Velocity"), Game_Curr.Velocity);
  DoEZSave(section, NHashedString("Game_Curr.Acceleration"), Game_Curr.Acceleration);
  DoEZSave(section, NHashedString("Game_Curr.Scale"), Game_Curr.Scale);
}

// Passes the call on to the physics body. Without a body or a filled hook nothing is changed, so
// an entity can have a position without having physics.
void NSpatialComponent::OverrideCollisionResult(NCollisionResult& hit) {
  if (NPhysicsComponent* body = NPhysicsHooks::Physics(Owner))
    if (NPhysicsHooks::OverrideCollisionResult) NPhysicsHooks::OverrideCollisionResult(body, hit);
}

void NSpatialComponent::OverrideSlideAlphas(float& horizontal, float& vertical, bool afterSweep) {
  if (NPhysicsComponent* body = NPhysicsHooks::Physics(Owner))
    if (NPhysicsHooks::OverrideSlideAlphas) NPhysicsHooks::OverrideSlideAlphas(body, horizontal, vertical, afterSweep);
}

void NSpatialComponent::Tick_CalcUpdate(float /*delta*/, unsigned char /*mask*/) {}

// Only the render tick does work here; the game state moves through Integrate.
void NSpatialComponent::Tick_CommitUpdate(float /*delta*/, unsigned char mask) {
  if (mask & kTickMaskRender) Interpolate(NPhysicsGlobals::GetInterpolationFraction());
}

// Makes the previous, current and drawn states equal, so the first frame does not slide in from a
// default position.
void NSpatialComponent::Init() {
  Game_Prev = Game_Curr;
  Render_Prev = Game_Curr;
  Render_Curr = Game_Curr;
}

void NSpatialComponent::Integrate(float dt) {
  NQuat prevInverse = Game_Prev.Rotation.getInverse();
  // The rotation gained since the last step. It must be taken before Game_Prev is overwritten
  // below, and so must a0.
  const NQuat turn = Game_Curr.Rotation * prevInverse;
  const NVec3 a0 = Game_Prev.Acceleration;
  const NVec3 a1 = Game_Curr.Acceleration;
  Game_Prev = Game_Curr;
  // The position uses the previous acceleration and the velocity the mean of both, as in velocity
  // Verlet. With v = 10, both accelerations 2 and dt = 0.5, d is 5 + 0.25 = 5.25 and v becomes 11.
  const NVec3 d = Game_Curr.Velocity * dt + a0 * (0.5f * dt * dt);
  Game_Curr.Position += d;
  // Updated before the sweep, so that the collision response acts on the velocity that includes
  // this step's gravity.
  Game_Curr.Velocity += (a0 + a1) * (0.5f * dt);

  if (d.dot(d) > 0.0f) {
    NPhysicsComponent* body = NPhysicsHooks::Physics(Owner);
    if (body && NPhysicsHooks::PreMove) NPhysicsHooks::PreMove(body);
    // Starts from the old position and corrects Game_Curr.Position on a hit. Without an active
    // primitive it returns at once, and the unobstructed position set above stands.
    DoSweptMove(Game_Prev.Position, Game_Curr.Position);
    if (body && NPhysicsHooks::PostMove) NPhysicsHooks::PostMove(body);

    if (Owner) {
      // The pushes this move decided on, each a swept move of the pushed
      // entity; what it really moved slides its drawn position there.
      if (NPusherComponent* pusher = Owner->GetComponent<NPusherComponent>()) {
        // The count is read again each time and the attempt is copied, so a push queued by a
        // callback during these moves is neither missed nor able to invalidate the entry in use.
        for (unsigned i = 0; i < pusher->PushAttempts.count; ++i) {
          const PushAttempt attempt = pusher->PushAttempts[i];
          NSpatialComponent* target = Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(attempt.Target));
          if (!target) continue;
          const NVec3 from = target->Game_Curr.Position;
          target->DoSweptMove(from, from + attempt.Delta);
          target->ExternalDeltas.push(target->Game_Curr.Position - from);
        }
        pusher->PushAttempts.clear();
      }

      // Carrying: loose children move with this entity; every child turns
      // with it.
      NBasingComponent* basing = NPhysicsHooks::Basing(Owner);
      NUtilVector<NEntity*>* children =
          basing && NPhysicsHooks::GetChildren ? NPhysicsHooks::GetChildren(basing) : nullptr;
      for (unsigned i = 0; children && i < children->count; ++i) {
        NEntity* child = (*children)[i];
        NSpatialComponent* childSpatial = child ? child->GetComponent<NSpatialComponent>() : nullptr;
        if (!childSpatial) continue;
        NBasingComponent* childBasing = NPhysicsHooks::Basing(child);
        const bool hard = childBasing && NPhysicsHooks::IsHardAttached && NPhysicsHooks::IsHardAttached(childBasing);
        // A hard-attached child gets its position from its attachment, so only its rotation is
        // handled here.
        if (!hard) {
          // What the sweep really allowed, not what was asked: a carrier stopped after 3 of 5
          // units asks its children to move 3.
          const NVec3 moved = Game_Curr.Position - Game_Prev.Position;
          if (moved.dot(moved) > 0.0f) {
            const NVec3 from = childSpatial->Game_Curr.Position;
            childSpatial->DoSweptMove(from, from + moved);
            childSpatial->ExternalDeltas.push(childSpatial->Game_Curr.Position - from);
            if (childBasing && NPhysicsHooks::PostBaseMoved) NPhysicsHooks::PostBaseMoved(childBasing);
          }
        }
        childSpatial->Game_Curr.Rotation = childSpatial->Game_Curr.Rotation * turn;
      }
    }
  }

  // Moved by others since the last step: the next interpolation starts where
  // the entity stood before, instead of jumping.
  for (const NVec3& e : ExternalDeltas) Game_Prev.Position -= e;
  // An entity carried 3 units to 13 since its last step starts interpolating at 10. Clearing the
  // list makes each displacement count once.
  ExternalDeltas.clear();
}

// Sweeps the active primitive and works through the hits in a fixed order: callbacks, position,
// velocity, landings and walls, then pushes. Pushes are only queued here. Integrate passes
// references into this component's own state, so neither argument may be read once
// Game_Curr.Position has changed.
void NSpatialComponent::DoSweptMove(NVec3 const& from, NVec3 const& to) {
  NCollisionComponent* collision = Owner ? Owner->GetComponent<NCollisionComponent>() : nullptr;
  NCollisionInterface* primitive = collision ? collision->GetActivePrimitive() : nullptr;
  if (!primitive) return;
  // A list per nesting level: a swept move started from the callbacks below
  // never refills the records this one still walks.
  static NNestedScratch<NCollisionResult> scratch;
  NNestedScratch<NCollisionResult>::Lease lease(scratch);
  NUtilVector<NCollisionResult>& results = *lease;
  NEntity* owner = Owner;
  HitPrimitives live(primitive);
  const bool free = NCollisionSpace::GetInstance()->Sweep(results, primitive, from, to, 0, collision->SweepMask);
  // On a blocked path the last record holds the end position and those before it are the hits.
  // Loops over hits therefore stop at n - 1, while the landing pass below takes in the last record
  // as well.
  const unsigned n = results.count;
  const NVec3& up = NPhysicsGlobals::WorldUp;
  // The velocity the move began with, before the responses below change it.
  const NVec3 incoming = Game_Curr.Velocity;

  if (free) {
    Game_Curr.Position = to;
    SetPositionDelegate(owner, Game_Curr.Position, false);
  } else {
    // Every callback may delete primitives: both sides are checked again
    // before each call.
    for (unsigned i = 0; i + 1 < n; ++i) {
      const NCollisionResult& record = results[i];
      if (!live.Other(record.Hit)) continue;
      if (NCollisionInterface* p = live.Mover())
        if (NCollisionInterface* o = live.Other(record.Hit)) p->IHitOther(p, o, record);
      if (NCollisionInterface* p = live.Mover())
        if (NCollisionInterface* o = live.Other(record.Hit)) o->OtherHitMe(o, p, record);

      NCollisionInterface* p = live.Mover();
      NCollisionInterface* o = live.Other(record.Hit);
      NBasingComponent* moverBasing = p ? NPhysicsHooks::Basing(p) : nullptr;
      NBasingComponent* otherBasing = o ? NPhysicsHooks::Basing(o) : nullptr;
      if (moverBasing && otherBasing && NPhysicsHooks::ResolveBasingCollision) {
        NPhysicsComponent* hitBody = NPhysicsHooks::Physics(o);
        // The struck entity's body can veto the basing through its hook; without a body or a hook
        // it is allowed.
        const bool allowed = !hitBody || !NPhysicsHooks::AllowBasingCollision ||
                             NPhysicsHooks::AllowBasingCollision(hitBody, moverBasing, otherBasing, record);
        if (allowed) NPhysicsHooks::ResolveBasingCollision(moverBasing, otherBasing, record);
      }
    }

    // With MoveOnBlock off the position is left as the caller set it, which in Integrate is the
    // full, unobstructed step.
    if (MoveOnBlock) {
      Game_Curr.Position = results[n - 1].Position;
      SetPositionDelegate(owner, Game_Curr.Position, true);
    }

    // The velocity answers each blocking hit in turn; the first names what
    // the entity ran into, for its definition's "OnBlocked".
    NPhysicsComponent* body = NPhysicsHooks::Physics(owner);
    bool stopped = false;
    NHandle stopper;
    for (unsigned i = 0; i + 1 < n; ++i) {
      const NCollisionResult& record = results[i];
      NCollisionInterface* p = live.Mover();
      NCollisionInterface* o = live.Other(record.Hit);
      // Hits that do not block leave the velocity alone and do not count for "OnBlocked".
      if (!p || !o || !o->BlocksOtherResult(p, record)) continue;
      if (!stopped) stopper = o->GetHandle();
      stopped = true;
      // Tested only after the stopper is noted, so "OnBlocked" still fires for an entity whose
      // velocity ignores hits.
      if (!RespondOnBlock) continue;
      NVec3& v = Game_Curr.Velocity;
      const NVec3& normal = record.Normal;
      switch (p->GetCollisionResponseType()) {
        case CollisionResponse_Stop:
          v = NVec3();
          break;
        case CollisionResponse_Slide:
        case CollisionResponse_Redirect: {
          // Removes the part of v along the normal; the alphas then give some of the old velocity
          // back, 0 for a pure slide and 1 for none of the change. With v = (3, 4, 0), a floor
          // normal of (0, -1, 0) and alphaV = 0.25, the result is (3, 1, 0).
          const NVec3 along = v - Projection(v, normal);
          const NVec3 alongUp = Projection(along, up);
          const NVec3 alongLevel = along - alongUp;
          const NVec3 velocityUp = Projection(v, up);
          const NVec3 velocityLevel = v - velocityUp;
          // The global alphas are defaults that the mover's controller, which can be this
          // component itself, may change.
          float alphaH = NPhysicsGlobals::SlideAlphaHorizontal;
          float alphaV = NPhysicsGlobals::SlideAlphaVertical;
          if (NCollisionInterfaceController* controller = p->GetController())
            controller->OverrideSlideAlphas(alphaH, alphaV, true);
          v = (alongUp + (velocityUp - alongUp) * alphaV) + (alongLevel + (velocityLevel - alongLevel) * alphaH);
          break;
        }
        case CollisionResponse_Bounce:
          // Mirrors v at the surface: (3, 4, 0) against the normal (0, -1, 0) becomes (3, -4, 0),
          // before the body damps it.
          v = v - Projection(v, normal) * 2.0f;
          if (body && NPhysicsHooks::DampBounce) NPhysicsHooks::DampBounce(body, v);
          break;
        default:
          break;
      }
    }
    static const NHashedString onBlocked("OnBlocked");
    // Runs once per move however many hits blocked it, and only after the velocity has answered
    // them all.
    if (stopped) RunEvent(onBlocked, GetHandle(), stopper);
  }

  // Landings, then wall contacts, over every record.
  NPhysicsComponent* body = NPhysicsHooks::Physics(owner);
  const bool suppressed = body && NPhysicsHooks::IsPhysicsSuppressed && NPhysicsHooks::IsPhysicsSuppressed(body);
  if (body && !suppressed && n > 0) {
    // Two passes over the same records, so that every landing is handled before the first wall
    // contact, whatever order the sweep found them in.
    for (int wallPass = 0; wallPass < 2; ++wallPass) {
      for (unsigned i = 0; i < n; ++i) {
        const NCollisionResult& record = results[i];
        NCollisionInterface* p = live.Mover();
        NCollisionInterface* o = live.Other(record.Hit);
        if (!p || !o || !o->BlocksOtherResult(p, record)) continue;
        // Positive for a surface that faces upwards. A rise of 0.5 only lands, 0.1 both lands and
        // counts as a wall, and -0.5 does neither.
        const float rise = up.dot(record.SurfaceNormal);
        if (!wallPass && rise > 0.0f && NPhysicsHooks::Land) NPhysicsHooks::Land(body, record);
        if (wallPass && std::fabs(rise) < kWallSine && NPhysicsHooks::HitWall) NPhysicsHooks::HitWall(body, record);
      }
    }
  }

  // Callbacks and pushing.
  const float step = NPhysicsGlobals::GetStepLength();
  const bool walking = body && !suppressed && NPhysicsHooks::WasGrounded && NPhysicsHooks::WasGrounded(body);
  // The component is looked up only when there are hits to push against.
  NPusherComponent* pusher = n > 1 && owner ? owner->GetComponent<NPusherComponent>() : nullptr;
  for (unsigned j = 0; j + 1 < n; ++j) {
    const NCollisionResult& record = results[j];
    CollisionDelegate(owner, record);
    // Looked up after CollisionDelegate, which may have deleted either primitive.
    NCollisionInterface* o = live.Other(record.Hit);
    NCollisionInterface* p = live.Mover();
    NEntity* hitEntity = o ? Resolve<NEntity>(o) : nullptr;
    if (hitEntity && p && pusher && pusher->CanPush && o->PingsOther(p, nullptr)) {
      NPusherComponent* pushed = hitEntity->GetComponent<NPusherComponent>();
      if (pushed && pushed->CanBePushed) {
        // The part of this step's travel the hit cut off, against the hit,
        // at the speed the response left.
        float speed = Game_Curr.Velocity.length();
        // Walking into the side of a solid pushable leaves no speed against
        // it, and along its face there is nothing to push with: the walker
        // pushes with the speed it brought into that face.
        if (walking && std::fabs(up.dot(record.SurfaceNormal)) < kWallSine && o->BlocksOtherResult(p, record))
          speed = std::fmax(0.0f, -incoming.dot(record.Normal));
        // Normal points back at the mover, hence the minus sign, and 1 - T is the share of the
        // move that was cut off. With a step of 0.02, T = 0.75 and a speed of 200, the push is
        // 0.02 * 0.25 * 200 = 1 unit.
        const NVec3 push = record.Normal * (-step * (1.0f - record.T) * speed);
        if (push.dot(push) > 0.0f) pusher->QueuePushAttempt(hitEntity->GetHandle(), push);
      }
    }
    // Fires once per hit record, blocking or not, so an entity named by two records is reported
    // twice.
    if (hitEntity) OnGlobalCollision(owner, hitEntity);
  }
}

// Only reads the game states, so it can run several times between two steps. A t of 0 draws the
// start of the last step and 1 its end.
void NSpatialComponent::Interpolate(float t) {
  Render_Prev = Render_Curr;
  Render_Curr.Position = Lerp(Game_Prev.Position, Game_Curr.Position, t);
  Render_Curr.Velocity = Lerp(Game_Prev.Velocity, Game_Curr.Velocity, t);
  Render_Curr.Acceleration = Lerp(Game_Prev.Acceleration, Game_Curr.Acceleration, t);
  Render_Curr.Scale = Lerp(Game_Prev.Scale, Game_Curr.Scale, t);
  Render_Curr.Rotation = Slerp(Game_Prev.Rotation, Game_Curr.Rotation, t);
}

NMat4 NSpatialComponent::RotationScale() {
  // toMatrix normalises its quaternion: a copy leaves the drawn state alone.
  NQuat rotation = Render_Curr.Rotation;
  return CreateScaleMatrix(Render_Curr.Scale) * rotation.toMatrix(true);
}

NMat4 NSpatialComponent::GetWorldMatrix() {
  return RotationScale() * CreateTranslationMatrix(Render_Curr.Position);
}

// The injected matrix sits between the entity's rotation and its translation, so it acts about the
// entity's own position and not about the world origin.
NMat4 NSpatialComponent::GetWorldMatrixRotInj(NMat4 inject) {
  return (RotationScale() * inject) * CreateTranslationMatrix(Render_Curr.Position);
}

// Draws at whole units. Following a reference makes both round in the same direction, so their
// distance does not flicker by one: 10.6 alone rounds to 11, but with a reference of 3.4 it
// becomes 10.4 and rounds to 10, just as 3.4 rounds to 3.
NMat4 NSpatialComponent::GetWorldMatrixQuantized(bool followReference, NVec3 reference) {
  float p[3] = {Render_Curr.Position.x, Render_Curr.Position.y, Render_Curr.Position.z};
  const float r[3] = {reference.x, reference.y, reference.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (followReference) {
      // The value a whole number of units from the reference, within half a
      // unit of p.
      float whole = 0.0f;
      float referenceWhole = 0.0f;
      const float fraction = std::modf(p[axis], &whole);
      const float referenceFraction = std::modf(r[axis], &referenceWhole);
      // Fractions more than half a unit apart mean the nearer match lies in the neighbouring unit:
      // 10.9 with a reference of 3.2 becomes 11.2 and not 10.2.
      if (std::fabs(referenceFraction - fraction) > 0.5f) whole += referenceFraction > fraction ? -1.0f : 1.0f;
      p[axis] = whole + referenceFraction;
    }
    p[axis] = std::floor(p[axis] + 0.5f);
  }
  return RotationScale() * CreateTranslationMatrix(NVec3(p[0], p[1], p[2]));
}

// Only x and y are rounded, with halves going up: 2.5 becomes 3 and -2.5 becomes -2. Passing on
// the difference lets based entities keep their offsets instead of rounding on their own.
void NSpatialComponent::HACK_RoundToInteger() {
  const NVec3& p = Game_Curr.Position;
  HACK_ApplyRoundingDelta(NVec3(std::floor(p.x + 0.5f) - p.x, std::floor(p.y + 0.5f) - p.y, p.z - p.z));
}

void NSpatialComponent::HACK_ApplyRoundingDelta(NVec3 const& delta) { ApplyRoundingDelta(delta, 0); }

// A plain shift without a sweep or callbacks, applied to this entity and then to everything based
// on it.
void NSpatialComponent::ApplyRoundingDelta(NVec3 const& delta, int depth) {
  Game_Curr.Position += delta;
  // At the depth limit the entity itself has still been shifted; only the descent to its children
  // ends.
  if (depth >= kMaxBasingDepth || !NPhysicsHooks::GetChildren) return;
  NBasingComponent* basing = NPhysicsHooks::Basing(Owner);
  NUtilVector<NEntity*>* children = basing ? NPhysicsHooks::GetChildren(basing) : nullptr;
  for (unsigned i = 0; children && i < children->count; ++i) {
    NEntity* child = (*children)[i];
    if (NSpatialComponent* spatial = child ? child->GetComponent<NSpatialComponent>() : nullptr)
      spatial->ApplyRoundingDelta(delta, depth + 1);
  }
}
