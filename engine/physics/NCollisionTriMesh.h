#pragma once
// A triangle-mesh collision shape: the positions and triangle list of an
// ".m3d" mesh file, placed, turned and scaled by its controller. Points and
// spheres sweep against it; it never moves itself and overlaps nothing.
// Triangles are solid from their front side only, the side (p1 - p0) x
// (p2 - p0) points to, so a mesh must be wound to face out of its solid.

#include <cstdint>
#include <vector>

#include "engine/physics/NCollisionInterface.h"

class NCollisionTriMesh : public NCollisionInstance {
  NRTTI_DECLARE(NCollisionTriMesh, NCollisionInstance)

 public:
  NCollisionTriMesh();
  ~NCollisionTriMesh() override;

  // Replaces the mesh by the file's positions (times scale) and triangles.
  // A missing file leaves the mesh empty and says nothing. A file the
  // renderer's mesh reader refuses, or one that gives no whole triangles of
  // 16-bit indices over a position stream, is logged and leaves the mesh
  // empty. A file below version 2.0 is reported in a message box and read as
  // a 2.0 file. True when a mesh was loaded.
  bool LoadM3D(char const* path, float scale);
  // Recomputes Bounds; with transformed (and a controller) the controller's
  // scale and rotation are taken into it once and for all.
  void MakeAABB(bool transformed);
  // Bounds, scaled and turned by the controller unless it already is; never
  // moved. Without a controller, Bounds as stored.
  NAABB GetBoundingAABB() override;
  // Against a point: each triangle as placed. Against a sphere: each
  // triangle pushed out along its normal by the sphere's radius, with a
  // sphere on every corner and a cylinder on every edge. Against anything
  // else: nothing.
  bool GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out, NCollisionInterface* against,
                              NCollisionInterface* sweeper, NAABB const& region) override;
  bool Intersects(NCollisionInterface* other, NVec3 const& pos, NCollisionInterface* sweeper,
                  NUtilVector<NCollisionResult>& out) override;

  // Mesh space, the load scale already applied.
  std::vector<NVec3> Vertices;
  // Every three make a triangle; each below VertexCount.
  std::vector<uint16_t> Indices;
  int32_t VertexCount = 0;
  int32_t IndexCount = 0;
  NAABB Bounds;
  bool bBoundsTransformed = false;

 private:
  void Clear();
};
