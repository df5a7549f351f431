/*
 * Moves meshes between ".m3d" bytes, NMeshData and renderer buffers. Loading goes from LoadM3D
 * through ParseM3D, which checks everything into a local mesh, and on to the mesh's CreateBuffers.
 * Saving starts from an NM3DFileInfo, which DescribeM3D or PrepareM3D can fill; WriteM3D turns it
 * into bytes and SaveM3D stores them. ParseM3D and WriteM3D go through the fields in the same
 * order, so a change to the layout has to be made in both.
 */
#include "engine/renderer/NM3D.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/NByteCursor.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NImageFile.h"
#include "engine/renderer/NIndBuf.h"
#include "engine/renderer/NSurfaceSpace.h"
#include "engine/renderer/NVertBuf.h"

namespace {
// 16-bit indices address vertices 0 to 65535.
constexpr uint32_t kM3DMaxVertices = 65536;

// Always answers false, so a caller can log and fail in one return statement. The attribute lets
// the compiler check the arguments against the format string.
bool Refuse(const char* name, size_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Refuse(const char* name, size_t offset, const char* format, ...) {
  // Longer messages are cut to 255 characters and the terminator.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  NLog("M3D file %s, byte %zu: %s; not loaded", PrintablePath(name).c_str(), offset, text);
  return false;
}

bool IsTexCoord(uint32_t usage) { return usage >= StreamUsage_TexCoord0 && usage <= StreamUsage_TexCoord7; }

// Usages whose elements are made of floats, written and read field by field.
bool IsFloatUsage(uint32_t usage) { return usage != StreamUsage_Color && usage != StreamUsage_BlendIndices; }

// What ParseM3D remembers of each record in file order, skipped ones included. Record and stream
// numbers can therefore differ: when record 1 is skipped, record 2 becomes stream 1.
struct RecordSeen {
  uint32_t usage = StreamUsage_None;
  int32_t readSize = 0;
  int stream = -1;  // index into the mesh's streams, -1 when left unset
};

// Builds a small mesh view from the first three records, lets FillTangentStreams compute from it,
// and puts the normals and tangents back into the real mesh. On refusal the mesh is left
// unchanged.
bool AddTangents(const char* name, size_t offset, const RecordSeen* first, size_t recordCount, NMeshData& mesh) {
  if (recordCount < 3 || first[0].usage != StreamUsage_Position || first[1].usage != StreamUsage_Normal ||
      !IsTexCoord(first[2].usage) || first[2].readSize != 8 || first[0].stream < 0 || first[1].stream < 0 ||
      first[2].stream < 0)
    return Refuse(name, offset,
                  "tangents asked for, but the first three streams are not positions, normals and two-float "
                  "texture coordinates");
  std::vector<NVec3> positions, normals;
  std::vector<NVec2> texcoords;
  // Read by record, not by usage: the first three records are the ones used.
  NMeshData view;
  // The view holds copies of the three streams, so the relabelling below does not touch the mesh.
  view.vertexCount = mesh.vertexCount;
  view.streams = {mesh.streams[size_t(first[0].stream)], mesh.streams[size_t(first[1].stream)],
                  mesh.streams[size_t(first[2].stream)]};
  // The third record may be any of the eight texture coordinate sets; renaming it lets the
  // ReadStream call below ask for one fixed usage.
  view.streams[2].usage = StreamUsage_TexCoord0;
  view.ReadStream(StreamUsage_Position, positions);
  view.ReadStream(StreamUsage_Normal, normals);
  view.ReadStream(StreamUsage_TexCoord0, texcoords);
  std::vector<NVec3> tangents(size_t(mesh.vertexCount)), binormals(size_t(mesh.vertexCount));
  FillTangentStreams(mesh.vertexCount, int(mesh.indices.size()), mesh.indices.data(), positions.data(),
                     normals.data(), texcoords.data(), tangents.data(), binormals.data());
  // The normals go up normalised, as the tangents were made against them.
  NMeshData normalised;
  normalised.AddStream(StreamUsage_Normal, normals);
  // Only the bytes are replaced. Usage and element size stay right because both versions hold
  // three floats per vertex.
  mesh.streams[size_t(first[1].stream)].data = std::move(normalised.streams[0].data);
  // The binormals are needed only for the call and are dropped here. ParseM3D has kept one stream
  // slot free for the tangents.
  mesh.AddStream(StreamUsage_Tangent, tangents);
  return true;
}
}  // namespace

void NM3DFileInfo::Reset() {
  magic = kM3DMagic;
  major = 2;
  minor = 1;
  reserved = 0;
  streamCount = vertexCount = indexCount = 0;
  tangentFlag = 0;
  // Zero rather than 2, so WriteM3D refuses a description that nobody has filled in since the
  // reset.
  indexElementSize = 0;
  indexData = nullptr;
  streams.clear();
  keptData.clear();
}

bool ParseM3D(const uint8_t* bytes, size_t size, const char* name, NMeshData& out) {
  // Emptied first and assigned again only on the last step, so each refusal in between leaves it
  // empty.
  out = NMeshData();
  if (!name) name = "(unnamed)";
  NByteReader r(bytes, size);
  NM3DHeader h;
  r.read(h.magic);
  r.read(h.major);
  r.read(h.minor);
  r.read(h.reserved);
  r.read(h.streamCount);
  r.read(h.vertexCount);
  r.read(h.indexCount);
  if (r.failed()) return Refuse(name, size, "the 20-byte header is cut short");
  if (h.major < 2)
    return Refuse(name, 4, "version %u.%u is below 2.0 and no longer supported", unsigned(h.major),
                  unsigned(h.minor));
  uint8_t tangentFlag = 0;
  // The flag shifts what follows: the index element size starts at byte 20 in a 2.0 file and at
  // byte 21 in a 2.1 file.
  if (h.minor != 0 && !r.read(tangentFlag)) return Refuse(name, r.offset(), "the file ends before the tangent flag");
  uint32_t indexSize = 0;
  if (!r.read(indexSize)) return Refuse(name, r.offset(), "the file ends before the index element size");
  if (indexSize != 2)
    return Refuse(name, r.offset() - 4, "index element size %u; only 16-bit indices are read", unsigned(indexSize));
  if (h.vertexCount == 0 || h.indexCount == 0)
    return Refuse(name, 12, "%u vertices and %u indices leave nothing to draw", unsigned(h.vertexCount),
                  unsigned(h.indexCount));
  if (h.vertexCount > kM3DMaxVertices)
    return Refuse(name, 12, "%u vertices; 16-bit indices reach %u", unsigned(h.vertexCount),
                  unsigned(kM3DMaxVertices));
  // Widened before doubling, since 0x80000000 indices times 2 would wrap to 0 in 32 bits. The
  // check also comes before the resize, so the count cannot ask for more memory than the file's
  // length supports.
  if (uint64_t(h.indexCount) * 2 > r.remaining())
    return Refuse(name, r.offset(), "%u indices need %llu bytes, %zu remain", unsigned(h.indexCount),
                  static_cast<unsigned long long>(uint64_t(h.indexCount) * 2), r.remaining());
  // A file that asks for tangents gets one stream fewer, as AddTangents appends its own. The limit
  // also keeps the record loop inside the fixed records array.
  const uint32_t maxStreams = uint32_t(NVertBuf::kMaxStreams) - (tangentFlag ? 1u : 0u);
  if (h.streamCount > maxStreams)
    return Refuse(name, 8, "%u streams; a vertex buffer holds %u here", unsigned(h.streamCount),
                  unsigned(maxStreams));

  NMeshData mesh;
  mesh.vertexCount = int32_t(h.vertexCount);
  mesh.indices.resize(h.indexCount);
  for (uint32_t i = 0; i < h.indexCount; ++i) {
    r.read(mesh.indices[i]);
    // Valid indices run from 0 to vertexCount - 1. The reported offset steps back 2 bytes to where
    // this index began.
    if (mesh.indices[i] >= h.vertexCount) {
      return Refuse(name, r.offset() - 2, "index %u is %u, past the %u vertices", unsigned(i),
                    unsigned(mesh.indices[i]), unsigned(h.vertexCount));
    }
  }

  RecordSeen records[NVertBuf::kMaxStreams];
  for (uint32_t s = 0; s < h.streamCount; ++s) {
    const size_t at = r.offset();
    uint32_t usage = 0, elementSize = 0;
    r.read(usage);
    r.read(elementSize);
    if (r.failed()) return Refuse(name, at, "stream %u's record is cut short", unsigned(s));
    if (usage > StreamUsage_None)
      return Refuse(name, at, "stream %u has usage %u, which no stream has; the records are out of step",
                    unsigned(s), unsigned(usage));
    records[s].usage = usage;
    int32_t readSize = 0;
    // Relies on the enum's order: the usages up to Binormal are all read as three floats. For
    // these and for colour the read size follows from the usage, not from the record's
    // elementSize.
    if (usage <= StreamUsage_Binormal) {
      readSize = 12;
    } else if (usage == StreamUsage_Color) {
      readSize = 4;
    } else if (IsTexCoord(usage) && (elementSize == 8 || elementSize == 4)) {
      // One or two floats per vertex. Texture coordinates of another size fall through to the
      // skipping branch.
      readSize = int32_t(elementSize);
    } else {
      // A stream nothing here draws: step over its data so the next record
      // is read where it starts, and leave the stream unset.
      const uint64_t skipBytes = uint64_t(h.vertexCount) * elementSize;
      // The product is 64-bit because 65536 vertices of 65536 bytes each make 4294967296, which
      // would wrap to 0 in 32 bits and pass this test.
      if (skipBytes > r.remaining())
        return Refuse(name, at, "stream %u (usage %u) claims %llu bytes, %zu remain", unsigned(s), unsigned(usage),
                      static_cast<unsigned long long>(skipBytes), r.remaining());
      r.skip(size_t(skipBytes));
      // The record keeps stream = -1, which makes AddTangents refuse if this was one of the three
      // it needs.
      continue;
    }
    const uint64_t need = uint64_t(h.vertexCount) * uint64_t(readSize);
    // Tested before the stream's memory is assigned: 1000 positions need 12000 bytes to be left in
    // the file.
    if (need > r.remaining())
      return Refuse(name, at + 8, "stream %u (usage %u) needs %llu bytes, %zu remain", unsigned(s), unsigned(usage),
                    static_cast<unsigned long long>(need), r.remaining());
    NMeshStream stream;
    stream.usage = StreamUsage(usage);
    stream.elementSize = readSize;
    // Zero-filled before reading, so no byte goes up uninitialised.
    stream.data.assign(size_t(need), 0);
    if (IsFloatUsage(usage)) {
      // Read sizes here are 12, 8 or 4, so steps of 4 end exactly at the stream's end.
      for (size_t k = 0; k < stream.data.size(); k += 4) {
        float f = 0.0f;
        r.read(f);
        std::memcpy(&stream.data[k], &f, 4);
      }
    } else {
      r.readBytes(stream.data.data(), stream.data.size());
    }
    records[s].readSize = readSize;
    // Taken before push_back, so it is the index the stream is about to get.
    records[s].stream = int(mesh.streams.size());
    mesh.streams.push_back(std::move(stream));
  }
  // Runs after the last record because it appends to mesh.streams and needs the finished records
  // table.
  if (tangentFlag && !AddTangents(name, r.offset(), records, h.streamCount, mesh)) return false;
  out = std::move(mesh);
  return true;
}

bool WriteM3D(const NM3DFileInfo& info, std::vector<uint8_t>& out) {
  out.clear();
  if (info.major < 2) {
    NLog("M3D writer: version %u.%u would not read back; nothing written", unsigned(info.major),
         unsigned(info.minor));
    return false;
  }
  if (info.indexElementSize != 2) {
    NLog("M3D writer: index element size %u; indices are 16-bit; nothing written", unsigned(info.indexElementSize));
    return false;
  }
  if (info.streamCount != info.streams.size()) {
    NLog("M3D writer: stream count %u but %u streams described; nothing written", unsigned(info.streamCount),
         info.streams.size());
    return false;
  }
  if (info.indexCount > 0 && !info.indexData) {
    NLog("M3D writer: %u indices without index data; nothing written", unsigned(info.indexCount));
    return false;
  }
  for (unsigned s = 0; s < info.streams.size(); ++s) {
    const NM3DVertexStreamInfo& st = info.streams[s];
    // A stream of 0 bytes may have a null pointer; only one that has something to write needs
    // data.
    if (uint64_t(info.vertexCount) * st.elementSize > 0 && !st.data) {
      NLog("M3D writer: stream %u has no data; nothing written", s);
      return false;
    }
  }
  NByteWriter w;
  w.write(info.magic);
  w.write(info.major);
  w.write(info.minor);
  w.write(info.reserved);
  w.write(info.streamCount);
  w.write(info.vertexCount);
  w.write(info.indexCount);
  // The reader looks for the flag only from version 2.1 on.
  if (info.minor != 0) w.write(info.tangentFlag);
  w.write(info.indexElementSize);
  const uint8_t* indices = static_cast<const uint8_t*>(info.indexData);
  for (uint32_t i = 0; i < info.indexCount; ++i) {
    uint16_t index = 0;
    // Copied out by memcpy because indexData is an untyped pointer that may not be aligned for
    // 16-bit access.
    std::memcpy(&index, indices + size_t(i) * 2, 2);
    w.write(index);
  }
  for (const NM3DVertexStreamInfo& st : info.streams) {
    w.write(st.usage);
    w.write(st.elementSize);
    const size_t bytes = size_t(info.vertexCount) * st.elementSize;
    const uint8_t* data = static_cast<const uint8_t*>(st.data);
    // Sizes that are not a multiple of 4 go out as raw bytes. With 3 elements of 6 bytes, steps of
    // 4 would read 20 bytes out of 18.
    if (IsFloatUsage(st.usage) && st.elementSize % 4 == 0) {
      for (size_t k = 0; k < bytes; k += 4) {
        float f = 0.0f;
        std::memcpy(&f, data + k, 4);
        w.write(f);
      }
    } else if (bytes > 0) {
      w.writeBytes(data, bytes);
    }
  }
  out = std::move(w.bytes());
  return true;
}

void DescribeM3D(const NMeshData& data, NM3DFileInfo& info) {
  // Reset leaves tangentFlag at 0, so tangents already present in the data are written as an
  // ordinary stream and are not computed again on loading.
  info.Reset();
  // Negative counts become 0; cast directly, -1 would turn into 4294967295.
  info.vertexCount = uint32_t(data.vertexCount > 0 ? data.vertexCount : 0);
  info.indexCount = uint32_t(data.indices.size());
  info.indexElementSize = 2;
  info.indexData = data.indices.data();
  for (const NMeshStream& s : data.streams) {
    NM3DVertexStreamInfo st;
    st.usage = uint32_t(s.usage);
    st.elementSize = uint32_t(s.elementSize > 0 ? s.elementSize : 0);
    st.data = s.data.data();
    info.streams.push(st);
  }
  info.streamCount = info.streams.size();
}

bool LoadM3D(const char* name, NMesh& mesh) {
  if (!name) return false;
  uint8_t* bytes = nullptr;
  int size = -1;
  NStreamMgr::GetInstance()->ReadContentsAlloc(name, bytes, size, SourceFlag_Packs | SourceFlag_Folders);
  // Takes over the array the stream manager allocated, so each return below frees it.
  std::unique_ptr<uint8_t[]> hold(bytes);
  // A size still below 0 means nothing was read. An empty file has size 0 and goes on to ParseM3D,
  // which logs the cut header.
  if (size < 0) return false;
  NMeshData data;
  if (!ParseM3D(bytes, size_t(size), name, data)) return false;
  return mesh.CreateBuffers(data);
}

bool SaveM3D(const char* name, const NM3DFileInfo& info) {
  if (!name) return false;
  std::vector<uint8_t> bytes;
  // The bytes are complete before the file is touched, so a refused description writes nothing.
  if (!WriteM3D(info, bytes)) return false;
  return NWriteImageFile(name, bytes);
}

bool PrepareM3D(NVertBuf* vertices, NIndBuf* indices, NM3DFileInfo& info) {
  info.Reset();
  if (!vertices || !indices) {
    NLog("PrepareM3D: a vertex buffer and an index buffer are both needed");
    return false;
  }
  info.indexCount = uint32_t(indices->indexCount > 0 ? indices->indexCount : 0);
  info.vertexCount = uint32_t(vertices->vertexCount > 0 ? vertices->vertexCount : 0);
  info.streamCount = uint32_t(vertices->streamCount > 0 ? vertices->streamCount : 0);
  info.indexElementSize = 2;
  // Room for the indices and one copy per stream, so the outer vector does not regrow while the
  // description points into its entries.
  info.keptData.reserve(size_t(info.streamCount) + 1);
  // Contents are reachable only while locked, so they are copied there.
  if (info.indexCount > 0) {
    const void* p = indices->lock();
    if (p) info.keptData.emplace_back(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + info.indexCount * 2);
    // Unlocked even when the lock gave null, which is why p is tested only afterwards.
    indices->unlock();
    if (!p) {
      NLog("PrepareM3D: the index buffer could not be locked");
      info.Reset();
      return false;
    }
    info.indexData = info.keptData.back().data();
  }
  for (uint32_t s = 0; s < info.streamCount; ++s) {
    NM3DVertexStreamInfo st;
    st.usage = uint32_t(vertices->usages[s]);
    st.elementSize = uint32_t(vertices->elementSizes[s] > 0 ? vertices->elementSizes[s] : 0);
    const size_t bytes = size_t(info.vertexCount) * st.elementSize;
    // An empty stream is listed with null data, which WriteM3D accepts for 0 bytes.
    if (bytes > 0) {
      const void* p = vertices->lockStream(int32_t(s), false);
      if (p) info.keptData.emplace_back(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + bytes);
      vertices->unlockStream(int32_t(s));
      if (!p) {
        NLog("PrepareM3D: stream %u could not be locked", unsigned(s));
        // Also drops the copies made so far, so a failure never hands back a half-filled
        // description.
        info.Reset();
        return false;
      }
      st.data = info.keptData.back().data();
    }
    info.streams.push(st);
  }
  return true;
}
