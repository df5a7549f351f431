#pragma once
// The engine's collision shapes. A box sweeps and is swept against points
// and boxes (only x and y are tested for overlap), a sphere against spheres;
// a point is only ever a mover. A quad carries no geometry of its own and
// collides with nothing.

#include "engine/physics/NCollisionInterface.h"

class NCollisionPoint : public NCollisionInstance {
  NRTTI_DECLARE(NCollisionPoint, NCollisionInstance)

 public:
  // Nothing: false against a point mover, which it can never meet, and true
  // (still nothing) against any other.
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                              NCollisionInterface* sweeper, NAABB const& region) override;
  bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* sweeper,
                  NUtilVector<NCollisionResult>& out) override;
  NAABB GetBoundingAABB() override { return NAABB(); }
};

class NCollisionBox : public NCollisionInstance {
  NRTTI_DECLARE(NCollisionBox, NCollisionInstance)

 public:
  explicit NCollisionBox(NVec3 const& extents = NVec3()) : Extents(extents) {}

  // Against a point: the outline of this box; against a box: the outline
  // grown by the mover's extents. Four lines facing outward, so a point
  // entering is stopped and one leaving passes.
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                              NCollisionInterface* sweeper, NAABB const& region) override;
  // Overlap with a box or a point in x and y, edges touching counting.
  bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* sweeper,
                  NUtilVector<NCollisionResult>& out) override;
  NAABB GetBoundingAABB() override { return NAABB::FromExtents(Extents); }

  // Half extents.
  NVec3 Extents;
};

class NCollisionSphere : public NCollisionInstance {
  NRTTI_DECLARE(NCollisionSphere, NCollisionInstance)

 public:
  explicit NCollisionSphere(float radius = 0.0f) : Radius(radius) {}

  // Against a sphere: one sphere of both radii around this one's controller
  // position, each radius scaled by its owner's smallest scale.
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                              NCollisionInterface* sweeper, NAABB const& region) override;
  bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* sweeper,
                  NUtilVector<NCollisionResult>& out) override;
  NAABB GetBoundingAABB() override;

  // The radius as the controller's smallest scale component scales it.
  float GetScaledRadius();

  float Radius;
};

class NCollisionQuad : public NCollisionInstance {
  NRTTI_DECLARE(NCollisionQuad, NCollisionInstance)

 public:
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                              NCollisionInterface* sweeper, NAABB const& region) override;
  bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* sweeper,
                  NUtilVector<NCollisionResult>& out) override;
  NAABB GetBoundingAABB() override { return NAABB(); }
};
