/*
 * Checks the generated shapes as plain vertex and index data, with no renderer involved. A table
 * gives each shape's expected counts and streams, and two tests run over the whole table: one for
 * sizes and index range, one for the winding of the triangles. Further tests pin chosen corners,
 * normals and texture coordinates of single shapes. The last one walks the limits at which a
 * builder must refuse its arguments. Builders fill the NMeshData passed in and replace what it
 * held, so several tests reuse one object.
 */
#include "engine/renderer/NPrimGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
using Build = std::function<bool(NMeshData&)>;

// One row of the table: how to build a shape and what must come out.
struct Shape {
  const char* name;
  Build build;
  int vertices;
  int indices;
  // In stream order, since the test compares position by position.
  std::vector<StreamUsage> usages;
  // False for the grid, whose indices are pairs of line ends and have no winding to check.
  bool triangles;
};

const std::vector<StreamUsage> kFlat = {StreamUsage_Position, StreamUsage_TexCoord0};
const std::vector<StreamUsage> kLit = {StreamUsage_Position, StreamUsage_Normal, StreamUsage_TexCoord0};
const std::vector<StreamUsage> kBumped = {StreamUsage_Position, StreamUsage_Normal, StreamUsage_Tangent,
                                          StreamUsage_TexCoord0};

// Counts from the shapes' formulas worked out by hand for these arguments.
std::vector<Shape> Shapes() {
  // Closed shapes repeat their seam, so a count of n needs n + 1 columns. Sphere(8,6) has 9 * 7 =
  // 63 vertices and 8 * 6 * 6 = 288 indices; CappedCylinder(8,2) has 6 rows of 9, that is 54, with
  // 5 * 8 * 6 = 240 indices. GeoSphere(n) shares no vertices between its 20 faces: each has (n +
  // 2)(n + 3) / 2 vertices and (n + 1)^2 triangles, so n = 3 gives 20 * 15 = 300 vertices and 20 *
  // 16 * 3 = 960 indices.
  return {
      {"FullscreenQuad", [](NMeshData& d) { return NPrimGen::BuildFullscreenQuad(d, 7, 9, false); }, 4, 6, kFlat, true},
      {"Quad(3,2)", [](NMeshData& d) { return NPrimGen::BuildQuad(d, 3, 2); }, 12, 36, kFlat, true},
      {"Grid(3,2)", [](NMeshData& d) { return NPrimGen::BuildGrid(d, 3, 2); }, 14, 14, kFlat, false},
      {"Cube", [](NMeshData& d) { return NPrimGen::BuildCube(d); }, 24, 36, kBumped, true},
      {"Cylinder(6,0.25)", [](NMeshData& d) { return NPrimGen::BuildCylinder(d, 6, 0.25f); }, 14, 36, kLit, true},
      {"HollowCylinder(5)", [](NMeshData& d) { return NPrimGen::BuildHollowCylinder(d, 5); }, 12, 30, kLit, true},
      {"CappedCylinder(8,2,1)", [](NMeshData& d) { return NPrimGen::BuildCappedCylinder(d, 8, 2, 1.0f); }, 54, 240,
       kLit, true},
      {"Sphere(8,6,2)", [](NMeshData& d) { return NPrimGen::BuildSphere(d, 8, 6, 2.0f); }, 63, 288, kBumped, true},
      {"Torus(10,6,1,3)", [](NMeshData& d) { return NPrimGen::BuildTorus(d, 10, 6, 1.0f, 3.0f); }, 77, 360, kBumped,
       true},
      {"GeoSphere(0)", [](NMeshData& d) { return NPrimGen::BuildGeoSphere(d, 0); }, 60, 60, kBumped, true},
      {"GeoSphere(1)", [](NMeshData& d) { return NPrimGen::BuildGeoSphere(d, 1); }, 120, 240, kBumped, true},
      {"GeoSphere(3)", [](NMeshData& d) { return NPrimGen::BuildGeoSphere(d, 3); }, 300, 960, kBumped, true},
  };
}

