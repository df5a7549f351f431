#pragma once
// Helpers for the save-file and profile tests: save images written out field
// by field, a canonical text of a store's contents to compare stores by, a
// pinned save clock, a log capture and small file helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/deffile/NDefFile.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "tests/support/CapturedOutput.h"

namespace save_test {

using Bytes = std::vector<uint8_t>;

// Appends little-endian fields: Image().Text(".nsd").I16(1).I16(6).U32(...)
struct Image {
  Bytes bytes;

  Image& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Image& I16(int16_t v) {
    bytes.push_back(uint8_t(uint16_t(v)));
    bytes.push_back(uint8_t(uint16_t(v) >> 8));
    return *this;
  }
  Image& Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  Image& Str(const std::string& text) { return U32(uint32_t(text.size())).Text(text); }
  Image& Append(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // A node record without children: name, key count, child count 0, pairs.
  Image& Node(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys) {
    Str(name).U32(uint32_t(keys.size())).U32(0);
    for (const auto& key : keys) Str(key.first).Str(key.second);
    return *this;
  }
};

inline NDefFileNode Section(const char* name, std::vector<std::pair<const char*, const char*>> keys) {
  NDefFileNode node;
  node.Name = NHashedString(name);
  for (const auto& key : keys) node.SetKeyValue(NHashedString(key.first), key.second);
  return node;
}

// A package with the given sections and strings.
inline NSerialDataPackage Package(std::vector<NDefFileNode> sections, std::vector<const char*> strings = {}) {
  NSerialDataPackage package;
  for (const NDefFileNode& section : sections) package.node.AddChild(section);
  for (const char* text : strings) package.strings.push(NString(text));
  return package;
}

inline void DescribeNode(const NDefFileNode& node, std::string& out, int depth) {
  out += std::string(size_t(depth) * 2, ' ') + "node " + (node.Name.getString() ? node.Name.getString() : "?") + "\n";
  for (const auto& key : node.Keys) {
    out += std::string(size_t(depth) * 2 + 2, ' ') + (key.key.getString() ? key.key.getString() : "?") + "=" +
           std::string(key.value.text, size_t(key.value.length)) + "\n";
  }
  for (const NDefFileNode& child : node.Children) DescribeNode(child, out, depth + 1);
}

// Every set with its counter and every package in full, in map order.
inline std::string Describe(const NSerialResource& store) {
  std::string out;
  char line[96];
  for (const auto& set : store.dataSets) {
    std::snprintf(line, sizeof(line), "set %d counter %08X\n", set.key.getID(), set.value.nextAssignedGUID);
    out += line;
    for (const auto& package : set.value.packages) {
      std::snprintf(line, sizeof(line), " package %08X\n", package.key);
      out += line;
      DescribeNode(package.value.node, out, 1);
      for (const NString& text : package.value.strings) out += "  string " + std::string(text.text) + "\n";
    }
  }
  return out;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

inline Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  NSaveFile::ReadWholeFile(path.c_str(), bytes);
  return bytes;
}

inline bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bool Exists(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

// Pins the save time written into headers while it lives.
class PinnedSaveClock {
 public:
  explicit PinnedSaveClock(uint32_t seconds) : previous_(NSaveFile::Clock) {
    Seconds = seconds;
    NSaveFile::Clock = [] { return Seconds; };
  }
  ~PinnedSaveClock() { NSaveFile::Clock = previous_; }
  PinnedSaveClock(const PinnedSaveClock&) = delete;
  PinnedSaveClock& operator=(const PinnedSaveClock&) = delete;

  static inline uint32_t Seconds = 0;

 private:
  uint32_t (*previous_)();
};

using trov_test::CapturedOutput;

}  // namespace save_test
