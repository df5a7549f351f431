/*
 * Gives a collision query each shape's two answers: the pieces a mover's path is swept against,
 * and whether a resting mover overlaps it. The mover's size is added to the candidate's here, so
 * the sweep only has to run a segment against each piece. Pieces are appended to the caller's
 * list, which the space clears after each candidate. A pairing with no rule appends nothing, and
 * the mover passes through.
 */
#include "engine/physics/NCollisionShapes.h"

#include <algorithm>
#include <cmath>

namespace {

// The four outward-facing lines of the rectangle of half extents e around p,
// at the depth of its front face.
void AppendOutline(NUtilVector<NExpandedCollision>& out, NVec3 const& p, NVec3 const& e) {
  // The corners run in one direction around the rectangle, each line starting where the last
  // ended. That order sets which side a line faces, so keep it.
  const float z = p.z + e.z;
  const NVec3 c0(p.x - e.x, p.y - e.y, z);
  const NVec3 c1(p.x + e.x, p.y - e.y, z);
  const NVec3 c2(p.x + e.x, p.y + e.y, z);
  const NVec3 c3(p.x - e.x, p.y + e.y, z);
  out.push(NExpandedCollision::MakeLine(c0, c1));
  out.push(NExpandedCollision::MakeLine(c1, c2));
  out.push(NExpandedCollision::MakeLine(c2, c3));
  out.push(NExpandedCollision::MakeLine(c3, c0));
}

// The minimum is signed: scales (2, -1, 3) give -1.
float SmallestScale(NCollisionInterface* primitive) {
  NCollisionInterfaceController* controller = primitive->GetController();
  if (!controller) return 1.0f;
  const NVec3 s = controller->GetScale();
  return std::min({s.x, s.y, s.z});
}

}  // namespace

bool NCollisionPoint::GatherExpandedGeometry(NUtilVector<NExpandedCollision>& /*out*/, NCollisionInterface* against,
                                             NCollisionInterface* /*sweeper*/, NAABB const& /*region*/) {
  return !Cast<NCollisionPoint>(against);
}

// A point against a box is answered by the box's own test, with the box as candidate.
bool NCollisionPoint::Intersects(NCollisionInterface* /*other*/, NVec3 const& /*pos*/,
                                 NCollisionInterface* /*sweeper*/, NUtilVector<NCollisionResult>& /*out*/) {
  return false;
}

bool NCollisionBox::GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                                           NCollisionInterface* /*sweeper*/, NAABB const& /*region*/) {
  if (Cast<NCollisionPoint>(against)) {
    AppendOutline(out, GetStandardPosition(), Extents);
  } else if (NCollisionBox* box = Cast<NCollisionBox>(against)) {
    // Half widths 2 and 3 give an outline at 5, which the mover's centre reaches just as the edges
    // touch.
    AppendOutline(out, GetStandardPosition(), Extents + box->Extents);
  }
  return true;
}

bool NCollisionBox::Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* /*sweeper*/,
                               NUtilVector<NCollisionResult>& out) {
  const NVec3 p = GetStandardPosition();
  const NVec3& e = Extents;
  bool overlap = false;
  if (NCollisionBox* box = Cast<NCollisionBox>(other)) {
    const NVec3& o = box->Extents;
    overlap = p.x - e.x <= pos.x + o.x && p.y - e.y <= pos.y + o.y && p.x + e.x >= pos.x - o.x &&
              p.y + e.y >= pos.y - o.y;
  } else if (Cast<NCollisionPoint>(other)) {
    overlap = pos.x >= p.x - e.x && pos.x <= p.x + e.x && pos.y >= p.y - e.y && pos.y <= p.y + e.y;
  }
  if (!overlap) return false;
  // Only Hit is filled in; T stays at +infinity, so an overlap record carries no contact data.
  NCollisionResult record;
  record.Hit = GetHandle();
  out.push(record);
  return true;
}

float NCollisionSphere::GetScaledRadius() { return SmallestScale(this) * Radius; }

bool NCollisionSphere::GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                                              NCollisionInterface* /*sweeper*/, NAABB const& /*region*/) {
  if (NCollisionSphere* sphere = Cast<NCollisionSphere>(against)) {
    NCollisionInterfaceController* controller = GetController();
    // Without a controller the sphere sits at the origin, unscaled.
    const NVec3 center = controller ? controller->GetPosition() : NVec3();
    out.push(NExpandedCollision::MakeSphere(center, GetScaledRadius() + sphere->GetScaledRadius()));
  }
  return true;
}

bool NCollisionSphere::Intersects(NCollisionInterface* /*other*/, NVec3 const& /*pos*/,
                                  NCollisionInterface* /*sweeper*/, NUtilVector<NCollisionResult>& /*out*/) {
  return false;
}

NAABB NCollisionSphere::GetBoundingAABB() {
  // A negative scale makes the radius negative; fabs keeps the box's minimum below its maximum.
  const float half = std::fabs(GetScaledRadius());
  return NAABB::FromExtents(NVec3(half, half, half));
}

bool NCollisionQuad::GatherExpandedGeometry(NUtilVector<NExpandedCollision>& /*out*/, NCollisionInterface* /*against*/,
                                            NCollisionInterface* /*sweeper*/, NAABB const& /*region*/) {
  // True with an empty list: the sweep loops over no pieces.
  return true;
}

bool NCollisionQuad::Intersects(NCollisionInterface* /*other*/, NVec3 const& /*pos*/,
                                NCollisionInterface* /*sweeper*/, NUtilVector<NCollisionResult>& /*out*/) {
  return false;
}
