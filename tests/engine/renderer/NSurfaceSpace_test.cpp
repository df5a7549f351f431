#include "engine/renderer/NSurfaceSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "engine/renderer/NPrimGen.h"

namespace {
void ExpectBasisVector(const NVec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-6f);
  EXPECT_NEAR(v.y, y, 1e-6f);
  EXPECT_NEAR(v.z, z, 1e-6f);
}

// The face of a cube at z = -1: corners as the example triangle gives them.
struct Triangle {
  NVec3 positions[3] = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}};
  NVec2 uvs[3] = {{0, 0}, {0, 1}, {1, 0}};
  NVec3 normals[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  NVec3 tangents[3];
  NVec3 binormals[3];
};
}  // namespace

TEST(FillTangentStreams, FirstTriangleGivesTangentFromItsCornersInTurn) {
  // Vertex 0 at each of the three places of its triangle: the corners are
  // taken cyclically from it, so all three give the same answer.
  const unsigned short kOrders[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  for (const auto& order : kOrders) {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    Triangle t;
    unsigned short indices[3] = {order[0], order[1], order[2]};
    FillTangentStreams(3, 3, indices, t.positions, t.normals, t.uvs, t.tangents, t.binormals);
    ExpectBasisVector(t.tangents[0], 0, -1, 0);
    ExpectBasisVector(t.binormals[0], 1, 0, 0);
    ExpectBasisVector(t.normals[0], 0, 0, -1);
  }
}

TEST(FillTangentStreams, OnlyTheFirstTriangleCountsAndNormalsAreNormalised) {
  // Vertex 0 sits in two triangles whose texture directions differ; no averaging.
  NVec3 positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  NVec2 uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {0, -1}};
  NVec3 normals[4] = {{0, 0, 3}, {0, 0, 1}, {0, 0, 1}, {7, 7, 7}};
  NVec3 tangents[4], binormals[4];
  unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
  FillTangentStreams(4, 6, indices, positions, normals, uvs, tangents, binormals);
  ExpectBasisVector(tangents[0], 1, 0, 0);  // u runs along +x in the first triangle
  ExpectBasisVector(binormals[0], 0, 1, 0);
  ExpectBasisVector(normals[0], 0, 0, 1);
  // Vertex 3 is reached only by the second triangle; its normal comes back of unit length.
  EXPECT_NEAR(normals[3].length(), 1.0f, 1e-6f);
}

TEST(FillTangentStreams, UnreferencedZeroNormalAndFlatTextureCases) {
  NVec3 positions[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {2, 0, 0}};
  NVec2 uvs[5] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}};
  NVec3 normals[5] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 4}, {0, 0, 1}};
  NVec3 tangents[5], binormals[5];
  // The second triangle's texture coordinates are all equal: no area, so no
  // direction for vertex 4, and no NaN.
  unsigned short indices[6] = {0, 1, 2, 4, 3, 3};
  FillTangentStreams(5, 6, indices, positions, normals, uvs, tangents, binormals);
  // A zero normal stays zero, and the tangent is then the plain one.
  ExpectBasisVector(normals[0], 0, 0, 0);
  ExpectBasisVector(tangents[0], 1, 0, 0);
  ExpectBasisVector(binormals[0], 0, 1, 0);
  ExpectBasisVector(tangents[4], 0, 0, 0);
  ExpectBasisVector(binormals[4], 0, 0, 0);
  ExpectBasisVector(normals[4], 0, 0, 1);

  // A vertex no index names keeps zero tangents and its unnormalised normal.
  unsigned short only[3] = {0, 1, 2};
  NVec3 t2[5], b2[5];
  NVec3 n2[5] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 4}, {0, 0, 1}};
  FillTangentStreams(5, 3, only, positions, n2, uvs, t2, b2);
  ExpectBasisVector(t2[3], 0, 0, 0);
  ExpectBasisVector(b2[3], 0, 0, 0);
  ExpectBasisVector(n2[3], 0, 0, 4);
}

