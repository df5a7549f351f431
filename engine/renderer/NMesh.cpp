/*
 * Turns plain geometry in main memory into GPU buffers and draws them. Float vectors are packed
 * into the byte streams of NMeshData; CreateBuffers checks those streams and the indices, then
 * hands new buffers to AdoptBuffers; RenderWith binds and draws what the raw pointers name. Each
 * buffer has two members: the raw pointer says what is drawn, the private unique_ptr what this
 * mesh must free. They differ after a copy, which draws another mesh's buffers without owning
 * them.
 */
#include "engine/renderer/NMesh.h"

#include <cstring>

#include "engine/core/NCore.h"
#include "engine/core/NLogger.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NVertBuf.h"

namespace {
// Reads N floats starting at x, so V must hold its components side by side from x on. The result
// has no padding: two NVec3 values give 24 bytes.
template <typename V, int N>
void PackFloats(const std::vector<V>& values, std::vector<uint8_t>& out) {
  out.resize(values.size() * N * sizeof(float));
  uint8_t* p = out.data();
  for (const V& v : values) {
    const float* f = &v.x;
    for (int i = 0; i < N; ++i, p += sizeof(float)) std::memcpy(p, f + i, sizeof(float));
  }
}

template <typename V, int N>
bool UnpackFloats(const NMeshData& mesh, StreamUsage usage, std::vector<V>& out) {
  // Cleared before the checks, so a refused stream can't leave old values with the caller.
  out.clear();
  const NMeshStream* s = mesh.FindStream(usage);
  // The copy below has no bounds check of its own and relies on this exact size match. The sign
  // test comes before the casts to size_t, which would turn a negative count into a huge one.
  if (!s || s->elementSize != int32_t(N * sizeof(float)) || mesh.vertexCount < 0 ||
      s->data.size() != size_t(mesh.vertexCount) * size_t(s->elementSize))
    return false;
  out.resize(size_t(mesh.vertexCount));
  const uint8_t* p = s->data.data();
  for (V& v : out) {
    float* f = &v.x;
    for (int i = 0; i < N; ++i, p += sizeof(float)) std::memcpy(f + i, p, sizeof(float));
  }
  return true;
}
}  // namespace

const NMeshStream* NMeshData::FindStream(StreamUsage usage) const {
  for (const NMeshStream& s : streams)
    if (s.usage == usage) return &s;
  return nullptr;
}

void NMeshData::AddStream(StreamUsage usage, const std::vector<NVec3>& values) {
  NMeshStream s;
  s.usage = usage;
  s.elementSize = 12;
  PackFloats<NVec3, 3>(values, s.data);
  streams.push_back(std::move(s));
}

void NMeshData::AddStream(StreamUsage usage, const std::vector<NVec2>& values) {
  NMeshStream s;
  s.usage = usage;
  s.elementSize = 8;
  PackFloats<NVec2, 2>(values, s.data);
  streams.push_back(std::move(s));
}

bool NMeshData::ReadStream(StreamUsage usage, std::vector<NVec3>& out) const {
  return UnpackFloats<NVec3, 3>(*this, usage, out);
}

bool NMeshData::ReadStream(StreamUsage usage, std::vector<NVec2>& out) const {
  return UnpackFloats<NVec2, 2>(*this, usage, out);
}

NMesh::NMesh() = default;
NMesh::~NMesh() = default;

NMesh::NMesh(const NMesh& other) : NRenderable(other) { CopyFrom(other); }

NMesh& NMesh::operator=(const NMesh& other) {
  NRenderable::operator=(other);
  CopyFrom(other);
  return *this;
}

void NMesh::CopyFrom(const NMesh& other) {
  if (&other == this) return;
  // The drawn pointers change first because the ownership tests below compare against them. If
  // other is a copy of this mesh, its pointers name this mesh's own buffers, which then stay owned
  // instead of being freed while still drawn.
  vertexBuffer = other.vertexBuffer;
  indexBuffer = other.indexBuffer;
  primitiveType = other.primitiveType;
  // Buffers this mesh made are freed once nothing here draws them.
  if (ownedVertexBuffer.get() != vertexBuffer) ownedVertexBuffer.reset();
  if (ownedIndexBuffer.get() != indexBuffer) ownedIndexBuffer.reset();
}

void NMesh::RenderWith(NRenderer* renderer, NRenderableInst* instance) {
  (void)instance;
  if (!vertexBuffer || !renderer) return;
  renderer->setVertexBuffer(vertexBuffer);
  if (indexBuffer) renderer->setIndexBuffer(indexBuffer);
  switch (primitiveType) {
    case Primitive_Triangles:
      renderer->render(-1);
      break;
    case Primitive_Lines:
      renderer->renderLines(-1);
      break;
    case Primitive_Points:
      renderer->renderPoints(-1);
      break;
    default:
      // A developer's slip, kept out of the console.
      if (NCore* core = NCore::GetInstance(); core && core->DoLogging())
        NLogger::GetInstance()->SafeWrite("Dev Error: Unknown render primitive type.");
      break;
  }
}

// Every check runs before AdoptBuffers, so a refusal at any point leaves the present buffers
// untouched.
bool NMesh::CreateBuffers(const NMeshData& data) {
  if (data.vertexCount <= 0 || data.indices.empty()) {
    NLog("NMesh: %d vertices and %zu indices leave nothing to draw; buffers kept", data.vertexCount,
         data.indices.size());
    return false;
  }
  NVertStr streams[NVertBuf::kMaxStreams];
  int32_t count = 0;
  for (size_t i = 0; i < data.streams.size(); ++i) {
    const NMeshStream& s = data.streams[i];
    // Streams the reader left unset carry nothing to upload.
    if (s.usage == StreamUsage_None || s.elementSize <= 0) continue;
    if (s.data.size() != size_t(data.vertexCount) * size_t(s.elementSize)) {
      NLog("NMesh: stream %zu holds %zu bytes, %d vertices of %d bytes need %zu; buffers kept", i, s.data.size(),
           data.vertexCount, s.elementSize, size_t(data.vertexCount) * size_t(s.elementSize));
      return false;
    }
    // Tested before a slot is taken, so exactly kMaxStreams usable streams still fit. Streams
    // skipped above don't count.
    if (count == NVertBuf::kMaxStreams) {
      NLog("NMesh: more than %d streams; buffers kept", NVertBuf::kMaxStreams);
      return false;
    }
    NVertStr& d = streams[count++];
    d.data = s.data.data();
    d.elementSize = s.elementSize;
    d.usage = s.usage;
  }
  for (size_t i = 0; i < data.indices.size(); ++i) {
    if (data.indices[i] >= data.vertexCount) {
      NLog("NMesh: index %zu is %u, past the %d vertices; buffers kept", i, unsigned(data.indices[i]),
           data.vertexCount);
      return false;
    }
  }
  AdoptBuffers(std::make_unique<NVertBuf>(streams, count, data.vertexCount, false),
               std::make_unique<NIndBuf>(data.indices.data(), int32_t(data.indices.size()), false));
  return true;
}

void NMesh::AdoptBuffers(std::unique_ptr<NVertBuf> vertices, std::unique_ptr<NIndBuf> indices) {
  // Assigning a unique_ptr frees the buffer it held, so the raw pointers must be set again
  // straight after. Buffers that were only borrowed are not freed here; the mesh just stops
  // drawing them.
  ownedVertexBuffer = std::move(vertices);
  ownedIndexBuffer = std::move(indices);
  vertexBuffer = ownedVertexBuffer.get();
  indexBuffer = ownedIndexBuffer.get();
}
