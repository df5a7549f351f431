/*
 * Works out a tangent and binormal for each vertex from positions and texture coordinates, using
 * only the first whole triangle that contains it, without averaging over neighbours. Normals of
 * those vertices are normalized in place; a vertex in no usable triangle keeps all three values
 * untouched.
 */
#include "engine/renderer/NSurfaceSpace.h"

#include <cmath>
#include <vector>

void FillTangentStreams(int vertexCount, int indexCount, unsigned short* indices, NVec3* positions,
                        NVec3* normals, NVec2* texcoords, NVec3* tangents, NVec3* binormals) {
  if (vertexCount <= 0 || indexCount <= 0 || !indices || !positions || !normals || !texcoords || !tangents ||
      !binormals)
    return;
  // One pass over the indices finds each vertex's first position, instead of
  // a scan from the start per vertex; the answer is the same.
  std::vector<int> first(size_t(vertexCount), -1);
  // Leaves out a trailing partial triangle: 8 indices give 6.
  const int whole = indexCount - indexCount % 3;
  for (int t = 0; t < whole; t += 3) {
    // One index out of range rules out the whole triangle, as all three corners are read later.
    if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount) continue;
    for (int c = 0; c < 3; ++c) {
      int& f = first[indices[t + c]];
      if (f < 0) f = t + c;
    }
  }
  for (int i = 0; i < vertexCount; ++i) {
    const int j = first[size_t(i)];
    if (j < 0) continue;
    // Finds the triangle and goes round it from this vertex, keeping the winding. For j = 7, base
    // is 6 and corner is 1, so the other two come from indices 8 and 6.
    const int base = j - j % 3;
    const int corner = j - base;
    const int i1 = indices[base + (corner + 1) % 3];
    const int i2 = indices[base + (corner + 2) % 3];
    const NVec3 &p0 = positions[i], &p1 = positions[i1], &p2 = positions[i2];
    const NVec2 &c0 = texcoords[i], &c1 = texcoords[i1], &c2 = texcoords[i2];
    const float s1 = c1.x - c0.x, t1 = c1.y - c0.y;
    const float s2 = c2.x - c0.x, t2 = c2.y - c0.y;
    const NVec3 q1 = p1 - p0, q2 = p2 - p0;
    // The divisor is twice the signed triangle area in texture space. With edges (1, 0) and (0, 1)
    // it is 1, and the tangent is simply q1 and the binormal q2.
    float r = 1.0f / (s1 * t2 - s2 * t1);
    // Texture coordinates without area give no direction at all.
    if (!std::isfinite(r)) r = 0.0f;
    NVec3 tangent = (q1 * t2 - q2 * t1) * r;
    NVec3 binormal = (q2 * s1 - q1 * s2) * r;
    tangent.normalize();
    binormal.normalize();
    NVec3 n = normals[i];
    n.normalize();
    // Takes out the part along the normal, so the normal keeps its direction and the tangent gives
    // way.
    const NVec3 tOrtho = tangent - n * n.dot(tangent);
    const NVec3 bOrtho = binormal - n * n.dot(binormal) - tOrtho * tOrtho.dot(binormal);
    tangents[i] = tOrtho.getNormalized();
    binormals[i] = bOrtho.getNormalized();
    normals[i] = n;
  }
}
