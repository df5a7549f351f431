#pragma once
// A collision primitive: something that sweeps and can be swept against.
// It lists itself in the collision space for its whole life, knows its local
// bounding box, grows its geometry by a mover's shape into expanded pieces,
// and answers through callback lists whether it touches ("pings") or blocks
// another primitive. Where it is comes from its controller (usually the
// owner's spatial component), which may also adjust hits and slides.

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/NDelegate.h"
#include "engine/core/NRTTIBase.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NQuat.h"
#include "engine/core/math/NVecMath.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NExpandedCollision.h"

// Collision filter bits. A primitive's filter type says what it is; a query
// meets only the primitives whose type shares a bit with its filter mask.
// The game names the bits of its own things beside its world.
constexpr uint32_t kCollisionFilterNone = 0;       // met by no query: a probe of its own
constexpr uint32_t kCollisionFilterDefault = 0x1;  // a new primitive's type
// The world's tile collision, the walls the engine's traces look for.
constexpr uint32_t kCollisionFilterTiles = 0x2;
// "rest" stops an entity only on a primitive with this bit.
constexpr uint32_t kCollisionFilterRest = 0x80;
constexpr uint32_t kCollisionFilterAll = 0xFFFFFFFFu;  // a probe that must meet everything

enum CollisionResponse : int32_t {
  CollisionResponse_Stop = 0,
  CollisionResponse_Slide = 1,
  // Behaves as a slide.
  CollisionResponse_Redirect = 2,
  CollisionResponse_Bounce = 3,
  CollisionResponse_Penetrate = 4,
};

struct NAABB {
  NVec3 Min;
  NVec3 Max;

  NAABB() = default;
  NAABB(NVec3 const& min, NVec3 const& max) : Min(min), Max(max) {}
  // The box from -|e| to |e| on each axis.
  static NAABB FromExtents(NVec3 const& e) {
    const NVec3 a(std::fabs(e.x), std::fabs(e.y), std::fabs(e.z));
    return NAABB(-a, a);
  }
};

// Bits of the standard box queries.
enum : uint32_t {
  AABBFlagGrowBySkin = 1,  // grow by the collision skin on every side
  AABBFlagAddOffset = 2,   // move by the primitive's standard offset
};

// Where a primitive is, and the owner's say in its hits. Not owned by the
// primitives it places.
class NCollisionInterfaceController {
 public:
  virtual ~NCollisionInterfaceController() = default;

  // The owner's current position; the primitive's reference point is this
  // plus its standard offset.
  virtual NVec3 GetPosition() = 0;
  virtual NQuat GetRotation() = 0;
  virtual NVec3 GetScale() = 0;
  // The object through which the owner's components are found.
  virtual NRTTIBase* GetCollisionOwner() = 0;
  // Called for every hit a sweep accepts, before it is compared with later
  // ones; may change any field.
  virtual void OverrideCollisionResult(NCollisionResult& hit) = 0;
  // May change the two slide blends; afterSweep is false while a sweep
  // resolves a slide and true when a velocity is adjusted after one.
  virtual void OverrideSlideAlphas(float& horizontal, float& vertical, bool afterSweep) = 0;
  // Where the answer of GetPosition is kept, when the controller keeps it
  // in one place for as long as it controls anything; null otherwise.
  // Queries read it there, without a call, for every candidate.
  virtual const NVec3* GetPositionAddress() { return nullptr; }
};

class NCollisionInterface : public NRTTIBase {
  NRTTI_DECLARE(NCollisionInterface, NRTTIBase)

 public:
  // Lists the primitive in the collision space.
  NCollisionInterface();
  // Unlists it.
  ~NCollisionInterface() override;
  NCollisionInterface(const NCollisionInterface&) = delete;
  NCollisionInterface& operator=(const NCollisionInterface&) = delete;

