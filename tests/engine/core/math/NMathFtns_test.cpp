#include "engine/core/math/NMathFtns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

TEST(NMathFtns, QuadraticFormulaGivesRealRootsLargerFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float a, b, k;
    bool ok;
    float root1, root2;
  };
  const Case kCases[] = {
      {1, -3, 2, true, 2, 1},
      {1, -2, 1, true, 1, 1},    // double root
      {-1, 0, 4, true, -2, 2},   // negative a: root1 is the smaller
      {2, 0, -8, true, 2, -2},
      {0, 1, 1, false, 0, 0},    // no linear fallback
      {1, 0, 1, false, 0, 0},    // complex roots
      {nan, 1, 1, false, 0, 0},
      {1, nan, 1, false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.k);
    float r1 = 99, r2 = 99;
    EXPECT_EQ(QuadraticFormula(c.a, c.b, c.k, r1, r2), c.ok);
    EXPECT_FLOAT_EQ(r1, c.root1);
    EXPECT_FLOAT_EQ(r2, c.root2);
  }
}

TEST(NMathFtns, AtoxCountsEveryCharacterAsAHexDigit) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case kCases[] = {
      {"1F", 31},
      {"0x1f", 31},          // the x reads as a zero digit
      {"1F ", 496},          // so does a trailing space
      {"", 0},
      {"abcdef", 0xABCDEF},
      {"123456789", 0x23456789},  // only the last eight digits count
      {"FFFFFFFF", -1},
      {"80000000", int(0x80000000u)},
      {"-5", 5},             // no sign
      {"zz9", 9},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(atox(c.text), c.expected);
  }
  EXPECT_EQ(atox(nullptr), 0);
}

TEST(NMathFtns, FieldOfViewConversionsInDegrees) {
  EXPECT_NEAR(HorizontalFOV(90, 1), 90.0f, 1e-4f);
  EXPECT_NEAR(VerticalFOV(90, 1), 90.0f, 1e-4f);
  EXPECT_NEAR(VerticalFOV(HorizontalFOV(60, 16.0f / 9), 16.0f / 9), 60.0f, 1e-3f);
  // tan(45) * 2 = 2, so the horizontal field is 2 * atan(2).
  EXPECT_NEAR(HorizontalFOV(90, 2), 2 * std::atan(2.0) * 180 / 3.14159265358979, 1e-3);
  EXPECT_LT(VerticalFOV(90, 2), 90.0f);
}

namespace {
std::vector<float> RandomValues(unsigned seed, int n) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-10, 10);
  std::vector<float> v(n);
  for (float& x : v) x = dist(gen);
  return v;
}
}  // namespace

TEST(NMathFtns, DCTIsOrthonormalAndInvertedByDCTi) {
  const unsigned kSeed = 4242;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  for (int n : {1, 2, 5, 8, 16}) {
    SCOPED_TRACE(n);
    const std::vector<float> input = RandomValues(kSeed + n, n);
    std::vector<float> v = input;
    DCT(v.data(), n);
    double energyIn = 0, energyOut = 0;
    for (int i = 0; i < n; ++i) {
      energyIn += double(input[i]) * input[i];
      energyOut += double(v[i]) * v[i];
    }
    EXPECT_NEAR(energyOut, energyIn, 1e-4 * energyIn);
    DCTi(v.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v[i], input[i], 1e-4f);
  }
  // A constant c gives c * sqrt(N) at index 0 and nothing elsewhere.
  std::vector<float> c(8, 3.0f);
  DCT(c.data(), 8);
  EXPECT_NEAR(c[0], 3.0f * std::sqrt(8.0f), 1e-5f);
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(c[i], 0.0f, 1e-5f);
  // A lone first coefficient comes back as a constant.
  std::vector<float> basis = {2, 0, 0, 0};
  DCTi(basis.data(), 4);
  for (float x : basis) EXPECT_NEAR(x, 1.0f, 1e-6f);
  // Term 1 of a 2-point transform is (x0 - x1) / sqrt(2).
  float two[2] = {3, 1};
  DCT(two, 2);
  EXPECT_NEAR(two[0], 4 / std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(two[1], 2 / std::sqrt(2.0f), 1e-5f);

  float untouched[1] = {5};
  DCT(untouched, 0);
  DCTi(untouched, 0);
  EXPECT_EQ(untouched[0], 5.0f);
}

TEST(NMathFtns, TwoDimensionalDCTIsSeparableAndInvertible) {
  const int R = 3, C = 5;
  const std::vector<float> flat = RandomValues(77, R * C);
  std::vector<std::vector<float>> grid(R), byRows(R);
  for (int r = 0; r < R; ++r) {
    grid[r].assign(flat.begin() + r * C, flat.begin() + (r + 1) * C);
    byRows[r] = grid[r];
  }
  float* rows[R];
  for (int r = 0; r < R; ++r) rows[r] = grid[r].data();
  DCT2(rows, R, C);

  // The same transform one dimension at a time: every row, then every column.
  for (auto& row : byRows) DCT(row.data(), C);
  for (int c = 0; c < C; ++c) {
    float column[R];
    for (int r = 0; r < R; ++r) column[r] = byRows[r][c];
    DCT(column, R);
    for (int r = 0; r < R; ++r) byRows[r][c] = column[r];
  }
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < C; ++c) EXPECT_NEAR(grid[r][c], byRows[r][c], 1e-4f) << r << "," << c;
  }

  DCT2i(rows, R, C);
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < C; ++c) EXPECT_NEAR(grid[r][c], flat[r * C + c], 1e-4f) << r << "," << c;
  }

  // A constant grid gathers into element (0, 0).
  std::vector<std::vector<float>> constant(2, std::vector<float>(4, 1.5f));
  float* crow[2] = {constant[0].data(), constant[1].data()};
  DCT2(crow, 2, 4);
  EXPECT_NEAR(constant[0][0], 1.5f * std::sqrt(8.0f), 1e-5f);
  EXPECT_NEAR(constant[1][3], 0.0f, 1e-5f);

  DCT2(crow, 0, 4);
  DCT2i(crow, 2, 0);
  EXPECT_NEAR(constant[0][0], 1.5f * std::sqrt(8.0f), 1e-5f);
}

