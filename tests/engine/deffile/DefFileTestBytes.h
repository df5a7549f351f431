#pragma once
// Byte images of cooked records written out field by field, and a capture of
// the log lines a load writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/CapturedOutput.h"

namespace deffile_test {

inline std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, data + size}; }

// Builds a node record: Record("Name").Counts(k, c).Pair("key", "value")...
struct Record {
  std::vector<uint8_t> bytes;

  Record() = default;
  explicit Record(const std::string& name) { Str(name); }

  Record& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Record& Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  Record& Str(const std::string& text) { return U32(uint32_t(text.size())).Text(text); }
  Record& Counts(uint32_t keys, uint32_t children) { return U32(keys).U32(children); }
  Record& Pair(const std::string& key, const std::string& value) { return Str(key).Str(value); }
  Record& Child(const Record& child) {
    bytes.insert(bytes.end(), child.bytes.begin(), child.bytes.end());
    return *this;
  }
};

// ".ndd", version 1.2, then the root record.
inline std::vector<uint8_t> CookedFile(const std::vector<uint8_t>& root) {
  std::vector<uint8_t> file = {'.', 'n', 'd', 'd', 1, 0, 2, 0};
  file.insert(file.end(), root.begin(), root.end());
  return file;
}

// Turns logging on and collects what the engine logs while it lives; the log
// file goes to a temporary per-user folder.
using CapturedLog = trov_test::LoggedOutput;

}  // namespace deffile_test