  // Appends this primitive's pieces for sweeping `against` through it.
  // region is the mover's traversal box; a gatherer may use it to append
  // less. False only when the pair can never collide.
  virtual bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                                      NCollisionInterface* sweeper, NAABB const& region) = 0;
  virtual bool PassesFilters(uint32_t const& flags, uint32_t const& filterMask) = 0;
  // Appends a record and answers true when other, placed with its reference
  // point at pos, overlaps this primitive.
  virtual bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* sweeper,
                          NUtilVector<NCollisionResult>& out) = 0;
  // Local box around the primitive's own reference point.
  virtual NAABB GetBoundingAABB() = 0;
  virtual NAABB GetStandardBoundingAABB(uint32_t boxFlags);
  // The standard box stretched over the move from a to b.
  virtual NAABB GetStandardTraversalAABB(NVec3 const& a, NVec3 const& b, uint32_t boxFlags);
  // A primitive without a controller: never a candidate of a query.
  virtual bool IsTracePrimitive() = 0;
  // The first stage of a query's candidate test in one call: false when
  // the primitive takes no part (a trace primitive, or one that fails the
  // filters); otherwise true, with box set to its standard traversal box at
  // its standard position, grown by the skin.
  virtual bool GetQueryBox(uint32_t const& flags, uint32_t const& filterMask, NAABB& box);

  // hit may be null when a query asks without a particular hit.
  virtual bool PingsOther(NCollisionInterface* other, NCollisionResult* hit) = 0;
  virtual bool BlocksOther(NCollisionInterface* other, NCollisionResult* hit) = 0;
  virtual bool BlocksOtherResult(NCollisionInterface* other, NCollisionResult const& hit) = 0;

  virtual bool IHitOther(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit) = 0;
  virtual bool OtherHitMe(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit) = 0;
  virtual bool IBlockOther(NCollisionInterface* self, NCollisionInterface* other) = 0;
  virtual bool IBlockOtherResult(NCollisionInterface* self, NCollisionInterface* other,
                                 NCollisionResult const& hit) = 0;
  virtual bool IRespondTo(NCollisionInterface* self, NCollisionInterface* other) = 0;

  virtual void SetController(NCollisionInterfaceController* controller) = 0;
  virtual NCollisionInterfaceController* GetController() = 0;
  virtual void SetDefaultCollisionResponseType(CollisionResponse response) = 0;
  virtual CollisionResponse GetDefaultCollisionResponseType() = 0;
  virtual void SetCollisionResponseType(CollisionResponse response) = 0;
  virtual CollisionResponse GetCollisionResponseType() = 0;
  virtual void SetCollisionFilterType(uint32_t filter) = 0;
  virtual uint32_t GetCollisionFilterType() = 0;
  virtual void SetCollision(bool on) = 0;
  virtual bool GetCollision() = 0;
  virtual void SetPrimary(bool primary) = 0;
  virtual bool GetPrimary() = 0;
  virtual NVec3 GetLocalOffset() = 0;
  virtual void SetLocalOffset(NVec3 const& offset) = 0;
  // The local offset as the owner's facing mirrors it.
  virtual NVec3 GetStandardOffset() = 0;
  // The controller's position plus the standard offset.
  virtual NVec3 GetStandardPosition() = 0;
};

// The shared base of the engine's shapes: the callback lists, the controller
// and the response, filter and switch settings.
class NCollisionInstance : public NCollisionInterface {
  NRTTI_DECLARE(NCollisionInstance, NCollisionInterface)

 public:
  using HitDelegate = NDelegate<bool, NCollisionInterface*, NCollisionInterface*, NCollisionResult const&>;
  using PairDelegate = NDelegate<bool, NCollisionInterface*, NCollisionInterface*>;

  NCollisionInstance();
  ~NCollisionInstance() override;

  // The decisions every query asks of every candidate are fixed here, so
  // that GetQueryBox answers them without a virtual call each; shapes
  // differ only in their geometry.
  bool PassesFilters(uint32_t const& /*flags*/, uint32_t const& filterMask) final {
    return (filterMask & CollisionFilterType) != 0 && Collision;
  }
  bool IsTracePrimitive() final { return Controller == nullptr; }
  NAABB GetStandardBoundingAABB(uint32_t boxFlags) final;
  NAABB GetStandardTraversalAABB(NVec3 const& a, NVec3 const& b, uint32_t boxFlags) final;
  bool GetQueryBox(uint32_t const& flags, uint32_t const& filterMask, NAABB& box) final;

