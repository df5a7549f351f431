#pragma once
// Gives an entity its collision primitives: boxes and points built from its
// definition, kept by name, one of them active (the one the entity sweeps
// when it moves). A switch of the active primitive that would stand inside a
// blocker waits and is tried again every tick. The boxes carry this
// component's callbacks, which turn collision calls into the entity's touch
// events ("OnTouch", "OnTouchedOther", "OnTouchedByOther"), three delegates,
// and the entity's blocker and one-way ledge rules.

#include <cstdint>

#include "engine/core/NDelegate.h"
#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NCollisionInterface.h"

class NEntity;

class NCollisionComponent : public NSerialComponent, public NTickableGameFixed {
  NRTTI_DECLARE(NCollisionComponent, NSerialComponent)

 public:
  using HitDelegate = NDelegate<VOID_TYPE, NEntity*, NCollisionInterface*, NCollisionInterface*, NCollisionResult const&>;

  NCollisionComponent();
  // Deletes every primitive, which leaves the collision space with it.
  ~NCollisionComponent() override;

  // "Sweep" (hexadecimal mask), "Blocker", "ShallowLedge" ("True" in any
  // case sets them), then one primitive per "Primitive" child.
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // Nothing: the primitives come from the definition again.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Retries a waiting switch, in game and render ticks alike.
  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // The empty name stands for the default primitive; null when none.
  NCollisionInterface* GetPrimitiveByName(NHashedString name);
  NCollisionInterface* GetActivePrimitive();
  NHashedString GetActivePrimitiveName();
  // Stores primitive under name and owns it from now on; a primitive it
  // displaces is deleted. Nothing else is set up.
  void AddPrimitive(NCollisionInterface* primitive, NHashedString name);
  // Deletes every primitive; the names stay as they are.
  void DeletePrimitives();

  // Makes the named primitive active, taking over whether the old one
  // collided; held back (and retried every tick) while it would stand inside
  // a blocker, unless the entity hangs on another by an attachment.
  void ActivatePrimitive(NHashedString name);
  bool CanActivatePrimitive(NHashedString name);
  // Whether the named primitive, at the entity's current position, overlaps
  // a blocker (a lone tile hint surface does not count).
  bool IsIntersectingBlockers(NHashedString name);
  bool GetMayIntersectBlockers();

  // Off: every primitive off. On: the active primary primitive and every
  // other one on, and the overlaps found at once raise touch calls on both
  // sides.
  void SetCollision(bool on);
  // The current response of every primitive; the defaults stay.
  void SetCollisionResponse(CollisionResponse response);
  // The active primitive's default response; slide without one.
  CollisionResponse GetDefaultCollisionResponse();

  // The callbacks installed on the component's boxes. The component is
  // found from the primitive that runs them.
  static bool OnHitOther(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit);
  static bool OnHitByOther(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit);
  static bool OnAnyHit(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit);
  static bool BlocksOther(NCollisionInterface* self, NCollisionInterface* other);
  // The one-way ledge rule: a shallow ledge blocks only a mover that meets
  // it from above, within 45 degrees of straight down.
  static bool BlocksOtherResult(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit);
  static bool PingsOther(NCollisionInterface* self, NCollisionInterface* other);

  // Called with (owner entity, own primitive, other primitive, hit).
  HitDelegate OnHitOtherDelegate;
  HitDelegate OnHitByOtherDelegate;
  HitDelegate OnAnyHitDelegate;
  uint32_t SweepMask = kCollisionFilterAll;
  NHashedString DefaultPrimitiveName = gEmptyStr;
  // The empty name means the default primitive.
  NHashedString ActivePrimitiveName = gEmptyStr;
  // A primitive waiting to become active; the null name for none.
  NHashedString QueuedPrimitiveName;
  bool Blocker = false;
  bool ShallowLedge = false;
  // Owned.
  NUtilMap<NCollisionInterface*, NHashedString> PrimitiveMap;
};