std::vector<NVec3> Vec3s(const NMeshData& d, StreamUsage usage) {
  std::vector<NVec3> out;
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions can only be used in functions
  // that return void.
  EXPECT_TRUE(d.ReadStream(usage, out));
  return out;
}
std::vector<NVec2> Vec2s(const NMeshData& d) {
  std::vector<NVec2> out;
  EXPECT_TRUE(d.ReadStream(StreamUsage_TexCoord0, out));
  return out;
}

void ExpectVec(const NVec3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}
}  // namespace

TEST(NPrimGen, CountsStreamsAndIndexRangeOfEveryShape) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    NMeshData d;
    ASSERT_TRUE(s.build(d));
    EXPECT_EQ(d.vertexCount, s.vertices);
    EXPECT_EQ(int(d.indices.size()), s.indices);
    ASSERT_EQ(d.streams.size(), s.usages.size());
    for (size_t i = 0; i < s.usages.size(); ++i) {
      EXPECT_EQ(d.streams[i].usage, s.usages[i]);
      // Texture coordinates are two floats, 8 bytes; the other streams are three floats, 12 bytes.
      const int32_t size = s.usages[i] == StreamUsage_TexCoord0 ? 8 : 12;
      EXPECT_EQ(d.streams[i].elementSize, size);
      EXPECT_EQ(d.streams[i].data.size(), size_t(d.vertexCount) * size_t(size));
    }
    // An index equal to the vertex count would already point past the last vertex.
    for (uint16_t index : d.indices) ASSERT_LT(index, d.vertexCount);
  }
}

TEST(NPrimGen, TrianglesTurnCounterClockwiseSeenFromTheirNormals) {
  for (const Shape& s : Shapes()) {
    if (!s.triangles) continue;
    SCOPED_TRACE(s.name);
    NMeshData d;
    ASSERT_TRUE(s.build(d));
    const std::vector<NVec3> p = Vec3s(d, StreamUsage_Position);
    std::vector<NVec3> n(p.size(), NVec3(0, 0, 1));  // flat shapes face +z
    if (d.FindStream(StreamUsage_Normal)) n = Vec3s(d, StreamUsage_Normal);
    int checked = 0;
    for (size_t t = 0; t < d.indices.size(); t += 3) {
      const uint16_t a = d.indices[t], b = d.indices[t + 1], c = d.indices[t + 2];
      // The cross product of two edges points toward the side from which a, b, c turn
      // counter-clockwise, so it must agree with the normals.
      const NVec3 face = (p[b] - p[a]).cross(p[c] - p[a]);
      if (face.length() < 1e-6f) continue;  // pole triangles have no area
      // The sum is not normalized, since only the sign of the dot product matters.
      const NVec3 normal = n[a] + n[b] + n[c];
      EXPECT_GT(face.dot(normal), 0.0f) << "triangle " << t / 3;
      ++checked;
    }
    // Without this, a shape whose triangles were all skipped as empty would pass.
    EXPECT_GT(checked, 0);
  }
}

