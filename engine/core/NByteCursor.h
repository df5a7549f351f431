#pragma once
// Bounds-checked little-endian cursors over byte buffers. Every binary reader
// in the engine goes through NByteReader instead of pointer arithmetic: a read
// past the end fails, leaves the output untouched and latches the failed flag,
// so a parser can read a whole record and check once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class NByteReader {
public:
  NByteReader() = default;
  NByteReader(const void* data, size_t size)
      : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

  size_t size() const { return m_size; }
  size_t offset() const { return m_offset; }
  size_t remaining() const { return m_size - m_offset; }
  bool failed() const { return m_failed; }
  bool atEnd() const { return m_offset == m_size; }
  const uint8_t* data() const { return m_data; }
  // Pointer at the current position; valid for remaining() bytes.
  const uint8_t* cursor() const { return m_data + m_offset; }

  // Reads one little-endian integer or IEEE float. Fails past the end.
  template <typename T>
  bool read(T& out) {
    static_assert(std::is_arithmetic_v<T>, "read<T> takes integer or float fields");
    if (!canRead(sizeof(T))) return false;
    if constexpr (std::is_floating_point_v<T>) {
      using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
      U bits = 0;
      for (size_t i = 0; i < sizeof(T); ++i) bits |= U(m_data[m_offset + i]) << (8 * i);
      std::memcpy(&out, &bits, sizeof(T));
    } else {
      using U = std::make_unsigned_t<T>;
      U v = 0;
      for (size_t i = 0; i < sizeof(T); ++i) v |= U(U(m_data[m_offset + i]) << (8 * i));
      out = static_cast<T>(v);
    }
    m_offset += sizeof(T);
    return true;
  }

  bool readBytes(void* out, size_t count) {
    if (!canRead(count)) return false;
    if (count) std::memcpy(out, m_data + m_offset, count);
    m_offset += count;
    return true;
  }

  // A u32 byte count followed by that many bytes, no terminator. The count is
  // checked against what remains and against maxLength before anything is taken.
  bool readLengthPrefixed(std::string& out, uint32_t maxLength = 0xFFFFFFFFu) {
    const size_t start = m_offset;
    uint32_t length = 0;
    if (!read(length)) return false;
    if (length > maxLength || !canRead(length)) {
      m_offset = start;
      m_failed = true;
      return false;
    }
    out.assign(reinterpret_cast<const char*>(m_data + m_offset), length);
    m_offset += length;
    return true;
  }

  bool skip(size_t count) {
    if (!canRead(count)) return false;
    m_offset += count;
    return true;
  }

  bool seek(size_t offset) {
    if (offset > m_size) {
      m_failed = true;
      return false;
    }
    m_offset = offset;
    return true;
  }

private:
  bool canRead(size_t count) {
    if (count > remaining()) {
      m_failed = true;
      return false;
    }
    return true;
  }

  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_offset = 0;
  bool m_failed = false;
};

// Appends little-endian fields to a growing byte vector.
class NByteWriter {
public:
  template <typename T>
  void write(T value) {
    static_assert(std::is_arithmetic_v<T>, "write<T> takes integer or float fields");
    if constexpr (std::is_floating_point_v<T>) {
      using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
      U bits;
      std::memcpy(&bits, &value, sizeof(T));
      for (size_t i = 0; i < sizeof(T); ++i) m_bytes.push_back(uint8_t(bits >> (8 * i)));
    } else {
      using U = std::make_unsigned_t<T>;
      const U v = static_cast<U>(value);
      for (size_t i = 0; i < sizeof(T); ++i) m_bytes.push_back(uint8_t(v >> (8 * i)));
    }
  }

  void writeBytes(const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
  }

  void writeLengthPrefixed(const void* data, uint32_t length) {
    write<uint32_t>(length);
    writeBytes(data, length);
  }

  // Overwrites a u32 written earlier (sizes known only after the body).
  void patchU32(size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4 && offset + i < m_bytes.size(); ++i) m_bytes[offset + i] = uint8_t(value >> (8 * i));
  }

  size_t size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  std::vector<uint8_t>& bytes() { return m_bytes; }

private:
  std::vector<uint8_t> m_bytes;
};
