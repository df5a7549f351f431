/*
 * Computes the vertices and triangles of simple shapes and loads them into meshes. Each Build
 * method checks its counts, fills a local Shape through Add, appends indices and lets Finish turn
 * the arrays into streams; out is written only there, so a refused shape leaves it alone. The
 * Create methods run the matching Build into temporary data and pass that to NMesh::CreateBuffers.
 * Shapes that close on themselves repeat their first column of vertices at the end, because the
 * same point needs u = 0 on one side of the seam and u = 1 on the other.
 */
#include "engine/renderer/NPrimGen.h"

#include <cmath>
#include <cstdint>

#include "engine/core/NLogger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/renderer/NSurfaceSpace.h"

namespace {
// Indices run from 0 to 65535, so this many vertices can be addressed and not one more.
constexpr int64_t kPrimGenMaxVertices = 65536;

// The arrays a shape is built in before they become streams.
struct Shape {
  // Positions, normals and texcoords grow together through Add: entry i of each describes vertex
  // i.
  std::vector<NVec3> positions;
  std::vector<NVec3> normals;
  std::vector<NVec2> texcoords;
  std::vector<uint16_t> indices;
};

// Flat uploads positions and texture coordinates, Lit adds normals, and Bumped adds tangents as
// well. Binormals are computed for Bumped but not stored.
enum class StreamSet { Flat, Lit, Bumped };

// Callers work out the vertex count in 64 bits and pass it before anything is built, so a large
// request is turned down before the loops run and before indices are cut to 16 bits. An empty
// counts list leaves only the vertex limit to test.
bool CountsOk(const char* what, int64_t vertices, std::initializer_list<int> counts) {
  for (int c : counts) {
    if (c <= 0) {
      NLog("NPrimGen::%s: a count of %d; every count must be 1 or more", what, c);
      return false;
    }
  }
  if (vertices > kPrimGenMaxVertices) {
    NLog("NPrimGen::%s: %lld vertices; 16-bit indices reach %lld", what, static_cast<long long>(vertices),
         static_cast<long long>(kPrimGenMaxVertices));
    return false;
  }
  return true;
}

void Finish(Shape& shape, StreamSet set, NMeshData& out) {
  out = NMeshData();
  out.vertexCount = int32_t(shape.positions.size());
  std::vector<NVec3> tangents;
  if (set == StreamSet::Bumped) {
    // Also normalises the normals, which go up as it leaves them.
    tangents.resize(shape.positions.size());
    std::vector<NVec3> binormals(shape.positions.size());
    FillTangentStreams(out.vertexCount, int(shape.indices.size()), shape.indices.data(), shape.positions.data(),
                       shape.normals.data(), shape.texcoords.data(), tangents.data(), binormals.data());
  }
  out.AddStream(StreamUsage_Position, shape.positions);
  if (set != StreamSet::Flat) out.AddStream(StreamUsage_Normal, shape.normals);
  if (set == StreamSet::Bumped) out.AddStream(StreamUsage_Tangent, tangents);
  out.AddStream(StreamUsage_TexCoord0, shape.texcoords);
  // Moved last, since the tangent step above still reads the indices. The shape has none left
  // afterwards.
  out.indices = std::move(shape.indices);
}

// Rows of columns + 1 vertices; two triangles per column between neighbouring rows.
void AddBands(Shape& shape, int rowPairs, int columns) {
  // The shape must already hold rowPairs + 1 rows of this width, starting at vertex 0. With 4
  // columns a row is 5 wide, so r = 1, i = 2 gives a = 7 and b = 12, and the triangles (7, 12, 13)
  // and (7, 13, 8).
  const int s = columns + 1;
  for (int r = 0; r < rowPairs; ++r) {
    for (int i = 0; i < columns; ++i) {
      const int a = r * s + i, b = (r + 1) * s + i;
      shape.indices.insert(shape.indices.end(), {uint16_t(a), uint16_t(b), uint16_t(b + 1)});
      shape.indices.insert(shape.indices.end(), {uint16_t(a), uint16_t(b + 1), uint16_t(a + 1)});
    }
  }
}

void Add(Shape& shape, NVec3 position, NVec3 normal, NVec2 uv) {
  shape.positions.push_back(position);
  shape.normals.push_back(normal);
  shape.texcoords.push_back(uv);
}

// Dividing afresh for each k, instead of adding up steps, makes k = n give exactly 1.
float Fraction(int k, int n) { return float(k) / float(n); }
}  // namespace

