/*
 * Connects the physics components to the rest of the engine in two ways: through objects that
 * implement the entity framework's interfaces, and through functions put into the NPhysicsHooks
 * table. A call arrives with an entity, shape or component and is passed on to the component
 * concerned. Install registers the component classes, sets the interface instances, fills the
 * hooks and hands Shutdown to the engine's shutdown steps. Shutdown takes back the instances that
 * are still its own, empties the hooks and destroys the collision space.
 */
#include "engine/physics/NPhysicsServices.h"

#include "engine/app/NStartup.h"
#include "engine/entity/NBodyInterface.h"
#include "engine/entity/NCollisionOwnerInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSpatialInterface.h"
#include "engine/physics/NAttachmentComponent.h"
#include "engine/physics/NBasingComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionInterface.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NPhysicsGlobals.h"
#include "engine/physics/NPhysicsHooks.h"
#include "engine/physics/NPusherComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/physics/NSurfaceOverrideComponent.h"
#include "engine/physics/NWalkComponent.h"

namespace {

// A primitive's owner is whatever its controller names.
class CollisionOwners : public NCollisionOwnerInterface {
 public:
  NRTTIBase* GetCollisionOwner(NRTTIBase* shape) override {
    NCollisionInterface* primitive = Cast<NCollisionInterface>(shape);
    // Null passes down the chain: an object that is no primitive, or a primitive without a
    // controller, ends as a null owner.
    NCollisionInterfaceController* controller = primitive ? primitive->GetController() : nullptr;
    return controller ? controller->GetCollisionOwner() : nullptr;
  }
};

// The entity framework's view of an entity's spatial component.
class Spatials : public NSpatialInterface {
 public:
  void AddSpatialComponent(NEntity* entity) override {
    if (entity) entity->AddComponent<NSpatialComponent>();
  }
  void Integrate(NEntity* entity, float dt) override {
    if (NSpatialComponent* spatial = entity ? entity->GetComponent<NSpatialComponent>() : nullptr)
      spatial->Integrate(dt);
  }
  // Without a spatial component the caller gets a default-constructed matrix, so one that must
  // tell the cases apart asks HasSpatialComponent first.
  NMat4 GetWorldMatrix(NEntity* entity) override {
    NSpatialComponent* spatial = Spatial(entity);
    return spatial ? spatial->GetWorldMatrix() : NMat4();
  }
  bool HasSpatialComponent(NEntity* entity) override { return Spatial(entity) != nullptr; }
  NVec3 GetDrawnPosition(NEntity* entity) override {
    NSpatialComponent* spatial = Spatial(entity);
    // Reads the render state, not Game_Curr, so the answer goes with what is drawn and can differ
    // from the position the simulation holds. Entities without a spatial component get the
    // interface's own default.
    return spatial ? spatial->Render_Curr.Position : NSpatialInterface::GetDrawnPosition(entity);
  }
  NVec3 GetDrawnScale(NEntity* entity) override {
    NSpatialComponent* spatial = Spatial(entity);
    return spatial ? spatial->Render_Curr.Scale : NSpatialInterface::GetDrawnScale(entity);
  }
  NMat4 GetWorldMatrixQuantized(NEntity* entity, bool snapToCamera, NVec3 cameraPosition) override {
    NSpatialComponent* spatial = Spatial(entity);
    return spatial ? spatial->GetWorldMatrixQuantized(snapToCamera, cameraPosition) : NMat4();
  }
  bool FacingOppositeSource(NEntity* entity) override {
    NFacingComponent* facing = entity ? entity->GetComponent<NFacingComponent>() : nullptr;
    return facing && facing->FacingOppositeSource();
  }
  NVec3 GetWorldUp() override { return NPhysicsGlobals::WorldUp; }
  // A free point swept against everything that blocks; the result list
  // keeps its storage, so probing every frame does not allocate.
  bool ProbeGround(NVec3 const& start, NVec3 const& end, NVec3& hitPosition, NVec3& hitNormal) override {
    // Both statics are shared by all calls, so a probe must finish before another starts. The
    // results are copied out below and no reference to the list leaves the function.
    static NCollisionPoint probe;
    static NUtilVector<NCollisionResult> results;
    results.noShrink = true;
    results.clear();
    const uint32_t flags = SweepFlagStopAtHit | SweepFlagBlockersOnly;
    // Sweep returns true when the path is clear, the reverse of this function's answer. On a miss
    // hitPosition and hitNormal keep whatever the caller had in them.
    if (NCollisionSpace::GetInstance()->Sweep(results, &probe, start, end, flags, kCollisionFilterAll))
      return false;
    // Guards the index below in case the sweep reports a block but lists no contact.
    if (results.count == 0) return false;
    hitPosition = results[0].Position;
    // SurfaceNormal is the surface as found; Normal is the one that OverrideCollisionResult may
    // turn level for the velocity's sake.
    hitNormal = results[0].SurfaceNormal;
    return true;
  }
  float GetSkinDistance() override { return NCollisionSpace::GetSkin(); }

