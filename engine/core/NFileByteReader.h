#pragma once
// A bounds-checked little-endian reader over an open file of known size, with
// the calls of NByteReader, so one decoder reads either a buffer or a file.
// Small reads come from a fixed buffer inside the reader; a large one goes
// straight from the file into its destination, so the bulk of a file is
// copied once and never held whole in between. A read past the size, or a
// file that ends early, fails and latches the failed flag; after a failure
// every later read fails too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "engine/core/NByteCursor.h"

class NFileByteReader {
public:
  // The file is read from its current position; size is what is left of it.
  // The reader does not own the file.
  NFileByteReader(FILE* file, size_t size) : m_file(file), m_size(file ? size : 0) {}
  NFileByteReader(const NFileByteReader&) = delete;
  NFileByteReader& operator=(const NFileByteReader&) = delete;

  size_t size() const { return m_size; }
  size_t offset() const { return m_offset; }
  size_t remaining() const { return m_size - m_offset; }
  bool failed() const { return m_failed; }
  bool atEnd() const { return m_offset == m_size; }

  template <typename T>
  bool read(T& out) {
    static_assert(std::is_arithmetic_v<T>, "read<T> takes integer or float fields");
    uint8_t bytes[sizeof(T)];
    if (!readBytes(bytes, sizeof(T))) return false;
    NByteReader(bytes, sizeof(T)).read(out);
    return true;
  }

  // On a file that ends early the destination may hold part of the bytes.
  bool readBytes(void* out, size_t count);
  bool skip(size_t count);

private:
  bool canRead(size_t count);
  // Reads straight from the file; false when it gives fewer bytes.
  bool readFile(void* out, size_t count);

  static constexpr size_t kBufferSize = 16384;

  FILE* m_file = nullptr;
  size_t m_size = 0;
  size_t m_offset = 0;
  bool m_failed = false;
  size_t m_bufferStart = 0;
  size_t m_bufferEnd = 0;
  uint8_t m_buffer[kBufferSize];
};
