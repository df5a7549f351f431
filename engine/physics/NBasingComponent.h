#pragma once
// Lets one entity ride on another. The rider is a child, the entity it rides
// its base (parent): a base lists its children, each child points at its
// base, and both sides are kept in step by every operation here and by the
// destructor, so neither ever points at an entity that is gone. A child is
// based by a swept move that meets the top of a base (ResolveBasingCollision),
// by TryBaseOn, or by code that writes the fields itself; the base's spatial
// component carries loose children along, and a hard-attached child stays
// on its base until it is forced off.

#include "engine/core/NDelegate.h"
#include "engine/core/NHandle.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"

class NEntity;
struct NCollisionResult;

class NBasingComponent : public NSerialComponent {
  NRTTI_DECLARE(NBasingComponent, NSerialComponent)

 public:
  NBasingComponent();
  // Releases every child, then leaves its own base, both by force; the
  // bases concerned run "OnUnbased".
  ~NBasingComponent() override;

  // "Role" ("parent", "child", or "both", "any", "either"; any case; a role
  // is only ever added), "HardAttach" and "Impart".
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: relations are rebuilt at run time.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // The base's side only: appends child (once) and runs "OnBased", or
  // removes it and runs "OnUnbased". The caller keeps the child's Parent in
  // step.
  void TryAddChild(NEntity* child);
  void TryRemoveChild(NEntity* child);
  // Rides the entity base designates, leaving an old base first. Refused
  // while hard-attached to a base, toward an entity without a basing
  // component, and toward one marked dead. Roles are not consulted.
  void TryBaseOn(NHandle base);
  // Leaves the base, unless hard-attached and not forced.
  void TryUnbase(bool force);
  // Releases each child listed at the call, except hard-attached ones when
  // not forced.
  void TryUnbaseChildren(bool force);

  // Bases child on parent when their roles allow it and normal points up
  // (more than 0.8 along the world's up axis); true when those hold, even
  // if a hard attachment or a dead parent then refuses the re-basing.
  static bool TryBasingCollision(NBasingComponent* child, NBasingComponent* parent, const NVec3& normal);
  // A swept move's contact of mover a with b: a on b, else b on a with the
  // normal turned round.
  static void ResolveBasingCollision(NBasingComponent* a, NBasingComponent* b,
                                     const NCollisionResult& result);

  // Told by the base's spatial component right after it carried this entity.
  void PostBaseMoved();
  // Stays on the base until forced off, and records where it sits on it.
  void HardAttach();
  // The recorded offset, mirrored in x while the entity faces against its
  // source art.
  NVec3 GetHardAttachTarget();

  // Riding this entity, in the order they came; not owned.
  NUtilVector<NEntity*> Children;
  // The entity this one rides; not owned.
  NEntity* Parent = nullptr;
  bool HardAttached = false;
  // Own position minus the base's, as HardAttach found them.
  NVec3 HardAttachOffset;
  // Called with (this entity, its base).
  NDelegate<VOID_TYPE, NEntity*, NEntity*> PostBaseMovedDelegate;
  bool CanBeParent = false;
  bool CanBeChild = false;
  // Share of this base's upward speed given to a child that jumps off it.
  float Impart = 0.0f;

 private:
  // Takes child off base (which lists it) and frees the child's side.
  static void Release(NBasingComponent* base, NBasingComponent* child);
};
