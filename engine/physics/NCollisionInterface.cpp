#include "engine/physics/NCollisionInterface.h"

#include <cmath>

#include "engine/entity/NEntity.h"
#include "engine/physics/NCollisionSpace.h"
#include "engine/physics/NFacingComponent.h"

NCollisionInterface::NCollisionInterface() { NCollisionSpace::GetInstance()->AddCollision(this); }

NCollisionInterface::~NCollisionInterface() {
  // After the ordered shut-down the space is gone; nothing is left to unlist.
  if (NCollisionSpace* space = NCollisionSpace::Instance) space->RemoveCollision(this);
}

namespace {

// The standard boxes, written once for both classes: called on an
// NCollisionInstance, whose offset is final, they make no virtual call for it.
template <typename Primitive>
NAABB StandardBoundingBox(Primitive* primitive, uint32_t boxFlags) {
  NAABB box = primitive->GetBoundingAABB();
  if (boxFlags & AABBFlagAddOffset) {
    const NVec3 offset = primitive->GetStandardOffset();
    box.Min += offset;
    box.Max += offset;
  }
  if (boxFlags & AABBFlagGrowBySkin) {
    const float skin = NCollisionSpace::GetSkin();
    const NVec3 grow(skin, skin, skin);
    box.Min -= grow;
    box.Max += grow;
  }
  return box;
}

// The box stretched over a move from a to b. Plain comparisons: the
// library's fmin and fmax are calls, and this runs for every candidate.
NAABB Stretched(NAABB box, NVec3 const& a, NVec3 const& b) {
  box.Min += NVec3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
  box.Max += NVec3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
  return box;
}

}  // namespace

NAABB NCollisionInterface::GetStandardBoundingAABB(uint32_t boxFlags) { return StandardBoundingBox(this, boxFlags); }

NAABB NCollisionInterface::GetStandardTraversalAABB(NVec3 const& a, NVec3 const& b, uint32_t boxFlags) {
  return Stretched(GetStandardBoundingAABB(boxFlags), a, b);
}

bool NCollisionInterface::GetQueryBox(uint32_t const& flags, uint32_t const& filterMask, NAABB& box) {
  if (IsTracePrimitive() || !PassesFilters(flags, filterMask)) return false;
  const NVec3 p = GetStandardPosition();
  box = GetStandardTraversalAABB(p, p, AABBFlagGrowBySkin);
  return true;
}

NCollisionInstance::NCollisionInstance() = default;
NCollisionInstance::~NCollisionInstance() = default;

NCollisionInstance::CallbackLists& NCollisionInstance::Lists() {
  if (!Callbacks) Callbacks = std::make_unique<CallbackLists>();
  return *Callbacks;
}

bool NCollisionInstance::PingsOther(NCollisionInterface* other, NCollisionResult* /*hit*/) {
  return Callbacks && Callbacks->RespondTo(this, other);
}

bool NCollisionInstance::BlocksOther(NCollisionInterface* other, NCollisionResult* /*hit*/) {
  return Callbacks && Callbacks->BlockOther(this, other);
}

bool NCollisionInstance::BlocksOtherResult(NCollisionInterface* other, NCollisionResult const& hit) {
  if (!BlocksOther(other, nullptr)) return false;
  if (!Callbacks || Callbacks->BlockOtherResult.empty()) return true;
  return Callbacks->BlockOtherResult(this, other, hit);
}

bool NCollisionInstance::IHitOther(NCollisionInterface* self, NCollisionInterface* other,
                                   NCollisionResult const& hit) {
  return Callbacks && Callbacks->HitOther(self, other, hit);
}

bool NCollisionInstance::OtherHitMe(NCollisionInterface* self, NCollisionInterface* other,
                                    NCollisionResult const& hit) {
  return Callbacks && Callbacks->HitByOther(self, other, hit);
}

bool NCollisionInstance::IBlockOther(NCollisionInterface* self, NCollisionInterface* other) {
  return Callbacks && Callbacks->BlockOther(self, other);
}

bool NCollisionInstance::IBlockOtherResult(NCollisionInterface* self, NCollisionInterface* other,
                                           NCollisionResult const& hit) {
  return Callbacks && Callbacks->BlockOtherResult(self, other, hit);
}

bool NCollisionInstance::IRespondTo(NCollisionInterface* self, NCollisionInterface* other) {
  return Callbacks && Callbacks->RespondTo(self, other);
}

void NCollisionInstance::SetController(NCollisionInterfaceController* controller) {
  Controller = controller;
  ControllerPosition = controller ? controller->GetPositionAddress() : nullptr;
  if (NCollisionSpace* space = NCollisionSpace::Instance) space->ControllerChanged(this);
}

void NCollisionInstance::SetDefaultCollisionResponseType(CollisionResponse response) {
  DefaultCollisionResponseType = response;
  SetCollisionResponseType(response);
}

NAABB NCollisionInstance::GetStandardBoundingAABB(uint32_t boxFlags) { return StandardBoundingBox(this, boxFlags); }

NAABB NCollisionInstance::GetStandardTraversalAABB(NVec3 const& a, NVec3 const& b, uint32_t boxFlags) {
  return Stretched(GetStandardBoundingAABB(boxFlags), a, b);
}

NVec3 NCollisionInstance::GetStandardOffset() {
  // A zero offset mirrors to itself: no need to look for the owner's facing.
  if (!Controller || LocalOffset == NVec3()) return LocalOffset;
  if (NFacingComponent* facing = Resolve<NFacingComponent>(this)) {
    const NVec3 scalar = facing->GetFacingScalar();
    return NVec3(LocalOffset.x * scalar.x, LocalOffset.y * scalar.y, LocalOffset.z * scalar.z);
  }
  return LocalOffset;
}

NVec3 NCollisionInstance::GetStandardPosition() {
  const NVec3 offset = GetStandardOffset();
  return Controller ? Controller->GetPosition() + offset : offset;
}

// GCC would pair the float loads below into 8-byte loads from values just
// stored 4 bytes at a time, which the processor cannot forward: every
// candidate of every query then waits on its own stores.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
bool NCollisionInstance::GetQueryBox(uint32_t const& flags, uint32_t const& filterMask, NAABB& box) {
  if (IsTracePrimitive() || !PassesFilters(flags, filterMask)) return false;
  // The same box as GetStandardTraversalAABB(p, p, AABBFlagGrowBySkin),
  // written field by field.
  // Controller is set (not a trace primitive); a zero offset mirrors to itself.
  const NVec3 p = LocalOffset != NVec3()  ? GetStandardPosition()
                  : ControllerPosition    ? *ControllerPosition
                                          : Controller->GetPosition();
  const NAABB local = GetBoundingAABB();
  const float skin = NCollisionSpace::GetSkin();
  box.Min.x = local.Min.x - skin + p.x;
  box.Min.y = local.Min.y - skin + p.y;
  box.Min.z = local.Min.z - skin + p.z;
  box.Max.x = local.Max.x + skin + p.x;
  box.Max.y = local.Max.y + skin + p.y;
  box.Max.z = local.Max.z + skin + p.z;
  return true;
}