int NPrimGen::SOME_FTN(int count, int n) {
  // Row i of a face holds n + 2 - i vertices. At level 1 the rows hold 3, 2 and 1, so the first
  // two rows add up to 5, which is also the offset of the third.
  int total = 0;
  for (int i = 0; i < count; ++i) total += n - i + 2;
  return total;
}

// The two unnamed counts have no effect: the result is four corners and two triangles whatever
// they are.
bool NPrimGen::BuildFullscreenQuad(NMeshData& out, int, int, bool flipV) {
  Shape shape;
  const NVec3 corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  const NVec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i)
    Add(shape, corners[i], NVec3(0, 0, 1), flipV ? NVec2(uvs[i].x, 1.0f - uvs[i].y) : uvs[i]);
  shape.indices = {0, 1, 2, 0, 2, 3};
  Finish(shape, StreamSet::Flat, out);
  return true;
}

bool NPrimGen::BuildQuad(NMeshData& out, int w, int h) {
  if (!CountsOk("CreateQuad", (int64_t(w) + 1) * (int64_t(h) + 1), {w, h})) return false;
  Shape shape;
  // Rows move along x and columns along y, both from 1 down to -1, so the first vertex is at (1,
  // 1) with texture coordinate (0, 0). Swapping the two axes would turn the winding round.
  for (int i = 0; i <= h; ++i)
    for (int j = 0; j <= w; ++j)
      Add(shape, NVec3(1.0f - 2.0f * Fraction(i, h), 1.0f - 2.0f * Fraction(j, w), 0), NVec3(0, 0, 1),
          NVec2(Fraction(j, w), Fraction(i, h)));
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      // The vertex at row i, column j; the one in the next row is w + 1 further on. With w = 2,
      // cell (1, 0) has a = 3 and uses vertices 3, 4, 6 and 7.
      const int a = i * (w + 1) + j;
      shape.indices.insert(shape.indices.end(), {uint16_t(a), uint16_t(a + w + 1), uint16_t(a + 1)});
      shape.indices.insert(shape.indices.end(), {uint16_t(a + 1), uint16_t(a + w + 1), uint16_t(a + w + 2)});
    }
  }
  Finish(shape, StreamSet::Flat, out);
  return true;
}

bool NPrimGen::BuildGrid(NMeshData& out, int a, int b) {
  // There are a + 1 lines across and b + 1 lines up, with two vertices each: a = b = 10 makes 22
  // lines and 44 vertices.
  if (!CountsOk("CreateGrid", 2 * (int64_t(a) + int64_t(b) + 2), {a, b})) return false;
  Shape shape;
  auto line = [&](NVec3 p, NVec3 q) {
    for (const NVec3& v : {p, q}) Add(shape, v, NVec3(0, 0, 1), NVec2((v.x + 1.0f) / 2.0f, (v.y + 1.0f) / 2.0f));
  };
  for (int k = 0; k <= a; ++k) {
    const float y = 1.0f - 2.0f * Fraction(k, a);
    line(NVec3(1, y, 0), NVec3(-1, y, 0));
  }
  for (int k = 0; k <= b; ++k) {
    const float x = 1.0f - 2.0f * Fraction(k, b);
    line(NVec3(x, -1, 0), NVec3(x, 1, 0));
  }
  // Lines share no vertices, so the indices simply count up and each pair is one line.
  for (size_t i = 0; i < shape.positions.size(); ++i) shape.indices.push_back(uint16_t(i));
  Finish(shape, StreamSet::Flat, out);
  return true;
}

