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
  data.indices = {0, 1, 2, 0, 2, 3};
  return mesh.CreateBuffers(data);
}

bool FillUnitQuad(NMesh& mesh) {
  const NVec3 corners[4] = {NVec3(0.0f, 0.0f, 0.0f), NVec3(1.0f, 0.0f, 0.0f), NVec3(1.0f, 1.0f, 0.0f),
                            NVec3(0.0f, 1.0f, 0.0f)};
  return FillQuadMesh(mesh, corners);
}

}  // namespace crt
