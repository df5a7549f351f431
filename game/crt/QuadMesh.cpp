/*
 * Turns corner positions into vertex and index buffers for flat meshes. FillUnitQuad and
 * FillCardQuad share FillQuadMesh, while FillFrameMesh gathers one or four quads in a single mesh.
 * Each function collects its data on the CPU first and returns the result of CreateBuffers.
 */
#include "game/crt/QuadMesh.h"

#include <vector>

#include "engine/renderer/NMesh.h"

namespace crt {

bool FillQuadMesh(NMesh& mesh, const NVec3 (&corners)[4]) {
  NMeshData data;
  data.vertexCount = 4;
  data.AddStream(StreamUsage_Position, std::vector<NVec3>(corners, corners + 4));
  data.AddStream(StreamUsage_TexCoord0,
                 std::vector<NVec2>{NVec2(0.0f, 1.0f), NVec2(1.0f, 1.0f), NVec2(1.0f, 0.0f), NVec2(0.0f, 0.0f)});
  // Two triangles share the diagonal from corner 0 to corner 2.
  data.indices = {0, 1, 2, 0, 2, 3};
  return mesh.CreateBuffers(data);
}

bool FillUnitQuad(NMesh& mesh) {
  const NVec3 corners[4] = {NVec3(0.0f, 0.0f, 0.0f), NVec3(1.0f, 0.0f, 0.0f), NVec3(1.0f, 1.0f, 0.0f),
                            NVec3(0.0f, 1.0f, 0.0f)};
  return FillQuadMesh(mesh, corners);
}

bool FillFrameMesh(NMesh& mesh, float left, float bottom, float right, float top) {
  NMeshData data;
  std::vector<NVec3> positions;
  std::vector<NVec2> texcoords;
  auto quad = [&](float x0, float y0, float x1, float y1) {
    // Taken before the corners are pushed, so the indices point at this quad's own vertices: the
    // second quad starts at 4 and uses 4, 5, 6, 4, 6, 7.
    const uint16_t first = uint16_t(positions.size());
    for (const NVec2& p : {NVec2(x0, y0), NVec2(x1, y0), NVec2(x1, y1), NVec2(x0, y1)}) {
      positions.push_back(NVec3(p.x, p.y, 0.0f));
      texcoords.push_back(p);
    }
    data.indices.insert(data.indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first,
                                             uint16_t(first + 2), uint16_t(first + 3)});
  };
  // NaN fails every comparison and so takes the whole square too.
  if (0.0f < left && left < right && right < 1.0f && 0.0f < bottom && bottom < top && top < 1.0f) {
    // The bottom and top strips span the full width and the side strips only the hole's height, so
    // no areas overlap. A hole from 0.25 to 0.75 both ways gives strips 1 x 0.25 and sides 0.25 x
    // 0.5, with 16 vertices and 24 indices.
    quad(0.0f, 0.0f, 1.0f, bottom);
    quad(0.0f, top, 1.0f, 1.0f);
    quad(0.0f, bottom, left, top);
    quad(right, bottom, 1.0f, top);
  } else {
    quad(0.0f, 0.0f, 1.0f, 1.0f);
  }
  data.vertexCount = int(positions.size());
  data.AddStream(StreamUsage_Position, positions);
  data.AddStream(StreamUsage_TexCoord0, texcoords);
  return mesh.CreateBuffers(data);
}

}  // namespace crt
