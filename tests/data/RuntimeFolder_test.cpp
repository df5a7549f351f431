// The runtime folder the data build lays out, against the list kept in
// tests/data/RuntimeFiles.sha256: every data file by its name in the runtime
// folder and the SHA-256 of its bytes, in the format of sha256sum. Moving or
// regrouping sources in data/ must leave the list as it is. A change meant to
// change the runtime folder (a new file, an edited source, a tool that now
// writes other bytes) writes the list again and commits it with the change:
//
//   cmake --build --preset dev --target data_manifest

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// SHA-256 of a byte string.
class Sha256 {
 public:
  void add(const uint8_t* bytes, size_t count) {
    total_ += count;
    for (size_t i = 0; i < count; ++i) {
      block_[used_++] = bytes[i];
      if (used_ == 64) {
        compress();
        used_ = 0;
      }
    }
  }

  // Lower-case hex, as sha256sum prints it.
  std::string hex() {
    const uint64_t bits = total_ * 8;
    const uint8_t one = 0x80;
    add(&one, 1);
    const uint8_t zero = 0;
    while (used_ != 56) add(&zero, 1);
    for (int shift = 56; shift >= 0; shift -= 8) {
      const uint8_t b = uint8_t(bits >> shift);
      add(&b, 1);
    }
    std::string out;
    char digits[9];
    for (uint32_t word : state_) {
      std::snprintf(digits, sizeof digits, "%08x", word);
      out += digits;
    }
    return out;
  }

 private:
  static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

  void compress() {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(block_[4 * i]) << 24 | uint32_t(block_[4 * i + 1]) << 16 |
             uint32_t(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const uint32_t added[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) state_[i] += added[i];
  }

  std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block_[64] = {};
  size_t used_ = 0;
  uint64_t total_ = 0;
};

std::string HashOfText(const std::string& text) {
  Sha256 sha;
  sha.add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return sha.hex();
}

std::string HashOfFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Sha256 sha;
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    sha.add(reinterpret_cast<const uint8_t*>(chunk.data()), size_t(in.gcount()));
  }
  return sha.hex();
}

using Listing = std::map<std::string, std::string>;  // name -> hash

// The data files of the runtime folder. The programs built into it (the
// game, the demo, the attract recorder) are not data: a file someone may
// execute is left out.
Listing ListRuntimeFolder(const fs::path& root) {
  Listing out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    if ((entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none) continue;
    out[fs::relative(entry.path(), root).generic_string()] = HashOfFile(entry.path());
  }
  return out;
}

// 64 lower-case hex digits, as sha256sum writes a digest.
bool IsDigest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// "<hash>  <name>" lines; false when a line is not of that form.
bool ReadList(const std::string& path, Listing& out, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const bool hex = line.size() > 66 && IsDigest(line.substr(0, 64));
    if (!hex || line.compare(64, 2, "  ") != 0) {
      problem = path + ":" + std::to_string(number) + ": not \"<sha256>  <name>\"";
      return false;
    }
    out[line.substr(66)] = line.substr(0, 64);
  }
  return true;
}

std::string ListText(const Listing& listing) {
  std::string text;
  for (const auto& [name, hash] : listing) text += hash + "  " + name + "\n";
  return text;
}

std::string ListPath() { return trov_test::SourceDir() + "/tests/data/RuntimeFiles.sha256"; }

}  // namespace

TEST(RuntimeFolder, Sha256GivesTheStandardDigests) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case kCases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(HashOfText(c.text), c.digest);
  }
}

TEST(RuntimeFolder, HoldsTheListedFilesWithTheirBytes) {
  const fs::path root = trov_test::RuntimeDir();
  ASSERT_TRUE(fs::is_directory(root)) << root;
  const Listing built = ListRuntimeFolder(root);

  // Writing the list is asked for by the data_manifest target.
  if (const char* write = std::getenv("TROV_WRITE_RUNTIME_LIST")) {
    std::ofstream(write, std::ios::binary) << ListText(built);
    GTEST_SKIP() << "wrote the list of " << built.size() << " files to " << write;
  }

  Listing listed;
  std::string problem;
  ASSERT_TRUE(ReadList(ListPath(), listed, problem)) << problem;
  ASSERT_FALSE(listed.empty());

  std::vector<std::string> missing, extra, changed;
  for (const auto& [name, hash] : listed) {
    const auto found = built.find(name);
    if (found == built.end())
      missing.push_back(name);
    else if (found->second != hash)
      changed.push_back(name);
  }
  for (const auto& [name, hash] : built)
    if (!listed.count(name)) extra.push_back(name);

  const auto join = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "\n  " + name;
    return text;
  };
  EXPECT_TRUE(missing.empty()) << "listed, not in " << root << ":" << join(missing);
  EXPECT_TRUE(extra.empty()) << "in " << root << ", not listed:" << join(extra);
  EXPECT_TRUE(changed.empty()) << "other bytes than listed:" << join(changed);
  if (!missing.empty() || !extra.empty() || !changed.empty())
    ADD_FAILURE() << "Files an earlier build left behind go with: ninja -C <build folder> -t cleandead. "
                     "If the change is meant, write the list again: "
                     "cmake --build --preset dev --target data_manifest";
}