 private:
  // Folds a null entity and a missing component into one null, so the callers above need a single
  // test.
  static NSpatialComponent* Spatial(NEntity* entity) {
    return entity ? entity->GetComponent<NSpatialComponent>() : nullptr;
  }
};

void FillPhysicsHooks() {
  // These lambdas capture nothing, which is what lets them convert to plain function pointers.
  // Apart from the finder they dereference the body at once, so callers must test the finder's
  // result for null before using the other entries.
  NPhysicsHooks::FindPhysics = [](NRTTIBase* o) { return Resolve<NPhysicsComponent>(o); };
  NPhysicsHooks::PreMove = [](NPhysicsComponent* b) { b->PreMove(); };
  NPhysicsHooks::PostMove = [](NPhysicsComponent* b) { b->PostMove(); };
  NPhysicsHooks::Land = [](NPhysicsComponent* b, NCollisionResult const& r) { b->Land(r); };
  NPhysicsHooks::HitWall = [](NPhysicsComponent* b, NCollisionResult const& r) { b->HitWall(r); };
  NPhysicsHooks::AllowBasingCollision = [](NPhysicsComponent* b, NBasingComponent* mover, NBasingComponent* other,
                                           NCollisionResult const& r) {
    return b->AllowBasingCollision(mover, other, r);
  };
  NPhysicsHooks::OverrideCollisionResult = [](NPhysicsComponent* b, NCollisionResult& r) {
    b->OverrideCollisionResult(r);
  };
  NPhysicsHooks::OverrideSlideAlphas = [](NPhysicsComponent* b, float& h, float& v, bool afterSweep) {
    b->OverrideSlideAlphas(h, v, afterSweep);
  };
  NPhysicsHooks::IgnoreShallowLedges = [](NPhysicsComponent* b) { return b->IgnoreShallowLedges(); };
  NPhysicsHooks::IsPhysicsSuppressed = [](NPhysicsComponent* b) { return b->bSuppressPhysics; };
  NPhysicsHooks::WasGrounded = [](NPhysicsComponent* b) { return b->bOldGrounded; };
  NPhysicsHooks::DampBounce = [](NPhysicsComponent* b, NVec3& v) {
    // Zero means no bounce is left and the velocity stays as it is. A negative count is never
    // lowered, so it damps without end. With 2 bounces and a dampening of 0.5, a speed of 8
    // becomes 4, then 2, and a third call leaves it at 2.
    if (b->BouncesRemaining == 0) return;
    if (b->BouncesRemaining > 0) --b->BouncesRemaining;
    v *= b->BounceDampening;
  };
}

void FillBasingHooks() {
  NPhysicsHooks::FindBasing = [](NRTTIBase* o) { return Resolve<NBasingComponent>(o); };
  NPhysicsHooks::GetBase = [](NBasingComponent* b) { return b->Parent; };
  // Hands out the address of the component's own list, so the pointer is good only as long as the
  // component lives.
  NPhysicsHooks::GetChildren = [](NBasingComponent* b) { return &b->Children; };
  NPhysicsHooks::IsHardAttached = [](NBasingComponent* b) { return b->HardAttached; };
  NPhysicsHooks::PostBaseMoved = [](NBasingComponent* b) { b->PostBaseMoved(); };
  NPhysicsHooks::ResolveBasingCollision = &NBasingComponent::ResolveBasingCollision;
}

void FillAttachmentHooks() {
  NPhysicsHooks::FindAttachment = [](NRTTIBase* o) { return Resolve<NAttachmentComponent>(o); };
  NPhysicsHooks::GetAttachmentParent = [](NAttachmentComponent* a) { return a->GetParent(); };
}

// The physics hooks, answered by the components of this folder. A group
// someone else filled already (a stand-in) is left to them.
void FillHooks() {
  // The finder stands for its whole group: if it is set, the group's other entries are not looked
  // at, even when they are null. This also makes a second call change nothing.
  if (!NPhysicsHooks::FindPhysics) FillPhysicsHooks();
  if (!NPhysicsHooks::FindBasing) FillBasingHooks();
  if (!NPhysicsHooks::FindAttachment) FillAttachmentHooks();
}

// Empties all groups, including one that FillHooks had left to someone else.
void ClearHooks() { NPhysicsHooks::Reset(); }

// Static objects, so the interfaces can hold their addresses without owning them, and Shutdown can
// recognise them by address.
CollisionOwners gCollisionOwners;
Spatials gSpatials;

// What the animation asks of an entity's platformer body, basing and
// attachment.
class Bodies : public NBodyInterface {
 public:
  bool HasPhysicsComponent(NEntity* entity) override { return Physics(entity) != nullptr; }
  float GetJumpTakeOffSpeed(NEntity* entity) override {
    NPhysicsComponent* physics = Physics(entity);
    return physics ? physics->CANON_JUMP_UP : 0.0f;
  }
  // The speed reached by falling the sum of all jump heights.
  float GetFullJumpSpeed(NEntity* entity) override {
    NPhysicsComponent* physics = Physics(entity);
    return physics ? physics->TERMINAL_VELOCITY : 0.0f;
  }
  NVec3 GetEffectiveGravity(NEntity* entity) override {
    NPhysicsComponent* physics = Physics(entity);
    return physics ? physics->GetEffectiveGravity() : NVec3();
  }
  bool HasBasingComponent(NEntity* entity) override { return Basing(entity) != nullptr; }
  void GetHardAttachedChildren(NEntity* parent, NUtilVector<NEntity*>& out) override {
    NBasingComponent* basing = Basing(parent);
    if (!basing) return;
    for (NEntity* child : basing->Children) {
      NAttachmentComponent* attachment = child ? child->GetComponent<NAttachmentComponent>() : nullptr;
      // Children holds riders as well as attached entities; only those whose attachment names this
      // parent are wanted. The matches are appended, so out keeps what it already held.
      if (attachment && attachment->GetParent() == parent) out.push(child);
    }
  }
  void SetHardAttachOffsetXY(NEntity* entity, NVec2 offset) override {
    if (NBasingComponent* basing = Basing(entity)) {
      // Only x and y are written; the offset's z keeps its value.
      basing->HardAttachOffset.x = offset.x;
      basing->HardAttachOffset.y = offset.y;
    }
  }
  void UnbaseAll(NEntity* entity) override {
    if (NBasingComponent* basing = Basing(entity)) {
      // Cuts the ties in both directions: first the entities riding this one, then its own ride on
      // a base.
      basing->TryUnbaseChildren(true);
      basing->TryUnbase(true);
    }
  }
  bool HardAttach(NEntity* child, NEntity* parent) override {
    NBasingComponent* basing = Basing(child);
    NAttachmentComponent* attachment = child ? child->GetComponent<NAttachmentComponent>() : nullptr;
    // All three are checked before anything is changed, so this refusal leaves the child as it
    // was.
    if (!basing || !attachment || !parent) return false;
    // Basing comes first because the attachment builds on it. Success is read from Parent
    // afterwards, which also accepts a child that was already riding this parent.
    basing->TryBaseOn(parent->GetHandle());
    // A refused basing (a base without basing, or one marked dead) is no
    // attachment either.
    if (basing->Parent != parent) return false;
    basing->HardAttach();
    attachment->Inherit(0.0f, 6);
    return true;
  }