TEST(NMathFtns, FloatBitTexts) {
  char text[33];
  std::memset(text, 'x', sizeof(text));
  OutputFloatBits(0x80000001u, text, 32);
  EXPECT_STREQ(text, "10000000000000000000000000000001");
  OutputFloatBits(0xF6u, text, 4);  // only the low four bits
  EXPECT_STREQ(text, "0110");
  OutputFloatBits(1u, text, 0);
  EXPECT_STREQ(text, "");

  const NFloatBitTexts bits = AnalyzeFloat(-2.0f);
  EXPECT_STREQ(bits.SignStr, "1");
  EXPECT_STREQ(bits.ExpoStr, "10000000");
  EXPECT_STREQ(bits.MantStr, "00000000000000000000000");
  const NFloatBitTexts again = AnalyzeFloat(1.5f);
  EXPECT_STREQ(again.SignStr, "0");
  EXPECT_STREQ(again.ExpoStr, "01111111");
  EXPECT_STREQ(again.MantStr, "10000000000000000000000");
  EXPECT_STREQ(bits.SignStr, "0");  // the same buffers, overwritten
}

TEST(SineTable, HoldsAFullTurnInStepsOf256ToSixPlaces) {
  EXPECT_EQ(sintable[0], 0.0f);
  EXPECT_EQ(sintable[64], 1.0f);
  EXPECT_EQ(sintable[128], 0.0f);
  EXPECT_EQ(sintable[192], -1.0f);
  EXPECT_EQ(sintable[32], 0.707107f);
  for (int k = 0; k < 256; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(sintable[k], std::sin(2 * 3.14159265358979 * k / 256), 5.1e-7);
  }
}

// Entries of the table at whole steps, the straight line between them in
// between; the index wraps both ways.
TEST(SineTable, TableSineInterpolatesBetweenEntries) {
  const float step = 6.2831855f / 256.0f;
  struct Case {
    const char* what;
    float angle;
    float expected;
  };
  const Case kCases[] = {
      {"zero", 0.0f, 0.0f},
      {"half a step", 0.5f * step, 0.5f * 0.024541f},
      {"a quarter turn", 64.0f * step, 1.0f},
      {"three and a quarter steps", 3.25f * step, 0.75f * 0.073565f + 0.25f * 0.098017f},
      {"the last step wraps to entry 0", 255.5f * step, 0.5f * -0.024541f},
      {"one step back", -1.0f * step, -0.024541f},
      // Far past any index the angle means nothing; the table's start serves.
      {"an angle no index holds", 1e30f, 0.0f},
      {"a negative angle no index holds", -1e30f, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(tsin(c.angle), c.expected, 2e-6f);
  }
  EXPECT_NEAR(tcos(0.0f), 1.0f, 2e-6f);
  EXPECT_NEAR(tcos(64.0f * step), 0.0f, 2e-6f);
}
