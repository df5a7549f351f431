/*
 * Turns the positions and triangle list of a mesh file into pieces that a point or a sphere can be
 * swept against. LoadM3D empties the object, reads and checks the file, and only then stores the
 * vertices, with the load scale multiplied in, and has MakeAABB compute the bounds. The
 * controller's placement is not written into the vertices: GatherExpandedGeometry applies it
 * afresh on each call, so a moved controller needs no rebuild. Bounds computed with the transform
 * are the exception, as they stay frozen until MakeAABB runs again.
 */
#include "engine/physics/NCollisionTriMesh.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/NLogger.h"
#include "engine/core/NMessageBox.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/renderer/NM3D.h"
#include "engine/renderer/NMesh.h"

namespace {

// Where the header keeps the version, and what is read in place of an old
// one.
constexpr size_t kMajorOffset = 4;
constexpr size_t kMinorOffset = 5;

// The box of points, each axis put in order.
NAABB BoxOf(const NVec3* points, size_t count) {
  // lo starts above hi so that the first point within 10000 of the origin sets both. With no
  // points the pair stays reversed, and the ordering at the end makes it a box from -10000 to
  // 10000 on each axis, not an empty one.
  NVec3 lo(10000.0f, 10000.0f, 10000.0f);
  NVec3 hi(-10000.0f, -10000.0f, -10000.0f);
  for (size_t i = 0; i < count; ++i) {
    const NVec3& p = points[i];
    lo = NVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = NVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  return NAABB(NVec3(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z)),
               NVec3(std::max(lo.x, hi.x), std::max(lo.y, hi.y), std::max(lo.z, hi.z)));
}

NVec3 Scaled(NVec3 const& v, NVec3 const& s) { return NVec3(v.x * s.x, v.y * s.y, v.z * s.z); }

}  // namespace

NCollisionTriMesh::NCollisionTriMesh() = default;
NCollisionTriMesh::~NCollisionTriMesh() = default;

void NCollisionTriMesh::Clear() {
  Vertices.clear();
  Vertices.shrink_to_fit();
  Indices.clear();
  Indices.shrink_to_fit();
  VertexCount = IndexCount = 0;
}

bool NCollisionTriMesh::LoadM3D(char const* path, float scale) {
  // Emptied before the first check, so each failing return below leaves no triangles of an earlier
  // mesh behind.
  Clear();
  NStreamMgr* streams = NStreamMgr::GetInstance();
  const uint8_t sources = SourceFlag_Packs | SourceFlag_Folders;
  if (!path || !streams->FileExistsS(path, sources)) return false;
  uint8_t* raw = nullptr;
  int size = -1;
  streams->ReadContentsAlloc(path, raw, size, sources);
  // Owns the buffer from here on, so every return frees it; bytes may point into it and must not
  // outlive it.
  std::unique_ptr<uint8_t[]> hold(raw);
  // size starts at -1, so a read that never sets it counts as failed too. A size of 0 goes on to
  // the parser.
  if (size < 0) {
    NLog("NCollisionTriMesh: \"%s\" could not be read", PrintablePath(path).c_str());
    return false;
  }
  const uint8_t* bytes = raw;
  std::vector<uint8_t> upgraded;
  // The size test guarantees that both version bytes exist before they are read or patched. The
  // patch goes into a copy declared outside this block, because bytes still points at it when
  // ParseM3D runs.
  if (size_t(size) > kMinorOffset && bytes[kMajorOffset] < 2) {
    NMessageBox::Show("M3D versions below 2.0 are no longer supported.", "Error", MBStyle_Error);
    // Read on with the 2.0 layout, which has no byte after the header.
    upgraded.assign(bytes, bytes + size);
    upgraded[kMajorOffset] = 2;
    upgraded[kMinorOffset] = 0;
    bytes = upgraded.data();
  }
  NMeshData mesh;
  if (!ParseM3D(bytes, size_t(size), path, mesh)) return false;
  std::vector<NVec3> positions;
  if (!mesh.ReadStream(StreamUsage_Position, positions) || positions.size() != size_t(mesh.vertexCount)) {
    NLog("NCollisionTriMesh: \"%s\" has no position stream; no collision mesh made",
         PrintablePath(path).c_str());
    return false;
  }
  // GatherExpandedGeometry takes the indices three at a time, so a list of, say, 7 is refused here
  // instead of losing its last one silently.
  if (mesh.indices.size() % 3 != 0) {
    NLog("NCollisionTriMesh: \"%s\" has %zu indices, not whole triangles; no collision mesh made",
         PrintablePath(path).c_str(), mesh.indices.size());
    return false;
  }
  for (NVec3& p : positions) p *= scale;
  Vertices = std::move(positions);
  Indices = std::move(mesh.indices);
  VertexCount = int32_t(Vertices.size());
  IndexCount = int32_t(Indices.size());
  // Must follow the scaling and the move into Vertices, which it reads. Passing false also clears
  // the transformed flag left by an earlier MakeAABB(true).
  MakeAABB(false);
  return true;
}

