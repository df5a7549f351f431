/*
 * Builds one GL buffer per accepted vertex stream, copies the caller's data in, and makes a
 * declaration describing the accepted streams. Later access goes through lock and unlock calls by
 * stream number or by usage. free() releases everything, whether or not the renderer still exists.
 */
#include "engine/renderer/NVertBuf.h"

#include <cstring>

#include "engine/core/NLogger.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderer.h"

NVertBuf::NVertBuf(const NVertStr* streams, int32_t count, int32_t vertices, bool flag) {
  vertexCount = vertices > 0 ? vertices : 0;
  if (count > kMaxStreams) {
    NLog("NVertBuf: %d streams asked for, at most %d are kept", count, kMaxStreams);
    count = kMaxStreams;
  }
  if (!streams || count < 0) count = 0;
  NRenderer* r = NRenderer::GetInstance();
  NVertStr kept[kMaxStreams];
  for (int32_t i = 0; i < count; ++i) {
    const NVertStr& s = streams[i];
    // Computed in 64 bits so the limit check sees the true size: 100,000,000 vertices of 32 bytes
    // make 3,200,000,000, which is over INT32_MAX and is refused.
    const int64_t bytes = int64_t(vertexCount) * s.elementSize;
    if (!s.data || s.elementSize <= 0 || bytes > INT32_MAX) {
      NLog("NVertBuf: stream %d (usage %d) has no data or a bad element size %d; skipped", i, int(s.usage),
           s.elementSize);
      continue;
    }
    void* handle = nullptr;
    r->CreateVertexBuffer(uint32_t(bytes), s.dynamic, flag, handle);
    // One dynamic stream marks the whole buffer dynamic, which lockStream() then applies to all
    // its streams.
    if (s.dynamic) dynamic = true;
    NGLObjectVertexBuffer* vb = static_cast<NGLObjectVertexBuffer*>(handle);
    if (void* dst = r->LockVertexBuffer(vb, 0, 0, false, false)) std::memcpy(dst, s.data, size_t(bytes));
    r->UnlockVertexBuffer(vb);
    // Accepted streams are packed together, so stream numbers can differ from the caller's: if
    // input 1 of 0, 1, 2 is skipped, input 2 becomes stream 1. Looking a stream up by usage avoids
    // depending on this.
    streamHandles[streamCount] = vb;
    elementSizes[streamCount] = s.elementSize;
    usages[streamCount] = s.usage;
    kept[streamCount] = s;
    ++streamCount;
  }
  void* declarationHandle = nullptr;
  r->CreateVertexDeclaration(kept, streamCount, declarationHandle);
  declaration = static_cast<NGLObjectVertexDeclaration*>(declarationHandle);
}

NVertBuf::~NVertBuf() { free(); }

void* NVertBuf::lockStream(int32_t stream, bool writeOnly, bool flag) {
  if (stream < 0 || stream >= streamCount || !streamHandles[stream]) return nullptr;
  // The writeOnly request is passed on only for a dynamic buffer; a static one is locked as if it
  // had not been asked for.
  return NRenderer::GetInstance()->LockVertexBuffer(streamHandles[stream], 0, 0, dynamic && writeOnly, flag);
}

void* NVertBuf::lockStreamByUsage(StreamUsage usage, bool writeOnly, bool flag) {
  return lockStream(getStreamNumByUsage(usage), writeOnly, flag);
}

void NVertBuf::unlockStream(int32_t stream) {
  if (stream < 0 || stream >= streamCount || !streamHandles[stream]) return;
  NRenderer::GetInstance()->UnlockVertexBuffer(streamHandles[stream]);
}

void NVertBuf::unlockStreamByUsage(StreamUsage usage) { unlockStream(getStreamNumByUsage(usage)); }

// The first stream with the usage wins. The -1 for a missing usage is turned away by the range
// checks in lockStream() and unlockStream().
int32_t NVertBuf::getStreamNumByUsage(StreamUsage usage) const {
  for (int32_t i = 0; i < streamCount; ++i)
    if (usages[i] == usage) return i;
  return -1;
}

void NVertBuf::free() {
  // Nothing is left after the first call, so the destructor may follow an explicit free().
  if (streamCount == 0 && !declaration) return;
  NRenderer* r = NRenderer::Instance;
  if (!r) {
    // The renderer (and its context) went first: the GL names went with the
    // context, only the registry objects are left to release.
    for (int32_t i = 0; i < streamCount; ++i) NGLObjMgr::ReleaseObject(streamHandles[i]);
    NGLObjMgr::ReleaseObject(declaration);
    streamCount = 0;
    declaration = nullptr;
    return;
  }
  // The renderer must not keep a pointer to a buffer that is about to lose its streams.
  if (r->currentVertexBuffer == this) r->currentVertexBuffer = nullptr;
  for (int32_t i = 0; i < streamCount; ++i) {
    r->FreeVertexBuffer(streamHandles[i]);
    streamHandles[i] = nullptr;
  }
  streamCount = 0;
  r->FreeVertexDeclaration(declaration);
  declaration = nullptr;
}
