#include "engine/core/NFileByteReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// A file of n bytes whose byte i is (i * 7) & 0xFF, rewound.
FILE* PatternFile(size_t n) {
  FILE* f = std::tmpfile();
  for (size_t i = 0; i < n; ++i) std::fputc(int((i * 7) & 0xFF), f);
  std::rewind(f);
  return f;
}

uint8_t PatternAt(size_t i) { return uint8_t((i * 7) & 0xFF); }

constexpr size_t kFileSize = 40000;  // more than two of the reader's buffers

}  // namespace

// Reads and skips of every size land on the right bytes: inside the buffer,
// across a refill, and straight from the file for large reads.
TEST(NFileByteReader, ReadsAndSkipsGiveTheFilesBytesInOrder) {
  struct Step {
    bool skip;
    size_t count;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case kCases[] = {
      {"small reads across a refill", {{false, 16380}, {false, 8}, {false, 3}}},
      {"large read after buffered bytes", {{false, 10}, {false, 30000}, {false, 5}}},
      {"skips within and past the buffer", {{false, 1}, {true, 100}, {false, 4}, {true, 20000}, {false, 4}}},
      {"read to the last byte", {{true, kFileSize - 3}, {false, 3}}},
      {"one byte at a time across the boundary", {{true, 16382}, {false, 1}, {false, 1}, {false, 1}, {false, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FILE* f = PatternFile(kFileSize);
    NFileByteReader r(f, kFileSize);
    size_t at = 0;
    for (const Step& step : c.steps) {
      if (step.skip) {
        ASSERT_TRUE(r.skip(step.count));
      } else {
        std::vector<uint8_t> got(step.count);
        ASSERT_TRUE(r.readBytes(got.data(), got.size()));
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], PatternAt(at + i)) << "byte " << at + i;
      }
      at += step.count;
      EXPECT_EQ(r.offset(), at);
      EXPECT_EQ(r.remaining(), kFileSize - at);
    }
    EXPECT_FALSE(r.failed());
    std::fclose(f);
  }
}

TEST(NFileByteReader, FieldsAreLittleEndian) {
  FILE* f = std::tmpfile();
  const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::rewind(f);
  NFileByteReader r(f, sizeof bytes);
  uint16_t a = 0;
  uint32_t b = 0;
  float c = 0;
  EXPECT_TRUE(r.read(a));
  EXPECT_TRUE(r.read(b));
  EXPECT_TRUE(r.read(c));
  EXPECT_EQ(a, 0x1234);
  EXPECT_EQ(b, 0x12345678u);
  EXPECT_EQ(c, 1.0f);
  EXPECT_TRUE(r.atEnd());
  std::fclose(f);
}

// Past the stated size, or past the file's real end, a read fails, the
// failure latches, and the position stays where the last good read left it.
TEST(NFileByteReader, ReadsPastTheEndFailAndLatch) {
  struct Case {
    const char* what;
    size_t statedSize;
    size_t firstRead;
    bool skipSecond;
    size_t second;
  };
  const Case kCases[] = {
      {"a read past the stated size", 100, 98, false, 4},
      {"a skip past the stated size", 100, 0, true, 101},
      {"a file shorter than stated, small read", kFileSize + 10, kFileSize - 2, false, 4},
      {"a file shorter than stated, large read", kFileSize + 50000, 10, false, kFileSize + 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FILE* f = PatternFile(kFileSize);
    NFileByteReader r(f, c.statedSize);
    std::vector<uint8_t> buffer(c.firstRead + c.second + 1);
    if (c.firstRead) {
      ASSERT_TRUE(r.readBytes(buffer.data(), c.firstRead));
    }
    EXPECT_FALSE(c.skipSecond ? r.skip(c.second) : r.readBytes(buffer.data(), c.second));
    EXPECT_TRUE(r.failed());
    uint8_t one = 0;
    EXPECT_FALSE(r.readBytes(&one, 1));
    EXPECT_EQ(r.offset(), c.firstRead);
    std::fclose(f);
  }
}