TEST(NPrimGen, QuadsAndGridLayOutTheirCorners) {
  NMeshData d;
  ASSERT_TRUE(NPrimGen::BuildFullscreenQuad(d, 0, 0, true));
  std::vector<NVec2> uv = Vec2s(d);
  // With the last argument true, the corner at (-1, -1) gets v 1 and the top corners get v 0.
  const NVec2 kFlipped[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uv[size_t(i)], kFlipped[i]);
  ExpectVec(Vec3s(d, StreamUsage_Position)[0], -1, -1, 0);
  EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

  ASSERT_TRUE(NPrimGen::BuildQuad(d, 1, 1));
  const std::vector<NVec3> p = Vec3s(d, StreamUsage_Position);
  uv = Vec2s(d);
  // The first vertex is the corner (1, 1). Within a row y falls while u grows; from row to row x
  // falls while v grows.
  const NVec3 kCorners[4] = {{1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}};
  const NVec2 kUVs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[size_t(i)], kCorners[i]);
    EXPECT_EQ(uv[size_t(i)], kUVs[i]);
  }
  // The first triangle goes (1, 1), (-1, 1), (1, -1), which is counter-clockwise seen from +z.
  EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));

  // Two columns, one row: the second row starts at vertex 3.
  ASSERT_TRUE(NPrimGen::BuildQuad(d, 2, 1));
  EXPECT_EQ(d.vertexCount, 6);
  // Rows are 3 vertices apart, so the first cell uses 0, 1 and 3, 4, and the second uses 1, 2 and
  // 4, 5.
  EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5}));
  ExpectVec(Vec3s(d, StreamUsage_Position)[3], -1, 1, 0);

  ASSERT_TRUE(NPrimGen::BuildGrid(d, 1, 1));
  const std::vector<NVec3> g = Vec3s(d, StreamUsage_Position);
  // Each pair is one line: first the two along x at y 1 and -1, then the two along y at x 1 and
  // -1. Corners are repeated because no line shares its ends.
  const NVec3 kLines[8] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {-1, 1, 0}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g[size_t(i)], kLines[i]) << i;
  EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // The far end of the first line, at x -1, has v 1.
  EXPECT_EQ(Vec2s(d)[1], NVec2(0, 1));
}

TEST(NPrimGen, CubeCylinderAndCapsuleShapes) {
  NMeshData d;
  ASSERT_TRUE(NPrimGen::BuildCube(d));
  const std::vector<NVec3> p = Vec3s(d, StreamUsage_Position);
  const NVec3 face = (p[1] - p[0]).cross(p[2] - p[0]);
  // The first face looks toward -z, so its edges taken in vertex order turn clockwise when seen
  // from +z.
  EXPECT_LT(face.z, 0.0f);
  ExpectVec(Vec3s(d, StreamUsage_Tangent)[0], 0, -1, 0);
  // Each face has four vertices of its own, so vertex 20 opens the sixth face, the one at +x.
  ExpectVec(Vec3s(d, StreamUsage_Normal)[20], 1, 0, 0);

  ASSERT_TRUE(NPrimGen::BuildCylinder(d, 4, 0.5f));
  const std::vector<NVec3> c = Vec3s(d, StreamUsage_Position);
  const std::vector<NVec3> cn = Vec3s(d, StreamUsage_Normal);
  for (int v = 0; v < d.vertexCount; ++v) {
    SCOPED_TRACE(v);
    const float radius = std::hypot(c[size_t(v)].x, c[size_t(v)].y);
    // Vertices alternate between the two ends: even ones lie at z 1 with the given radius 0.5, odd
    // ones at z -1 with radius 1.
    EXPECT_NEAR(radius, v % 2 == 0 ? 0.5f : 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c[size_t(v)].z, v % 2 == 0 ? 1.0f : -1.0f);
    // The normals stay level even though this wall slopes from radius 1 to 0.5.
    EXPECT_EQ(cn[size_t(v)].z, 0.0f);
    EXPECT_NEAR(cn[size_t(v)].length(), 1.0f, 1e-6f);
  }

  ASSERT_TRUE(NPrimGen::BuildCappedCylinder(d, 8, 2, 1.0f));
  const std::vector<NVec3> k = Vec3s(d, StreamUsage_Position);
  const std::vector<NVec3> kn = Vec3s(d, StreamUsage_Normal);
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 9; ++col) {
      SCOPED_TRACE(testing::Message() << row << "," << col);
      // Eight segments plus the repeated seam make 9 columns, so row 5, column 8 is vertex 53, the
      // last of 54.
      const size_t v = size_t(row * 9 + col);
      // Rows 2 and 3 are the two ends of the straight wall, where the normals are level. The other
      // rows belong to the caps and lean up or down.
      if (row == 2 || row == 3) EXPECT_EQ(kn[v].z, 0.0f);
      else EXPECT_NE(kn[v].z, 0.0f);
      // Each end row is a single point repeated in all nine columns.
      if (row == 0) ExpectVec(k[v], 0, 0, 1.5f);
      if (row == 5) ExpectVec(k[v], 0, 0, -1.5f);
    }
  }
  EXPECT_FLOAT_EQ(Vec2s(d)[0].y, 1.0f);
}

