#pragma once
// Byte images of pack files built by hand in tests, and small file helpers.
// The image is laid out field by field from the format, independently of the
// engine's writer, so the two check each other.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/core/NCore.h"
#include "tests/support/CapturedOutput.h"

namespace trov_test {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// One 256-byte directory record: the name NUL-padded to 248 bytes, offset, size.
inline Bytes PackRecord(const std::string& name, uint32_t offset, uint32_t size) {
  Bytes b(name.begin(), name.end());
  b.resize(248, 0);
  PutU32(b, offset);
  PutU32(b, size);
  return b;
}

struct PackEntryImage {
  std::string name;
  std::string data;
};

// A current-form pack: header, the blocks in order from 16, then the directory.
inline Bytes PackImage(const std::vector<PackEntryImage>& entries) {
  Bytes body;
  Bytes dir;
  uint32_t at = 16;
  for (const auto& e : entries) {
    PutText(body, e.data);
    const Bytes r = PackRecord(e.name, at, uint32_t(e.data.size()));
    dir.insert(dir.end(), r.begin(), r.end());
    at += uint32_t(e.data.size());
  }
  Bytes b = {'.', 'n', 'p', 'k', 2, 0, 0, 0};
  PutU32(b, at);
  PutU32(b, uint32_t(dir.size()));
  b.insert(b.end(), body.begin(), body.end());
  b.insert(b.end(), dir.begin(), dir.end());
  return b;
}

// A current-form pack holding `data` from offset 16, then a directory of
// records that point wherever they say, shared or overlapping bytes included.
struct PackRecordImage {
  std::string name;
  uint32_t offset;
  uint32_t size;
};
inline Bytes PackImageOver(const std::string& data, const std::vector<PackRecordImage>& records) {
  Bytes b = {'.', 'n', 'p', 'k', 2, 0, 0, 0};
  PutU32(b, uint32_t(16 + data.size()));
  PutU32(b, uint32_t(256 * records.size()));
  PutText(b, data);
  for (const auto& r : records) {
    const Bytes record = PackRecord(r.name, r.offset, r.size);
    b.insert(b.end(), record.begin(), record.end());
  }
  return b;
}

// The image with the u32 at `at` replaced: a forged field.
inline Bytes WithU32(Bytes b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  return b;
}

// A current-form pack with one entry whose bytes start at `offset`, the
// directory right after them. The bytes below are a hole the file system
// keeps sparse, so a pack past 2 or 4 GiB costs a few blocks.
inline bool WriteSparsePack(const std::string& path, const std::string& name, const std::string& data,
                            uint32_t offset) {
  const uint64_t directory = uint64_t(offset) + data.size();
  if (offset < 16 || directory > 0xFFFFFFFFu) return false;
  Bytes head = {'.', 'n', 'p', 'k', 2, 0, 0, 0};
  PutU32(head, uint32_t(directory));
  PutU32(head, 256);
  const Bytes record = PackRecord(name, offset, uint32_t(data.size()));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  ok = ok && fseeko(f, off_t(offset), SEEK_SET) == 0 &&
       std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
  return std::fclose(f) == 0 && ok;
}

inline bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline bool WriteFileText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

inline bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Turns logging on and collects what NLog echoes to standard output while
// alive. Use it inside a TempUserFolder so the log file lands there too.
class CapturedLog {
 public:
  CapturedLog() : previous_(NCore::Instance) { NCore::Instance = &core_; }
  ~CapturedLog() { NCore::Instance = previous_; }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  std::string take() { return output_.Text(); }

 private:
  struct LoggingCore : NCore {
    bool DoLogging() override { return true; }
  };
  LoggingCore core_;
  NCore* previous_;
  CapturedOutput output_;
};

}  // namespace trov_test
