#pragma once
// What the animation needs of the physics components that are not built
// yet: the platformer body's jump speeds and gravity, and basing with hard
// attachment. The physics folder registers itself here once those
// components exist; until then no entity has a body or a basing component,
// nothing rides on anything and every operation does nothing.

#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"

class NEntity;

class NBodyInterface {
 public:
  virtual ~NBodyInterface() = default;

  // Whether the entity has a physics component (false).
  virtual bool HasPhysicsComponent(NEntity*) { return false; }
  // Take-off speed of the first jump: 2 x first jump height / jump time (0).
  virtual float GetJumpTakeOffSpeed(NEntity*) { return 0.0f; }
  // The take-off speed x sqrt(sum of all jump heights / first height) (0).
  virtual float GetFullJumpSpeed(NEntity*) { return 0.0f; }
  // The gravity the body falls by now ((0, 0, 0)).
  virtual NVec3 GetEffectiveGravity(NEntity*) { return NVec3(0.0f, 0.0f, 0.0f); }

  // Whether the entity has a basing component (false).
  virtual bool HasBasingComponent(NEntity*) { return false; }
  // Appends the base children of parent whose attachment component names
  // parent as its parent, in the basing component's order (none).
  virtual void GetHardAttachedChildren(NEntity* /*parent*/, NUtilVector<NEntity*>& /*out*/) {}
  // Sets x and y of the entity's hard-attach offset; z stays.
  virtual void SetHardAttachOffsetXY(NEntity*, NVec2 /*offset*/) {}
  // Forced unbasing of everything based on the entity, then of the entity
  // itself.
  virtual void UnbaseAll(NEntity*) {}
  // When child has basing and attachment components: bases it on parent,
  // records the present position difference as its hard-attach offset and
  // lets it inherit the parent's facing and position (and, as its settings
  // say, sub-palette and visibility) at once. False, with nothing done,
  // otherwise.
  virtual bool HardAttach(NEntity* /*child*/, NEntity* /*parent*/) { return false; }

  // The registered physics, or null. Not owned: whoever registers it clears
  // it (SetInstance(nullptr)) before it dies.
  static NBodyInterface* Instance;
  static void SetInstance(NBodyInterface* body) { Instance = body; }
};