bool NPrimGen::BuildCube(NMeshData& out) {
  struct Face {
    NVec3 normal;
    NVec3 corners[4];
  };
  // Corners are listed per face because each face needs its own normal at a shared corner, which
  // makes 24 vertices rather than 8. They go in zigzag order, two along one edge and then two
  // along the opposite edge; the index pattern below depends on that.
  static const Face kFaces[6] = {
      {{0, 0, -1}, {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}},
      {{-1, 0, 0}, {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}}},
      {{0, 0, 1}, {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}},
      {{0, -1, 0}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, 1}, {1, -1, -1}}},
      {{0, 1, 0}, {{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1}}},
      {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {1, 1, -1}}},
  };
  static const NVec2 kUVs[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  Shape shape;
  for (int f = 0; f < 6; ++f) {
    for (int c = 0; c < 4; ++c) Add(shape, kFaces[f].corners[c], kFaces[f].normal, kUVs[c]);
    // Each face owns four vertices in a row: face 5 starts at 20 and uses (20, 21, 22) and (22,
    // 21, 23).
    const uint16_t v = uint16_t(f * 4);
    shape.indices.insert(shape.indices.end(), {v, uint16_t(v + 1), uint16_t(v + 2)});
    shape.indices.insert(shape.indices.end(), {uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)});
  }
  Finish(shape, StreamSet::Bumped, out);
  return true;
}

bool NPrimGen::BuildCylinder(NMeshData& out, int n, float taper) {
  if (!CountsOk("CreateCylinder", 2 * int64_t(n) + 2, {n})) return false;
  Shape shape;
  // Radius of the end at z = 1; the end at z = -1 keeps radius 1. A taper of 0 gives a straight
  // tube, 0.5 halves the top, and 1 draws it to a point.
  const float top = 1.0f - taper;
  for (int k = 0; k <= n; ++k) {
    const float phi = kTwoPi * Fraction(k, n);
    const float c = std::cos(phi), s = std::sin(phi);
    Add(shape, NVec3(top * c, top * s, 1), NVec3(c, s, 0), NVec2(Fraction(k, n), 0));
    Add(shape, NVec3(c, s, -1), NVec3(c, s, 0), NVec2(Fraction(k, n), 1));
  }
  for (int k = 0; k < n; ++k) {
    // Top and bottom vertices alternate, so column k has its top at 2k and its bottom at 2k + 1.
    // Column 1 joins to column 2 as (2, 3, 4) and (4, 3, 5).
    const int v = 2 * k;
    shape.indices.insert(shape.indices.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
    shape.indices.insert(shape.indices.end(), {uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)});
  }
  Finish(shape, StreamSet::Lit, out);
  return true;
}

bool NPrimGen::BuildHollowCylinder(NMeshData& out, int n) {
  if (!CountsOk("CreateHollowCylinder", 2 * int64_t(n) + 2, {n})) return false;
  Shape shape;
  // Stores one whole ring after the other, unlike the alternating order of BuildCylinder, so that
  // AddBands can join them as two rows.
  for (int ring = 0; ring < 2; ++ring) {
    const float z = ring == 0 ? 1.0f : -1.0f;
    for (int k = 0; k <= n; ++k) {
      const float phi = kTwoPi * Fraction(k, n);
      const float c = std::cos(phi), s = std::sin(phi);
      Add(shape, NVec3(c, s, z), NVec3(c, s, 0), NVec2(Fraction(k, n), float(ring)));
    }
  }
  AddBands(shape, 1, n);
  Finish(shape, StreamSet::Lit, out);
  return true;
}

