/*
 * Declares the owner of one renderer index buffer; copying is deleted because two owners would
 * each free the same handle.
 */
#pragma once
// An index buffer of unsigned 16-bit indices.

#include <cstdint>

class NGLObjectIndexBuffer;

class NIndBuf {
 public:
  NIndBuf() = default;
  NIndBuf(const uint16_t* indices, int32_t count, bool dynamic);
  ~NIndBuf();
  NIndBuf(const NIndBuf&) = delete;
  NIndBuf& operator=(const NIndBuf&) = delete;

  void* lock();
  void unlock();
  void free();
  bool Ready() const { return true; }

  NGLObjectIndexBuffer* handle = nullptr;
  int32_t indexCount = 0;
};
