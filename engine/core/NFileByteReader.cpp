/*
 * Serves reads from a buffer first and goes to the file only for what the buffer lacks. The file's
 * own position runs ahead of the logical offset by the bytes still buffered, and each path keeps
 * that relation.
 */
#include "engine/core/NFileByteReader.h"

#include <cstring>

bool NFileByteReader::canRead(size_t count) {
  // A failed read may already have emptied the buffer or moved the file without advancing
  // m_offset, so nothing may be read after it.
  if (m_failed || count > remaining()) {
    m_failed = true;
    return false;
  }
  return true;
}

bool NFileByteReader::readFile(void* out, size_t count) {
  if (count == 0) return true;
  if (std::fread(out, 1, count, m_file) == count) return true;
  m_failed = true;
  return false;
}

bool NFileByteReader::readBytes(void* out, size_t count) {
  if (!canRead(count)) return false;
  uint8_t* dst = static_cast<uint8_t*>(out);
  const size_t buffered = m_bufferEnd - m_bufferStart;
  if (count <= buffered) {
    std::memcpy(dst, m_buffer + m_bufferStart, count);
    m_bufferStart += count;
    m_offset += count;
    return true;
  }
  std::memcpy(dst, m_buffer + m_bufferStart, buffered);
  m_bufferStart = m_bufferEnd = 0;
  const size_t rest = count - buffered;
  if (rest >= kBufferSize) {
    if (!readFile(dst + buffered, rest)) return false;
  } else {
    // Refill with what the file still holds, up to the buffer's size.
    const size_t left = m_size - m_offset - buffered;
    // The request passed canRead, so fill is at least rest. With 20,000 bytes and an empty buffer
    // at offset 16,384, fill is 3,616.
    const size_t fill = left < kBufferSize ? left : kBufferSize;
    if (!readFile(m_buffer, fill)) return false;
    std::memcpy(dst + buffered, m_buffer, rest);
    m_bufferStart = rest;
    m_bufferEnd = fill;
  }
  m_offset += count;
  return true;
}

bool NFileByteReader::skip(size_t count) {
  if (!canRead(count)) return false;
  const size_t buffered = m_bufferEnd - m_bufferStart;
  if (count <= buffered) {
    m_bufferStart += count;
    m_offset += count;
    return true;
  }
  // The file already stands past the buffered bytes: skipping 100 with 30 buffered seeks 70.
  const size_t beyond = count - buffered;
  m_bufferStart = m_bufferEnd = 0;
  if (std::fseek(m_file, long(beyond), SEEK_CUR) != 0) {
    m_failed = true;
    return false;
  }
  m_offset += count;
  return true;
}
