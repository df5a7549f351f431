#pragma once
// A renderable template that draws one vertex buffer, optionally indexed,
// and the plain in-memory geometry that mesh files and generated shapes are
// made of before they reach the GPU.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/NVecMath.h"
#include "engine/renderer/NRenderData.h"
#include "engine/renderer/NRenderable.h"

class NIndBuf;
class NVertBuf;

// One vertex stream in main memory: vertex count × element size bytes.
struct NMeshStream {
  StreamUsage usage = StreamUsage_None;
  int32_t elementSize = 0;
  std::vector<uint8_t> data;
};

// Geometry in main memory: separate streams tagged by usage and 16-bit indices.
struct NMeshData {
  int32_t vertexCount = 0;
  std::vector<NMeshStream> streams;
  std::vector<uint16_t> indices;

  // The first stream with that usage, or null.
  const NMeshStream* FindStream(StreamUsage usage) const;
  // Appends a stream of three or two floats per vertex.
  void AddStream(StreamUsage usage, const std::vector<NVec3>& values);
  void AddStream(StreamUsage usage, const std::vector<NVec2>& values);
  // The first stream with that usage read as three or two floats per vertex;
  // false (and out empty) when there is none of that element size.
  bool ReadStream(StreamUsage usage, std::vector<NVec3>& out) const;
  bool ReadStream(StreamUsage usage, std::vector<NVec2>& out) const;
};

class NMesh : public NRenderable {
 public:
  enum : int32_t { Primitive_Triangles = 0, Primitive_Lines = 1, Primitive_Points = 2 };

  NMesh();
  // A copy draws the other's buffers without owning them, so it must not
  // outlive the mesh that made them.
  NMesh(const NMesh& other);
  NMesh& operator=(const NMesh& other);
  ~NMesh() override;

  void RenderWith(NRenderer* renderer, NRenderableInst* instance) override;
  // Takes the other's buffers (not their ownership) and primitive type.
  void CopyFrom(const NMesh& other);
  // The primitive type goes back to triangles; the buffers stay.
  void Deinitialize() { primitiveType = Primitive_Triangles; }

  // Makes a vertex buffer and an index buffer from the data and holds them,
  // freeing the buffers an earlier call made. Data that cannot be drawn
  // (no vertices or indices, an index past the vertices, a stream whose size
  // disagrees with the vertex count, more streams than a buffer holds) is
  // refused with a log line and the mesh keeps what it had.
  bool CreateBuffers(const NMeshData& data);
  // Holds buffers made elsewhere, freeing the ones the mesh made itself.
  void AdoptBuffers(std::unique_ptr<NVertBuf> vertices, std::unique_ptr<NIndBuf> indices);

  // Not owned unless the mesh made or adopted them; without a vertex buffer
  // the mesh draws nothing.
  NVertBuf* vertexBuffer = nullptr;
  NIndBuf* indexBuffer = nullptr;
  int32_t primitiveType = Primitive_Triangles;

 private:
  std::unique_ptr<NVertBuf> ownedVertexBuffer;
  std::unique_ptr<NIndBuf> ownedIndexBuffer;
};
