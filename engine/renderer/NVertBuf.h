#pragma once
// A vertex buffer of separate streams, one GL buffer object per stream.

#include <cstdint>

#include "engine/renderer/NRenderData.h"

class NGLObjectVertexBuffer;
class NGLObjectVertexDeclaration;

class NVertBuf {
 public:
  static constexpr int kMaxStreams = 16;

  NVertBuf() = default;
  // Streams beyond kMaxStreams, and streams without data, are refused with a
  // log line; the rest are created.
  NVertBuf(const NVertStr* streams, int32_t streamCount, int32_t vertexCount, bool flag = false);
  ~NVertBuf();
  NVertBuf(const NVertBuf&) = delete;
  NVertBuf& operator=(const NVertBuf&) = delete;

  void* lockStream(int32_t stream, bool writeOnly, bool flag = false);
  void* lockStreamByUsage(StreamUsage usage, bool writeOnly, bool flag = false);
  void unlockStream(int32_t stream);
  void unlockStreamByUsage(StreamUsage usage);
  int32_t getStreamNumByUsage(StreamUsage usage) const;
  void free();
  bool Ready() const { return true; }

  NGLObjectVertexBuffer* streamHandles[kMaxStreams] = {};
  int32_t elementSizes[kMaxStreams] = {};
  StreamUsage usages[kMaxStreams] = {};
  int32_t vertexCount = 0;
  int32_t streamCount = 0;
  NGLObjectVertexDeclaration* declaration = nullptr;
  bool dynamic = false;
};