TEST(NPrimGen, SphereTorusAndGeoSphereShapes) {
  NMeshData d;
  ASSERT_TRUE(NPrimGen::BuildSphere(d, 8, 6, 2.0f));
  ExpectVec(Vec3s(d, StreamUsage_Position)[0], 0, 0, 2);
  // The normal has length 1 although the radius is 2.
  ExpectVec(Vec3s(d, StreamUsage_Normal)[0], 0, 0, 1);
  EXPECT_EQ(Vec2s(d)[0], NVec2(0, 0));
  // Last row is the south pole; the seam's last column has u 1.
  ExpectVec(Vec3s(d, StreamUsage_Position)[62], 0, 0, -2);
  // Vertex 8 is the last of the first row's nine columns.
  EXPECT_EQ(Vec2s(d)[8], NVec2(1, 0));

  ASSERT_TRUE(NPrimGen::BuildTorus(d, 10, 6, 1.0f, 3.0f));
  // Row 0 is the inner edge, at distance 1 from the axis, so its normal points back toward the
  // axis.
  ExpectVec(Vec3s(d, StreamUsage_Position)[0], 0, -1, 0);
  ExpectVec(Vec3s(d, StreamUsage_Normal)[0], 0, 1, 0);
  // Half way round the tube (row 3 of 6) is the outer edge at distance 3.
  ExpectVec(Vec3s(d, StreamUsage_Position)[3 * 11], 0, -3, 0);

  ASSERT_TRUE(NPrimGen::BuildGeoSphere(d, 2));
  const std::vector<NVec3> g = Vec3s(d, StreamUsage_Position);
  const std::vector<NVec3> gn = Vec3s(d, StreamUsage_Normal);
  const std::vector<NVec2> uv = Vec2s(d);
  for (int v = 0; v < d.vertexCount; ++v) {
    SCOPED_TRACE(v);
    EXPECT_NEAR(g[size_t(v)].length(), 1.0f, 1e-5f);
    // On a unit sphere around the origin the normal equals the position.
    ExpectVec(gn[size_t(v)], g[size_t(v)].x, g[size_t(v)].y, g[size_t(v)].z);
    // v follows the angle of latitude and not z itself: z -1 gives 0, the equator 0.5 and z 1
    // gives 1.
    EXPECT_NEAR(uv[size_t(v)].y, std::asin(g[size_t(v)].z) / 3.1415927f + 0.5f, 1e-6f);
  }
  // Face 0 starts at its pole with corner A's u; the point next to it along
  // A to B takes B's u (vertex 10's 0).
  EXPECT_FLOAT_EQ(uv[0].x, 0.1f);
  EXPECT_FLOAT_EQ(uv[size_t(NPrimGen::SOME_FTN(1, 2))].x, 0.0f);
  EXPECT_EQ(NPrimGen::SOME_FTN(0, 2), 0);
  // At detail 2 a face has 10 vertices in rows of 4, 3, 2 and 1, so the third row starts at 4 + 3
  // = 7.
  EXPECT_EQ(NPrimGen::SOME_FTN(2, 2), 4 + 3);
}

