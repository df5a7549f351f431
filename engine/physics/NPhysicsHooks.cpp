/*
 * Gives the static function pointers of NPhysicsHooks their storage from one list of entries,
 * expanded once for each job. A pointer declared in the header but left out of this list would
 * have no definition to link against, and Reset and the report would both pass it by.
 */
#include "engine/physics/NPhysicsHooks.h"

#include "engine/core/NSeamCheck.h"

// Every hook once: the list defines them, empties them and names them to the
// seam check.
#define NPHYSICS_HOOKS_SLOTS(X)             \
  X(NPhysicsHooks, FindPhysics)             \
  X(NPhysicsHooks, PreMove)                 \
  X(NPhysicsHooks, PostMove)                \
  X(NPhysicsHooks, Land)                    \
  X(NPhysicsHooks, HitWall)                 \
  X(NPhysicsHooks, AllowBasingCollision)    \
  X(NPhysicsHooks, OverrideCollisionResult) \
  X(NPhysicsHooks, OverrideSlideAlphas)     \
  X(NPhysicsHooks, IgnoreShallowLedges)     \
  X(NPhysicsHooks, IsPhysicsSuppressed)     \
  X(NPhysicsHooks, WasGrounded)             \
  X(NPhysicsHooks, DampBounce)              \
  X(NPhysicsHooks, FindBasing)              \
  X(NPhysicsHooks, GetBase)                 \
  X(NPhysicsHooks, GetChildren)             \
  X(NPhysicsHooks, IsHardAttached)          \
  X(NPhysicsHooks, PostBaseMoved)           \
  X(NPhysicsHooks, ResolveBasingCollision)  \
  X(NPhysicsHooks, FindAttachment)          \
  X(NPhysicsHooks, GetAttachmentParent)

// Expanded at namespace scope, since static members need their definitions outside any function;
// the other two expansions are function bodies.
NPHYSICS_HOOKS_SLOTS(TROV_SEAM_SLOT_DEFINE)

void NPhysicsHooks::Reset() { NPHYSICS_HOOKS_SLOTS(TROV_SEAM_SLOT_RESET) }

void NPhysicsHooks::ListSlots(NSeamReport& report) { NPHYSICS_HOOKS_SLOTS(TROV_SEAM_SLOT_REPORT) }

#undef NPHYSICS_HOOKS_SLOTS