bool NPrimGen::BuildCappedCylinder(NMeshData& out, int n, int b, float length) {
  // No ring count of the caps is needed: 0 makes two bare poles.
  if (b < 0) {
    NLog("NPrimGen::CreateCappedCylinder: %d cap rings; 0 or more are needed", b);
    return false;
  }
  // Each cap has b + 1 rows, its pole included. With b = 2 there are 6 rows at 0, 36, 72, 108, 144
  // and 180 degrees.
  const int rows = 2 * b + 2;
  if (!CountsOk("CreateCappedCylinder", int64_t(rows) * (int64_t(n) + 1), {n})) return false;
  Shape shape;
  for (int r = 0; r < rows; ++r) {
    const float theta = kPi * Fraction(r, 2 * b + 1);
    const float st = std::sin(theta), ct = std::cos(theta);
    // The upper half of the rows is moved up and the lower half down by half the length. The band
    // between rows b and b + 1 is stretched by this and becomes the tube.
    const float z = r <= b ? ct + length / 2.0f : ct - length / 2.0f;
    // The rows at the tube's ends face straight out, like the tube.
    const float nz = (r == b || r == b + 1) ? 0.0f : ct;
    for (int k = 0; k <= n; ++k) {
      const float phi = kTwoPi * Fraction(k, n);
      const float c = std::cos(phi), s = std::sin(phi);
      Add(shape, NVec3(c * st, s * st, z), NVec3(c * st, s * st, nz), NVec2(Fraction(k, n), 1.0f - Fraction(r, 2 * b + 1)));
    }
  }
  AddBands(shape, rows - 1, n);
  Finish(shape, StreamSet::Lit, out);
  return true;
}

bool NPrimGen::BuildSphere(NMeshData& out, int n, int m, float radius) {
  if (!CountsOk("CreateSphere", (int64_t(n) + 1) * (int64_t(m) + 1), {n, m})) return false;
  Shape shape;
  // Rows go from the pole at z = radius to the one at z = -radius. A pole row is n + 1 vertices at
  // one point that differ only in u, so one triangle of each pair touching a pole has no area.
  // With n = 8 and m = 4 there are 45 vertices.
  for (int r = 0; r <= m; ++r) {
    const float theta = kPi * Fraction(r, m);
    const float st = std::sin(theta), ct = std::cos(theta);
    for (int k = 0; k <= n; ++k) {
      const float phi = kTwoPi * Fraction(k, n);
      const NVec3 normal(std::cos(phi) * st, std::sin(phi) * st, ct);
      Add(shape, normal * radius, normal, NVec2(Fraction(k, n), Fraction(r, m)));
    }
  }
  AddBands(shape, m, n);
  Finish(shape, StreamSet::Bumped, out);
  return true;
}

bool NPrimGen::BuildTorus(NMeshData& out, int n, int m, float inner, float outer) {
  if (!CountsOk("CreateTorus", (int64_t(n) + 1) * (int64_t(m) + 1), {n, m})) return false;
  Shape shape;
  // Radius of the tube itself. With inner 1 and outer 3 it is 1, and the tube's centre runs 2 from
  // the axis.
  const float t = (outer - inner) / 2.0f;
  for (int j = 0; j <= m; ++j) {
    const float theta = kTwoPi * Fraction(j, m);
    const float ct = std::cos(theta), st = std::sin(theta);
    // Distance from the z axis: inner at theta = 0, outer at theta = pi. The tube therefore starts
    // on its inside, which is why the normal below carries -ct and first points towards the axis.
    const float d = inner + t * (1.0f - ct);
    for (int i = 0; i <= n; ++i) {
      const float phi = kTwoPi * Fraction(i, n);
      const float c = std::cos(phi), s = std::sin(phi);
      Add(shape, NVec3(d * s, -d * c, t * st), NVec3(-ct * s, ct * c, st), NVec2(Fraction(i, n), Fraction(j, m)));
    }
  }
  AddBands(shape, m, n);
  Finish(shape, StreamSet::Bumped, out);
  return true;
}

