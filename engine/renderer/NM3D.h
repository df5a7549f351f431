#pragma once
// ".m3d" mesh files: reading into a mesh, describing a mesh's buffers, and
// writing a description back out. Little-endian throughout:
//   magic ".m3d" (u32), major (u8), minor (u8), reserved (u16),
//   stream count, vertex count, index count (u32 each),
//   tangent flag (u8, only from version 2.1 on: major >= 2, minor != 0),
//   index element size (u32, 2), the indices (u16 each),
//   then per stream: usage (u32), element size (u32), vertex count elements.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/NUtilVector.h"
#include "engine/renderer/NMesh.h"

class NIndBuf;
class NVertBuf;

// ".m3d" read as a little-endian u32.
constexpr uint32_t kM3DMagic = 0x64336D2Eu;

struct NM3DHeader {
  uint32_t magic = kM3DMagic;
  uint8_t major = 2;
  uint8_t minor = 1;
  uint16_t reserved = 0;
  uint32_t streamCount = 0;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
};

struct NM3DVertexStreamInfo {
  uint32_t usage = StreamUsage_None;
  uint32_t elementSize = 0;
  const void* data = nullptr;
};

struct NM3DIndexInfo {
  uint32_t words[2] = {0, 0};
};

// A file as written: header fields, the tangent flag, the indices and the
// streams. The data pointers belong to whoever filled the description, except
// that PrepareM3D points them at copies the description keeps itself.
struct NM3DFileInfo {
  NM3DFileInfo() = default;
  // A copy would point into the other's kept copies.
  NM3DFileInfo(const NM3DFileInfo&) = delete;
  NM3DFileInfo& operator=(const NM3DFileInfo&) = delete;
  NM3DFileInfo(NM3DFileInfo&&) = default;
  NM3DFileInfo& operator=(NM3DFileInfo&&) = default;

  // Back to a new description: ".m3d" 2.1, counts 0, nothing pointed at.
  void Reset();

  uint32_t magic = kM3DMagic;
  uint8_t major = 2;
  uint8_t minor = 1;
  uint16_t reserved = 0;
  uint32_t streamCount = 0;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  uint8_t tangentFlag = 0;
  uint32_t indexElementSize = 0;
  const void* indexData = nullptr;
  NUtilVector<NM3DVertexStreamInfo> streams;
  std::vector<std::vector<uint8_t>> keptData;
};

// Reads the file's bytes into mesh data, computing the tangent stream when
// the file asks for one. Every count, size and usage is checked against the
// bytes there are; a damaged or unsupported file logs one line naming the
// file and the offset, and out is left empty. name is only for the log.
bool ParseM3D(const uint8_t* bytes, size_t size, const char* name, NMeshData& out);

// The bytes SaveM3D writes. A description that would not read back (version
// below 2.0, an index element size other than 2, a stream count that is not
// the length of the stream list, missing data) is refused with a log line.
bool WriteM3D(const NM3DFileInfo& info, std::vector<uint8_t>& out);

// Describes mesh data as a file (pointers into data, which must outlive info).
void DescribeM3D(const NMeshData& data, NM3DFileInfo& info);

// Loads the named file through the stream manager into new buffers of the
// mesh, freeing buffers the mesh made before. A null name or a name no source
// holds does nothing and answers false quietly; a damaged file is logged.
bool LoadM3D(const char* name, NMesh& mesh);

// Writes the description to a plain path, through a temporary file beside it
// so a failed write leaves an earlier file whole.
bool SaveM3D(const char* name, const NM3DFileInfo& info);

// Describes a pair of buffers, copying their contents while they are locked.
bool PrepareM3D(NVertBuf* vertices, NIndBuf* indices, NM3DFileInfo& info);