 private:
  static NPhysicsComponent* Physics(NEntity* entity) {
    return entity ? entity->GetComponent<NPhysicsComponent>() : nullptr;
  }
  static NBasingComponent* Basing(NEntity* entity) {
    return entity ? entity->GetComponent<NBasingComponent>() : nullptr;
  }
};

Bodies gBodies;

// The collision space's place among the engine's singletons.
constexpr int kShutdownStep = 5;

}  // namespace

void NPhysicsServices::Install() {
  NDefaultCreationCallbacks::RegisterComponentClass<NAttachmentComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NBasingComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NCollisionComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NFacingComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NPhysicsComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NPusherComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NSpatialComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NSurfaceOverrideComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NWalkComponent>();
  // These two instances are set unconditionally and replace whatever was there, unlike the body
  // interface and the hooks below.
  NCollisionOwnerInterface::SetInstance(&gCollisionOwners);
  NSpatialInterface::SetInstance(&gSpatials);
  // A stand-in someone put there first (a test's) is left in place.
  if (!NBodyInterface::Instance) NBodyInterface::SetInstance(&gBodies);
  FillHooks();
  NShutdown::SetStep(kShutdownStep, &NPhysicsServices::Shutdown);
}

void NPhysicsServices::Shutdown() {
  // Each instance is cleared only if it is still the object from here, so a replacement set after
  // Install survives the shutdown.
  if (NCollisionOwnerInterface::Instance == &gCollisionOwners) NCollisionOwnerInterface::SetInstance(nullptr);
  if (NSpatialInterface::Instance == &gSpatials) NSpatialInterface::SetInstance(nullptr);
  if (NBodyInterface::Instance == &gBodies) NBodyInterface::SetInstance(nullptr);
  ClearHooks();
  // Destroyed last, once the interfaces and hooks that lead to the space have been taken away.
  NCollisionSpace::DestroyInstance();
}
