#pragma once
// Generated meshes: quads, a line grid, a cube, cylinders, a capsule, UV and
// geodesic spheres and a torus. Each shape is built in main memory first
// (Build...), then Create... makes the mesh's buffers from it, freeing the
// buffers the mesh made before. Triangles are counter-clockwise seen from
// the side the normals point to. Counts of 0 or below, and shapes of more
// than 65536 vertices (16-bit indices), are refused with a log line; the
// mesh is then left as it was.

#include "engine/renderer/NMesh.h"

class NPrimGen {
 public:
  static bool BuildFullscreenQuad(NMeshData& out, int unused1, int unused2, bool flipV);
  static bool BuildQuad(NMeshData& out, int columns, int rows);
  static bool BuildGrid(NMeshData& out, int a, int b);
  static bool BuildCube(NMeshData& out);
  static bool BuildCylinder(NMeshData& out, int segments, float taper);
  static bool BuildHollowCylinder(NMeshData& out, int segments);
  static bool BuildCappedCylinder(NMeshData& out, int segments, int capRings, float length);
  static bool BuildSphere(NMeshData& out, int slices, int stacks, float radius);
  static bool BuildTorus(NMeshData& out, int sides, int rings, float innerRadius, float outerRadius);
  static bool BuildGeoSphere(NMeshData& out, int level);

  static bool CreateFullscreenQuad(NMesh& mesh, int unused1, int unused2, bool flipV);
  static bool CreateQuad(NMesh& mesh, int columns, int rows);
  // A line list: the caller draws the mesh as lines.
  static bool CreateGrid(NMesh& mesh, int a, int b);
  static bool CreateCube(NMesh& mesh);
  static bool CreateCylinder(NMesh& mesh, int segments, float taper);
  static bool CreateHollowCylinder(NMesh& mesh, int segments);
  static bool CreateCappedCylinder(NMesh& mesh, int segments, int capRings, float length);
  static bool CreateSphere(NMesh& mesh, int slices, int stacks, float radius);
  static bool CreateTorus(NMesh& mesh, int sides, int rings, float innerRadius, float outerRadius);
  static bool CreateGeoSphere(NMesh& mesh, int level);

  // Geodesic-sphere vertices in the first count rows of one face at level n.
  static int SOME_FTN(int count, int n);
};