  bool PingsOther(NCollisionInterface* other, NCollisionResult* hit) override;
  bool BlocksOther(NCollisionInterface* other, NCollisionResult* hit) override;
  bool BlocksOtherResult(NCollisionInterface* other, NCollisionResult const& hit) override;

  bool IHitOther(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit) override;
  bool OtherHitMe(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit) override;
  bool IBlockOther(NCollisionInterface* self, NCollisionInterface* other) override;
  bool IBlockOtherResult(NCollisionInterface* self, NCollisionInterface* other, NCollisionResult const& hit) override;
  bool IRespondTo(NCollisionInterface* self, NCollisionInterface* other) override;

  // Also tells the collision space, which reads the position from here on.
  void SetController(NCollisionInterfaceController* controller) override;
  NCollisionInterfaceController* GetController() override { return Controller; }
  // Where the controller keeps its position, or null when it gives none.
  const NVec3* GetControllerPositionAddress() const { return ControllerPosition; }
  // Also makes it the current response.
  void SetDefaultCollisionResponseType(CollisionResponse response) override;
  CollisionResponse GetDefaultCollisionResponseType() override { return DefaultCollisionResponseType; }
  void SetCollisionResponseType(CollisionResponse response) override { CollisionResponseType = response; }
  CollisionResponse GetCollisionResponseType() override { return CollisionResponseType; }
  void SetCollisionFilterType(uint32_t filter) override { CollisionFilterType = filter; }
  uint32_t GetCollisionFilterType() override { return CollisionFilterType; }
  void SetCollision(bool on) override { Collision = on; }
  bool GetCollision() override { return Collision; }
  void SetPrimary(bool primary) override { Primary = primary; }
  bool GetPrimary() override { return Primary; }
  NVec3 GetLocalOffset() override { return LocalOffset; }
  void SetLocalOffset(NVec3 const& offset) override { LocalOffset = offset; }
  // Without a controller there is no owner to face: the local offset as it
  // is, and that offset as the position.
  NVec3 GetStandardOffset() final;
  NVec3 GetStandardPosition() final;

  // Read for every candidate of every query: together near the object's
  // start. The controller is set only through SetController, which keeps
  // the address of its position with it.
 private:
  NCollisionInterfaceController* Controller = nullptr;
  const NVec3* ControllerPosition = nullptr;

 public:
  CollisionResponse CollisionResponseType = CollisionResponse_Slide;
  CollisionResponse DefaultCollisionResponseType = CollisionResponse_Slide;
  uint32_t CollisionFilterType = kCollisionFilterDefault;
  bool Collision = true;
  NVec3 LocalOffset;
  // Marks the primitives a collision component switches with its active one.
  bool Primary = false;

  // The five callback lists, made on first use. Each answers false when
  // empty, otherwise its last function's answer. They live outside the
  // object so that what every query reads of a primitive, and its shape's
  // own data, sit close together.
  HitDelegate& HitOtherDelegate() { return Lists().HitOther; }
  HitDelegate& HitByOtherDelegate() { return Lists().HitByOther; }
  PairDelegate& BlockOtherDelegate() { return Lists().BlockOther; }
  HitDelegate& BlockOtherResultDelegate() { return Lists().BlockOtherResult; }
  PairDelegate& RespondToDelegate() { return Lists().RespondTo; }

 private:
  struct CallbackLists {
    HitDelegate HitOther;
    HitDelegate HitByOther;
    PairDelegate BlockOther;
    HitDelegate BlockOtherResult;
    PairDelegate RespondTo;
  };
  CallbackLists& Lists();
  std::unique_ptr<CallbackLists> Callbacks;
};