// Indices are 16 bits wide, so the highest vertex is 65535 and a mesh can hold 65536 at most. The
// cases sit on both sides of that edge where the formula allows it: Quad(255,255) is 256 * 256 =
// 65536 and passes, Cylinder(32767) is 2 * 32768 = 65536 and passes, and Cylinder(32768) needs
// 65538 and fails. The INT_MAX case needs a size check that survives counts whose sum or product
// overflows 32 bits.
TEST(NPrimGen, CountsOfZeroOrBelowAndMoreThan65536VerticesAreRefused) {
  struct Case {
    const char* name;
    Build build;
    bool ok;
  };
  const Case kCases[] = {
      {"Quad(0,1)", [](NMeshData& d) { return NPrimGen::BuildQuad(d, 0, 1); }, false},
      {"Quad(1,-2)", [](NMeshData& d) { return NPrimGen::BuildQuad(d, 1, -2); }, false},
      {"Quad(255,255) = 65536", [](NMeshData& d) { return NPrimGen::BuildQuad(d, 255, 255); }, true},
      {"Quad(255,256) = 65792", [](NMeshData& d) { return NPrimGen::BuildQuad(d, 255, 256); }, false},
      {"Grid(0,1)", [](NMeshData& d) { return NPrimGen::BuildGrid(d, 0, 1); }, false},
      {"Grid(40000,1)", [](NMeshData& d) { return NPrimGen::BuildGrid(d, 40000, 1); }, false},
      {"Cylinder(0)", [](NMeshData& d) { return NPrimGen::BuildCylinder(d, 0, 0.0f); }, false},
      {"Cylinder(32767)", [](NMeshData& d) { return NPrimGen::BuildCylinder(d, 32767, 0.0f); }, true},
      {"Cylinder(32768)", [](NMeshData& d) { return NPrimGen::BuildCylinder(d, 32768, 0.0f); }, false},
      {"HollowCylinder(-3)", [](NMeshData& d) { return NPrimGen::BuildHollowCylinder(d, -3); }, false},
      {"CappedCylinder(4,-1,1)", [](NMeshData& d) { return NPrimGen::BuildCappedCylinder(d, 4, -1, 1.0f); }, false},
      {"CappedCylinder(4,0,1)", [](NMeshData& d) { return NPrimGen::BuildCappedCylinder(d, 4, 0, 1.0f); }, true},
      {"CappedCylinder(0,2,1)", [](NMeshData& d) { return NPrimGen::BuildCappedCylinder(d, 0, 2, 1.0f); }, false},
      {"Sphere(0,4)", [](NMeshData& d) { return NPrimGen::BuildSphere(d, 0, 4, 1.0f); }, false},
      {"Sphere(4,0)", [](NMeshData& d) { return NPrimGen::BuildSphere(d, 4, 0, 1.0f); }, false},
      {"Sphere(1000,1000)", [](NMeshData& d) { return NPrimGen::BuildSphere(d, 1000, 1000, 1.0f); }, false},
      {"Sphere(INT_MAX,INT_MAX)", [](NMeshData& d) { return NPrimGen::BuildSphere(d, 2147483647, 2147483647, 1.0f); },
       false},
      {"Torus(3,0)", [](NMeshData& d) { return NPrimGen::BuildTorus(d, 3, 0, 1.0f, 2.0f); }, false},
      {"GeoSphere(-1)", [](NMeshData& d) { return NPrimGen::BuildGeoSphere(d, -1); }, false},
      {"GeoSphere(78) = 64800", [](NMeshData& d) { return NPrimGen::BuildGeoSphere(d, 78); }, true},
      {"GeoSphere(79) = 66420", [](NMeshData& d) { return NPrimGen::BuildGeoSphere(d, 79); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NMeshData d;
    EXPECT_EQ(c.build(d), c.ok);
    if (!c.ok) {
      // A refused build must leave the data empty, with no partly filled streams.
      EXPECT_EQ(d.vertexCount, 0);
      EXPECT_TRUE(d.streams.empty());
      continue;
    }
    // Near the limit this would catch an index that no longer matches a vertex.
    for (uint16_t index : d.indices) ASSERT_LT(index, d.vertexCount);
    EXPECT_LE(d.vertexCount, 65536);
  }
}
