#include "engine/app/NBase64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Encode(const std::string& in) {
  unsigned char* out = nullptr;
  unsigned length = 0;
  Base64Encode(reinterpret_cast<const unsigned char*>(in.data()), unsigned(in.size()), out, length);
  std::string text(reinterpret_cast<char*>(out), length);
  EXPECT_EQ(out[length], 0);
  delete[] out;
  return text;
}

std::string Decode(const std::string& in) {
  unsigned char* out = nullptr;
  unsigned length = 0;
  Base64Decode(reinterpret_cast<const unsigned char*>(in.data()), unsigned(in.size()), out, length);
  std::string bytes(reinterpret_cast<char*>(out), length);
  EXPECT_EQ(out[length], 0);
  delete[] out;
  return bytes;
}

// The standard's own test vectors, and bytes that use the last two letters.
struct Case {
  std::string plain;
  const char* encoded;
};
const Case kCases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"user:pass", "dXNlcjpwYXNz"},
    {std::string("\xfb\xff\xbf", 3), "+/+/"},
    {std::string("\0\0\0", 3), "AAAA"},
};

TEST(Base64Test, EncodesTheStandardVectors) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(Encode(c.plain), c.encoded);
  }
}

TEST(Base64Test, DecodesWholeGroupsWithPaddingAsZeros) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.encoded);
    const std::string decoded = Decode(c.encoded);
    // Three bytes per group: padding decodes as zero bytes at the end.
    ASSERT_EQ(decoded.size(), std::strlen(c.encoded) / 4 * 3);
    EXPECT_EQ(decoded.substr(0, c.plain.size()), c.plain);
    for (size_t i = c.plain.size(); i < decoded.size(); ++i) EXPECT_EQ(decoded[i], '\0');
  }
  // Characters outside the alphabet count as 0; a partial group is dropped.
  EXPECT_EQ(Decode("Zm9v*A=="), std::string("foo\0\0\0", 6));
  EXPECT_EQ(Decode("Zm9vYm"), "foo");
}

}  // namespace