bool NPrimGen::BuildGeoSphere(NMeshData& out, int level) {
  if (level < 0) {
    NLog("NPrimGen::CreateGeoSphere: subdivision level %d; 0 or more is needed", level);
    return false;
  }
  // Vertices in one face, with n + 2 of them along each edge: 3 at level 0, 6 at level 1, 10 at
  // level 2. Faces share none, so the highest level that fits is 78, with 20 * 3240 = 64800
  // vertices.
  const int64_t perFace = (int64_t(level) + 2) * (int64_t(level) + 3) / 2;
  if (!CountsOk("CreateGeoSphere", 20 * perFace, {})) return false;
  const int n = level;

  // The 12 corners of an icosahedron, some repeated to carry different u values: 0 to 4 are the
  // top pole, 5 to 9 the bottom pole, 10 to 15 the upper ring and 16 to 21 the lower ring. The
  // sixth point of a ring lies on its first, with u larger by 1.
  NVec3 base[22];
  // Base v values are not kept: every point's v comes from its height.
  float baseU[22];
  for (int i = 0; i < 5; ++i) {
    base[i] = NVec3(0, 0, 1);
    baseU[i] = 0.1f + 0.2f * float(i);
    base[5 + i] = NVec3(0, 0, -1);
    baseU[5 + i] = 0.2f + 0.2f * float(i);
  }
  const float degree = kDegreesToRadians;
  for (int i = 0; i < 6; ++i) {
    const float a = float(72 * i) * degree, b = float(36 + 72 * i) * degree;
    base[10 + i] = NVec3(0.8944272f * std::cos(a), 0.8944272f * std::sin(a), 0.4472136f);
    baseU[10 + i] = 0.2f * float(i);
    base[16 + i] = NVec3(0.8944272f * std::cos(b), 0.8944272f * std::sin(b), -0.4472136f);
    baseU[16 + i] = 0.1f + 0.2f * float(i);
  }
  for (NVec3& v : base) v.normalize();

  static const int kFaces[20][3] = {{0, 10, 11},  {1, 11, 12},  {2, 12, 13},  {3, 13, 14},  {4, 14, 15},
                                    {5, 17, 16},  {6, 18, 17},  {7, 19, 18},  {8, 20, 19},  {9, 21, 20},
                                    {10, 16, 11}, {11, 16, 17}, {11, 17, 12}, {12, 17, 18}, {12, 18, 13},
                                    {13, 18, 19}, {13, 19, 14}, {14, 19, 20}, {14, 20, 15}, {15, 20, 21}};
  Shape shape;
  const float steps = float(n + 1);
  for (int f = 0; f < 20; ++f) {
    const int first = f * int(perFace);
    const NVec3 &a = base[kFaces[f][0]], &b = base[kFaces[f][1]], &c = base[kFaces[f][2]];
    for (int k = 0; k <= n + 1; ++k) {
      for (int l = 0; l <= n + 1 - k; ++l) {
        // Steps k parts towards b and l parts towards c across the flat face; normalising then
        // pushes the point out onto the unit sphere, where it also serves as the normal.
        NVec3 p = a + (b - a) * (float(k) / steps) + (c - a) * (float(l) / steps);
        p.normalize();
        float u;
        // A pole has no angle of its own, so the first ten faces, whose first corner is a pole,
        // take u from the table there and along the two edges leaving it. Elsewhere u comes from
        // the angle around z: 90 degrees gives 0.25.
        if (f >= 10 || (k > 0 && l > 0)) {
          u = std::atan2(-p.y, -p.x) / kTwoPi + 0.5f;
        } else if (k == 0 && l == 0) {
          u = baseU[kFaces[f][0]];
        } else if (l == 0) {
          u = baseU[kFaces[f][1]];
        } else {
          u = baseU[kFaces[f][2]];
        }
        // Faces across the seam keep their u on one side of it.
        if ((f == 4 || f == 9 || f == 18 || f == 19) && u < 0.5f) u += 1.0f;
        // The opposite shift, for the faces at the low end of u, where rounding can turn a value
        // near 0 into one near 1. On the high side, corner 21 lies at 36 degrees and computes to
        // 0.1, which face 19 raises to 1.1 to sit beside its 0.9 and 1.0.
        if ((f == 0 || f == 5 || f == 10 || f == 11) && u > 0.5f) u -= 1.0f;
        const float v = std::asin(p.z) / kPi + 0.5f;
        Add(shape, p, p, NVec2(u, v));
      }
    }
    // Finds a vertex by its place in the face, so it must follow the order of the loops above. At
    // level 1, (1, 1) is first + 3 + 1.
    auto at = [&](int k, int l) { return uint16_t(first + SOME_FTN(k, n) + l); };
    for (int k = 0; k <= n + 1; ++k) {
      for (int l = 0; l <= n + 1 - k; ++l) {
        // The first triangle points the same way as the face; the second fills the upside-down gap
        // between neighbours. Level 1 has three of the first and one of the second, and a face has
        // (n + 1) squared in total.
        if (k + l <= n) shape.indices.insert(shape.indices.end(), {at(k, l), at(k + 1, l), at(k, l + 1)});
        if (k > 0 && l > 0) shape.indices.insert(shape.indices.end(), {at(k, l), at(k - 1, l), at(k, l - 1)});
      }
    }
  }
  Finish(shape, StreamSet::Bumped, out);
  return true;
}

