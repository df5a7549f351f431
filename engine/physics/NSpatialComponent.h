#pragma once
// An entity's place in the world: position, rotation, scale, velocity and
// acceleration, kept four times over: the state before the last game step,
// the current state (the one game logic reads and writes), and the drawn
// state of this render tick and the one before, interpolated between the
// other two. It advances the current state by a game step, sweeps the
// entity's active primitive through the collision space, and carries what
// rides on the entity. It is the controller of every primitive the
// entity's collision component builds.

#include "engine/core/NDelegate.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NMat4.h"
#include "engine/core/math/NQuat.h"
#include "engine/core/math/NVecMath.h"
#include "engine/entity/NSerialComponent.h"
#include "engine/entity/NTickable.h"
#include "engine/physics/NCollisionInterface.h"

class NEntity;

struct SpatialState {
  NVec3 Position;
  NQuat Rotation;
  NVec3 Scale{1.0f, 1.0f, 1.0f};
  // Units per second.
  NVec3 Velocity;
  // Units per second squared.
  NVec3 Acceleration;
};

class NSpatialComponent : public NSerialComponent, public NCollisionInterfaceController, public NTickableGameFixed {
  NRTTI_DECLARE(NSpatialComponent, NSerialComponent)

 public:
  NSpatialComponent();
  // Leaves no primitive of the entity with a controller that is gone.
  ~NSpatialComponent() override;

  // "Position", "Velocity", "Acceleration", "Scale" (each a "Vector" child
  // whose keys present overwrite), "Rotation" (axis and angle), then the
  // saved vectors; ends with Init().
  void ApplyDefinitionData(NDefFileNode const& node, NUtilVector<NString> const& strings,
                           bool fromSave) override;
  NHashedString GetSerialDataTag() override;
  // The current position, velocity, acceleration and scale.
  void CollateSerialData(NDefFileNode& section, NUtilVector<NString>& strings) override;

  // Collision sees the current state, never the drawn one.
  NVec3 GetPosition() override { return Game_Curr.Position; }
  const NVec3* GetPositionAddress() override { return &Game_Curr.Position; }
  NQuat GetRotation() override { return Game_Curr.Rotation; }
  NVec3 GetScale() override { return Game_Curr.Scale; }
  // This component: Resolve on a primitive reaches the entity through it.
  NRTTIBase* GetCollisionOwner() override { return this; }
  // Handed to the entity's physics, when it has one.
  void OverrideCollisionResult(NCollisionResult& hit) override;
  void OverrideSlideAlphas(float& horizontal, float& vertical, bool afterSweep) override;

  void Tick_CalcUpdate(float delta, unsigned char mask) override;
  // In render ticks: interpolates the drawn state by the game frame's
  // interpolation fraction.
  void Tick_CommitUpdate(float delta, unsigned char mask) override;

  // The current state becomes every other one: the entity is drawn where it
  // is, not moved there from an old place. Call after placing an entity.
  void Init();
  // One game step of dt seconds: integration, the swept move with what
  // follows from its hits, the pushes it queued and the carrying of the
  // entities based on this one.
  void Integrate(float dt);
  // Moves the active primitive from `from` to `to` through the collision
  // space and applies the hits: touch calls, basing, the position, the
  // velocity response, the event "OnBlocked" (other: the first primitive
  // that stopped the move) once for a move something stopped, landings and
  // wall contacts, and pushes. Without a collision component or an active
  // primitive nothing happens.
  void DoSweptMove(NVec3 const& from, NVec3 const& to);
  // The drawn state for fraction t between the previous and current state.
  void Interpolate(float t);

  NMat4 GetWorldMatrix();
  // The position snapped to whole units; with followReference, first moved
  // to the value a whole number of units from the reference that lies
  // within half a unit, so sprites snap in step with their camera.
  NMat4 GetWorldMatrixQuantized(bool followReference, NVec3 reference);
  // An extra matrix between rotation and translation.
  NMat4 GetWorldMatrixRotInj(NMat4 inject);
  // Snaps x and y of the current position to whole units, moving every
  // entity based on this one by the same amount.
  void HACK_RoundToInteger();
  void HACK_ApplyRoundingDelta(NVec3 const& delta);

  SpatialState Game_Prev;
  SpatialState Game_Curr;
  SpatialState Render_Prev;
  SpatialState Render_Curr;
  // A blocked swept move still moves the entity to where the sweep ended.
  bool MoveOnBlock = true;
  // A blocked swept move applies the collision response to the velocity.
  bool RespondOnBlock = true;
  // (owner entity, hit) for each hit of a swept move.
  NDelegate<VOID_TYPE, NEntity*, NCollisionResult const&> CollisionDelegate;
  // (owner entity, new position, blocked) whenever a swept move sets the
  // position.
  NDelegate<VOID_TYPE, NEntity*, NVec3 const&, bool> SetPositionDelegate;
  // Displacements other entities gave this one since its last Integrate.
  NUtilVector<NVec3> ExternalDeltas;

  // (moving entity, hit entity) for every hit of every swept move.
  static NDelegate<VOID_TYPE, NEntity*, NEntity*> OnGlobalCollision;

 private:
  NMat4 RotationScale();
  void ApplyRoundingDelta(NVec3 const& delta, int depth);
};
