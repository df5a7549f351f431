/*
 * Creates an index buffer through the renderer, fills it, lends out its contents between lock and
 * unlock, and gives it back in free. A null handle means there is no buffer, and lock, unlock and
 * free then do nothing.
 */
#include "engine/renderer/NIndBuf.h"

#include <cstring>

#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderer.h"

NIndBuf::NIndBuf(const uint16_t* indices, int32_t count, bool dynamic) {
  // Null indices or a count below 1 still create a buffer, of 0 bytes.
  indexCount = (indices && count > 0) ? count : 0;
  NRenderer* r = NRenderer::GetInstance();
  void* h = nullptr;
  r->CreateIndexBuffer(uint32_t(indexCount) * 2u, false, dynamic, h);
  handle = static_cast<NGLObjectIndexBuffer*>(h);
  if (void* dst = r->LockIndexBuffer(handle, 0, 0)) {
    if (indexCount > 0) std::memcpy(dst, indices, size_t(indexCount) * 2u);
  }
  r->UnlockIndexBuffer(handle);
}

NIndBuf::~NIndBuf() { free(); }

void* NIndBuf::lock() { return handle ? NRenderer::GetInstance()->LockIndexBuffer(handle, 0, 0) : nullptr; }

void NIndBuf::unlock() {
  if (handle) NRenderer::GetInstance()->UnlockIndexBuffer(handle);
}

void NIndBuf::free() {
  if (!handle) return;
  NRenderer* r = NRenderer::Instance;
  if (!r) {
    // The renderer went first; its context took the GL name along.
    NGLObjMgr::ReleaseObject(handle);
    handle = nullptr;
    return;
  }
  // Otherwise the renderer would keep pointing at this object after its buffer is gone.
  if (r->currentIndexBuffer == this) {
    r->currentIndexBuffer = nullptr;
    r->indexCount = 0;
  }
  r->FreeIndexBuffer(handle);
  handle = nullptr;
}