namespace {
// The && keeps a refused build from reaching the mesh. The primitive type isn't set here, so a
// grid needs Primitive_Lines from the caller.
template <typename Build>
bool Create(NMesh& mesh, Build build) {
  NMeshData data;
  return build(data) && mesh.CreateBuffers(data);
}
}  // namespace

bool NPrimGen::CreateFullscreenQuad(NMesh& mesh, int a, int b, bool flipV) {
  return Create(mesh, [&](NMeshData& d) { return BuildFullscreenQuad(d, a, b, flipV); });
}
bool NPrimGen::CreateQuad(NMesh& mesh, int w, int h) {
  return Create(mesh, [&](NMeshData& d) { return BuildQuad(d, w, h); });
}
bool NPrimGen::CreateGrid(NMesh& mesh, int a, int b) {
  return Create(mesh, [&](NMeshData& d) { return BuildGrid(d, a, b); });
}
bool NPrimGen::CreateCube(NMesh& mesh) {
  return Create(mesh, [&](NMeshData& d) { return BuildCube(d); });
}
bool NPrimGen::CreateCylinder(NMesh& mesh, int n, float taper) {
  return Create(mesh, [&](NMeshData& d) { return BuildCylinder(d, n, taper); });
}
bool NPrimGen::CreateHollowCylinder(NMesh& mesh, int n) {
  return Create(mesh, [&](NMeshData& d) { return BuildHollowCylinder(d, n); });
}
bool NPrimGen::CreateCappedCylinder(NMesh& mesh, int n, int b, float length) {
  return Create(mesh, [&](NMeshData& d) { return BuildCappedCylinder(d, n, b, length); });
}
bool NPrimGen::CreateSphere(NMesh& mesh, int n, int m, float radius) {
  return Create(mesh, [&](NMeshData& d) { return BuildSphere(d, n, m, radius); });
}
bool NPrimGen::CreateTorus(NMesh& mesh, int n, int m, float inner, float outer) {
  return Create(mesh, [&](NMeshData& d) { return BuildTorus(d, n, m, inner, outer); });
}
bool NPrimGen::CreateGeoSphere(NMesh& mesh, int level) {
  return Create(mesh, [&](NMeshData& d) { return BuildGeoSphere(d, level); });
}
