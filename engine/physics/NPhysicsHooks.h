#pragma once
// The calls that collision and movement make into the components of the
// platformer physics, basing and attachment. Those classes fill their group
// of entries when they register; until then every finder is null, which
// means no entity has such a component, and callers go on as that absence
// requires. Whoever fills a finder fills the rest of its group with it.

#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"

class NAttachmentComponent;
class NBasingComponent;
class NEntity;
class NPhysicsComponent;
class NRTTIBase;
class NSeamReport;
struct NCollisionResult;

struct NPhysicsHooks {
  // ---- Platformer physics ----
  // The physics component of the entity reached from object by the Resolve
  // rules (an entity, one of its components, or a primitive it owns).
  static NPhysicsComponent* (*FindPhysics)(NRTTIBase* object);
  // Around a swept move of the body's own integration.
  static void (*PreMove)(NPhysicsComponent* body);
  static void (*PostMove)(NPhysicsComponent* body);
  // A blocking contact whose surface faces up at all, and one within 15
  // degrees of vertical.
  static void (*Land)(NPhysicsComponent* body, NCollisionResult const& hit);
  static void (*HitWall)(NPhysicsComponent* body, NCollisionResult const& hit);
  // Asked of the hit body before the mover and it are based on each other.
  static bool (*AllowBasingCollision)(NPhysicsComponent* hitBody, NBasingComponent* mover,
                                      NBasingComponent* other, NCollisionResult const& hit);
  // The controller overrides of the body's primitives.
  static void (*OverrideCollisionResult)(NPhysicsComponent* body, NCollisionResult& hit);
  static void (*OverrideSlideAlphas)(NPhysicsComponent* body, float& horizontal, float& vertical,
                                     bool afterSweep);
  // Whether the body passes through one-way ledges just now.
  static bool (*IgnoreShallowLedges)(NPhysicsComponent* body);
  // True while the body runs without physics: no landings, no wall contacts.
  static bool (*IsPhysicsSuppressed)(NPhysicsComponent* body);
  // Whether the body stood on the ground when its current move began.
  static bool (*WasGrounded)(NPhysicsComponent* body);
  // One bounce of the body: while its count of bounces is not 0, a positive
  // count goes down by one and velocity is damped by its dampening.
  static void (*DampBounce)(NPhysicsComponent* body, NVec3& velocity);

  // ---- Basing ----
  static NBasingComponent* (*FindBasing)(NRTTIBase* object);
  // The entity this one rides, or null.
  static NEntity* (*GetBase)(NBasingComponent* basing);
  // The entities riding this one; the live list, which may change while
  // the caller walks it.
  static NUtilVector<NEntity*>* (*GetChildren)(NBasingComponent* basing);
  static bool (*IsHardAttached)(NBasingComponent* basing);
  // Told to a child right after its base carried it.
  static void (*PostBaseMoved)(NBasingComponent* basing);
  // A contact between a mover and a hit body that both can ride or carry.
  static void (*ResolveBasingCollision)(NBasingComponent* mover, NBasingComponent* other,
                                        NCollisionResult const& hit);

  // ---- Attachment ----
  static NAttachmentComponent* (*FindAttachment)(NRTTIBase* object);
  static NEntity* (*GetAttachmentParent)(NAttachmentComponent* attachment);

  // Empties every hook; adds every hook to the report, filled or not.
  static void Reset();
  static void ListSlots(NSeamReport& report);

  // The finders, null-safe.
  static NPhysicsComponent* Physics(NRTTIBase* object) { return FindPhysics ? FindPhysics(object) : nullptr; }
  static NBasingComponent* Basing(NRTTIBase* object) { return FindBasing ? FindBasing(object) : nullptr; }
  static NAttachmentComponent* Attachment(NRTTIBase* object) {
    return FindAttachment ? FindAttachment(object) : nullptr;
  }
};