void NCollisionTriMesh::MakeAABB(bool transformed) {
  // Set even when there is no controller to take a transform from; GetBoundingAABB then returns
  // Bounds as stored, also after a controller is attached later.
  bBoundsTransformed = transformed;
  NCollisionInterfaceController* controller = GetController();
  if (!transformed || !controller) {
    Bounds = BoxOf(Vertices.data(), Vertices.size());
    return;
  }
  const NVec3 scale = controller->GetScale();
  NMat4 rotation = controller->GetRotation().toMatrix(false);
  std::vector<NVec3> placed(Vertices.size());
  for (size_t i = 0; i < Vertices.size(); ++i) placed[i] = rotation * Scaled(Vertices[i], scale);
  Bounds = BoxOf(placed.data(), placed.size());
}

NAABB NCollisionTriMesh::GetBoundingAABB() {
  NCollisionInterfaceController* controller = GetController();
  // Bounds that already contain the transform must not be scaled and turned a second time.
  if (bBoundsTransformed || !controller) return Bounds;
  const NVec3 scale = controller->GetScale();
  const NVec3 lo = Scaled(Bounds.Min, scale);
  const NVec3 hi = Scaled(Bounds.Max, scale);
  NMat4 rotation = controller->GetRotation().toMatrix(false);
  NVec3 corners[8];
  // The bits of i pick the corner: 5 is binary 101, so hi.x, lo.y, hi.z. The box around the turned
  // corners can be larger than one around the turned vertices, but is found without visiting them.
  // A negative scale swaps lo and hi, which does no harm as all eight combinations are taken.
  for (int i = 0; i < 8; ++i)
    corners[i] = rotation * NVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  return BoxOf(corners, 8);
}

bool NCollisionTriMesh::GatherExpandedGeometry(NUtilVector<NExpandedCollision>& out,
                                               NCollisionInterface* against, NCollisionInterface* /*sweeper*/,
                                               NAABB const& /*region*/) {
  NCollisionSphere* sphere = Cast<NCollisionSphere>(against);
  const bool point = Cast<NCollisionPoint>(against) != nullptr;
  // Any other kind of mover gets no pieces, and so nothing to hit.
  if (!sphere && !point) return true;

  NCollisionInterfaceController* controller = GetController();
  NMat4 rotation;
  NVec3 scale(1.0f, 1.0f, 1.0f);
  NVec3 position;
  if (controller) {
    rotation = controller->GetRotation().toMatrix(false);
    scale = controller->GetScale();
    position = controller->GetPosition();
  }
  auto place = [&](uint16_t index) {
    const NVec3& v = Vertices[index];
    return controller ? Scaled(rotation * v, scale) + position : v;
  };
  const float radius = sphere ? sphere->GetScaledRadius() : 0.0f;
  // The loader keeps every index below the vertex count.
  for (size_t i = 0; i + 2 < Indices.size(); i += 3) {
    const NVec3 p0 = place(Indices[i]);
    const NVec3 p1 = place(Indices[i + 1]);
    const NVec3 p2 = place(Indices[i + 2]);
    if (point) {
      out.push(NExpandedCollision::MakeTriangle(p0, p1, p2));
      continue;
    }
    // Growing the mesh by the radius lets the sphere be swept as its centre alone. For (0,0,0),
    // (1,0,0), (0,1,0) and radius 2 the normal is (0,0,1), so the face moves to z = 2, where the
    // centre is when the sphere touches the triangle. The spheres and cylinders below round off
    // the corners and edges that the moved face leaves open.
    const NVec3 push = Normalize(Normalize(p1 - p0).cross(Normalize(p2 - p0))) * radius;
    out.push(NExpandedCollision::MakeTriangle(p0 + push, p1 + push, p2 + push));
    out.push(NExpandedCollision::MakeSphere(p0, radius));
    out.push(NExpandedCollision::MakeSphere(p1, radius));
    out.push(NExpandedCollision::MakeSphere(p2, radius));
    out.push(NExpandedCollision::MakeCylinder(p0, p1, radius));
    out.push(NExpandedCollision::MakeCylinder(p1, p2, radius));
    out.push(NExpandedCollision::MakeCylinder(p2, p0, radius));
  }
  return true;
}

bool NCollisionTriMesh::Intersects(NCollisionInterface* /*other*/, NVec3 const& /*pos*/,
                                   NCollisionInterface* /*sweeper*/, NUtilVector<NCollisionResult>& /*out*/) {
  return false;
}
