/*
 * Pins how an 8-bit RGBA colour is built from hex text and from float colours, and how float
 * factors scale it. Hex text is tested through FromHex and through the two helpers that advance a
 * caller's cursor. Float conversion and the scaling operators show the same rule: cut toward zero,
 * clamp to 0..255, and give 0 for results that no int can hold. ExpectColor compares the four
 * channels exactly, so an error of one step fails.
 */
#include "engine/core/math/NColor.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
void ExpectColor(const NColor8& c, int r, int g, int b, int a) {
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
  EXPECT_EQ(c.a, a);
}
}  // namespace

TEST(NColor, FromHexReadsPairsIntoRGBAWithOpaqueBlackDefaults) {
  struct Case {
    const char* text;
    int r, g, b, a;
  };
  // In "##10" the second '#' counts as a zero digit, so the first pair is 0x01, the lone '0' gives
  // green 0x00, and blue and alpha keep their defaults.
  const Case kCases[] = {
      {"#FF8000", 255, 128, 0, 255},
      {"ff800080", 255, 128, 0, 128},
      {"", 0, 0, 0, 255},
      {"#", 0, 0, 0, 255},
      {"#GG0000", 0, 0, 0, 255},             // non-digits read as 0
      {"12345678AB", 0x12, 0x34, 0x56, 0x78},  // past eight digits ignored
      {"#abc", 0xAB, 0xC0, 0, 255},          // no short form
      {"#1", 0x10, 0, 0, 255},
      {"1234567", 0x12, 0x34, 0x56, 0x70},
      {"##10", 0x01, 0, 0, 255},             // only one '#' is skipped
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ExpectColor(NColor8::FromHex(c.text), c.r, c.g, c.b, c.a);
  }
  ExpectColor(NColor8::FromHex(nullptr), 0, 0, 0, 255);
}

TEST(NColor, FromHexHelpersMoveTheCursorOnlyOverWhatTheyRead) {
  const char* text = "a";
  const char* cursor = text;
  EXPECT_EQ(NColor8::FromHexHelper_HalfByte(cursor), 10);
  EXPECT_EQ(cursor, text + 1);
  EXPECT_EQ(NColor8::FromHexHelper_HalfByte(cursor), 0);
  EXPECT_EQ(cursor, text + 1);  // at the end: no move

  // A pair cut short keeps its high digit: 'a' alone gives 0xA0. With nothing left to read, the
  // second argument comes back and the cursor stays.
  cursor = text;
  EXPECT_EQ(NColor8::FromHexHelper_Byte(cursor, 7), 0xA0);
  EXPECT_EQ(cursor, text + 1);
  EXPECT_EQ(NColor8::FromHexHelper_Byte(cursor, 7), 7);
  EXPECT_EQ(cursor, text + 1);

  const char* two = "3F9";
  cursor = two;
  EXPECT_EQ(NColor8::FromHexHelper_Byte(cursor, 0), 0x3F);
  EXPECT_EQ(cursor, two + 2);

  const char* none = nullptr;
  EXPECT_EQ(NColor8::FromHexHelper_Byte(none, 9), 9);
  EXPECT_EQ(NColor8::FromHexHelper_HalfByte(none), 0);
}

TEST(NColor, FloatToByteCutsTowardZeroAndClamps) {
  // 0.5 * 255 is 127.5, cut to 127; 1.5 gives 382.5, which clamps to 255.
  ExpectColor(NColor8(NColor32f(0.5f, 1.5f, -0.2f, 1.0f)), 127, 255, 0, 255);
  ExpectColor(NColor8(NColor32f(0.999f, 1.0f / 256, 1.0f / 255, 0.0f)), 254, 0, 1, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Infinity and 1e20 give 0 and not 255, because clamping applies to values that fit an int.
  ExpectColor(NColor8(NColor32f(nan, inf, 1e20f, -inf)), 0, 0, 0, 0);
}

TEST(NColor, ByteToFloatScalesBy255) {
  const NColor32f f(NColor8(255, 0, 51, 255));
  EXPECT_FLOAT_EQ(f.r, 1.0f);
  EXPECT_EQ(f.g, 0.0f);
  EXPECT_FLOAT_EQ(f.b, 0.2f);
  EXPECT_FLOAT_EQ(f.a, 1.0f);
  // Every byte survives the trip to float and back.
  for (int v = 0; v < 256; ++v) {
    // Cutting makes this trip delicate: if v / 255 * 255 came out just below v, the byte would
    // drop by one.
    const uint8_t b = static_cast<uint8_t>(v);
    EXPECT_EQ(NColor8(NColor32f(NColor8(b, b, b, b))), NColor8(b, b, b, b));
  }
}

TEST(NColor, ScalingByAFloatColourClampsAndTreatsBadResultsAsZero) {
  const NColor8 c(200, 100, 50, 255);
  ExpectColor(c * NColor32f(2.0f, 0.5f, -1.0f, 1.0f), 255, 50, 0, 255);
  ExpectColor(c / NColor32f(0.5f, 4.0f, 3.0f, 1.0f), 255, 25, 16, 255);
  ExpectColor(c / NColor32f(0.0f, 1.0f, 1.0f, 1.0f), 0, 100, 50, 255);
  ExpectColor(c / NColor32f(1e-30f, 1.0f, 1.0f, 1.0f), 0, 100, 50, 255);  // beyond int range
  NColor8 m = c;
  m *= NColor32f(0.5f, 0.5f, 0.5f, 0.5f);
  ExpectColor(m, 100, 50, 25, 127);
  m /= NColor32f(0.5f, 0.5f, 0.5f, 0.5f);
  // Alpha went from 127.5 to 127 in the step before, so doubling it gives 254: each compound
  // operator stores bytes, and the lost half does not return.
  ExpectColor(m, 200, 100, 50, 254);
}