TEST(FillTangentStreams, TrianglesReachingPastTheVerticesOrCutShortArePassedOver) {
  Triangle t;
  NVec3 normal3[3] = {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
  // The first triangle names vertex 9 of 3 and the tail holds two indices:
  // neither is used, and nothing is read out of bounds (ASan watches).
  unsigned short indices[8] = {0, 9, 1, 0, 1, 2, 2, 1};
  FillTangentStreams(3, 8, indices, t.positions, normal3, t.uvs, t.tangents, t.binormals);
  ExpectBasisVector(t.tangents[0], 0, -1, 0);
  ExpectBasisVector(normal3[0], 0, 0, 1);
  // Negative or zero counts and null arrays do nothing.
  FillTangentStreams(-1, 3, indices, t.positions, normal3, t.uvs, t.tangents, t.binormals);
  FillTangentStreams(3, 0, indices, t.positions, normal3, t.uvs, t.tangents, t.binormals);
  FillTangentStreams(3, 3, nullptr, t.positions, normal3, t.uvs, t.tangents, t.binormals);
}

TEST(FillTangentStreams, MatchesAScanFromTheStartForEveryVertex) {
  // The rule as written: per vertex, scan the index list from its start.
  auto reference = [](int vertexCount, const std::vector<unsigned short>& indices, const std::vector<NVec3>& p,
                      std::vector<NVec3>& n, const std::vector<NVec2>& uv, std::vector<NVec3>& tan,
                      std::vector<NVec3>& bin) {
    for (int i = 0; i < vertexCount; ++i) {
      size_t j = 0;
      while (j < indices.size() && indices[j] != i) ++j;
      if (j == indices.size()) continue;
      const size_t base = j - j % 3;
      const int a = indices[base + (j - base + 1) % 3], b = indices[base + (j - base + 2) % 3];
      const float s1 = uv[a].x - uv[i].x, t1 = uv[a].y - uv[i].y, s2 = uv[b].x - uv[i].x, t2 = uv[b].y - uv[i].y;
      float r = 1.0f / (s1 * t2 - s2 * t1);
      if (!std::isfinite(r)) r = 0;
      NVec3 T = ((p[a] - p[i]) * t2 - (p[b] - p[i]) * t1) * r;
      NVec3 B = ((p[b] - p[i]) * s1 - (p[a] - p[i]) * s2) * r;
      T.normalize();
      B.normalize();
      NVec3 N = n[i].getNormalized();
      NVec3 To = T - N * N.dot(T);
      NVec3 Bo = B - N * N.dot(B) - To * To.dot(B);
      tan[i] = To.getNormalized();
      bin[i] = Bo.getNormalized();
      n[i] = N;
    }
  };
  NMeshData sphere;
  ASSERT_TRUE(NPrimGen::BuildSphere(sphere, 12, 9, 1.5f));
  std::vector<NVec3> p, n;
  std::vector<NVec2> uv;
  ASSERT_TRUE(sphere.ReadStream(StreamUsage_Position, p));
  ASSERT_TRUE(sphere.ReadStream(StreamUsage_Normal, n));
  ASSERT_TRUE(sphere.ReadStream(StreamUsage_TexCoord0, uv));
  // Shuffle the triangles so first places fall anywhere in the list.
  const unsigned seed = 20261212;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  std::vector<std::array<unsigned short, 3>> triangles;
  for (size_t i = 0; i < sphere.indices.size(); i += 3)
    triangles.push_back({sphere.indices[i], sphere.indices[i + 1], sphere.indices[i + 2]});
  std::shuffle(triangles.begin(), triangles.end(), random);
  std::vector<unsigned short> indices;
  for (const auto& t : triangles) indices.insert(indices.end(), t.begin(), t.end());
  for (auto& v : n) v *= 2.0f;

  const int count = int(p.size());
  std::vector<NVec3> n1 = n, n2 = n, t1(p.size()), t2(p.size()), b1(p.size()), b2(p.size());
  FillTangentStreams(count, int(indices.size()), indices.data(), p.data(), n1.data(), uv.data(), t1.data(),
                     b1.data());
  reference(count, indices, p, n2, uv, t2, b2);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t1[size_t(i)], t2[size_t(i)]);
    EXPECT_EQ(b1[size_t(i)], b2[size_t(i)]);
    EXPECT_EQ(n1[size_t(i)], n2[size_t(i)]);
  }
}
