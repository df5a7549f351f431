/*
 * Checks a bounds-checked byte reader and its matching writer over little-endian data. A
 * successful read moves the cursor on by the size of its field, while one that does not fit
 * returns false and sets a failure flag.
 */
#include "engine/core/NByteCursor.h"

#include <gtest/gtest.h>

TEST(NByteReader, ReadsLittleEndianFieldsAndFailsPastTheEnd) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x00, 0x00, 0x80, 0x3F};
  NByteReader r(bytes, sizeof(bytes));
  uint32_t a = 0;
  int16_t b = 0;
  float c = 0;
  ASSERT_TRUE(r.read(a));
  EXPECT_EQ(a, 0x04030201u);
  ASSERT_TRUE(r.read(b));
  // The bytes FF FE form 0xFEFF, which is -257 as a signed 16-bit value.
  EXPECT_EQ(b, -257);
  ASSERT_TRUE(r.read(c));
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_TRUE(r.atEnd());
  uint8_t d = 7;
  EXPECT_FALSE(r.read(d));
  EXPECT_EQ(d, 7);
  EXPECT_TRUE(r.failed());
}

TEST(NByteReader, LengthPrefixedStringIsCheckedAgainstWhatRemains) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    const char* text;
  };
  // A prefix of 4 with 3 bytes left fails, as does a prefix that is itself cut short.
  const Case kCases[] = {
      {{3, 0, 0, 0, 'a', 'b', 'c'}, true, "abc"},
      {{0, 0, 0, 0}, true, ""},
      {{4, 0, 0, 0, 'a', 'b', 'c'}, false, ""},
      {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, ""},
      {{1, 0}, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes.size());
    NByteReader r(c.bytes.data(), c.bytes.size());
    std::string s;
    EXPECT_EQ(r.readLengthPrefixed(s), c.ok);
    EXPECT_EQ(s, c.text);
    if (!c.ok) {
      EXPECT_TRUE(r.failed());
    }
  }
}

TEST(NByteWriter, RoundTripsThroughTheReader) {
  NByteWriter w;
  w.write<uint16_t>(0xBEEF);
  w.write<int32_t>(-2);
  w.write<double>(2.5);
  w.writeLengthPrefixed("xy", 2);
  // Offset 2 follows the 16-bit field, so the patch replaces the four bytes of -2 and b reads back
  // as 7.
  w.patchU32(2, 7);
  const std::vector<uint8_t> expected = {0xEF, 0xBE, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40, 2, 0, 0, 0, 'x', 'y'};
  EXPECT_EQ(w.bytes(), expected);
  NByteReader r(w.bytes().data(), w.size());
  uint16_t a;
  int32_t b;
  double c;
  std::string s;
  ASSERT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.readLengthPrefixed(s));
  EXPECT_EQ(b, 7);
  EXPECT_EQ(c, 2.5);
  EXPECT_EQ(s, "xy");
}
