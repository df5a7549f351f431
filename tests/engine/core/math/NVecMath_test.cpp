/*
 * Checks conversions between the three vector sizes, normalising, products, projection and parsing
 * from text. Each test builds its own vectors and compares them with values worked out by hand, so
 * no test depends on another.
 */
#include "engine/core/math/NVecMath.h"

#include <gtest/gtest.h>

TEST(NVecMath, ConversionsKeepSharedComponentsAndZeroTheRest) {
  const NVec2 v2(1, 2);
  const NVec3 v3(1, 2, 3);
  const NVec4 v4(1, 2, 3, 4);
  EXPECT_EQ(NVec2(v3), NVec2(1, 2));
  EXPECT_EQ(NVec2(v4), NVec2(1, 2));
  EXPECT_EQ(NVec3(v2), NVec3(1, 2, 0));
  EXPECT_EQ(NVec3(v2, 7), NVec3(1, 2, 7));
  EXPECT_EQ(NVec3(v4), NVec3(1, 2, 3));
  EXPECT_EQ(NVec4(v2), NVec4(1, 2, 0, 0));
  EXPECT_EQ(NVec4(v2, 7, 8), NVec4(1, 2, 7, 8));
  EXPECT_EQ(NVec4(v3), NVec4(1, 2, 3, 0));
  EXPECT_EQ(NVec4(v3, 9), NVec4(1, 2, 3, 9));
}

TEST(NVecMath, NormalisingGivesUnitLengthAndLeavesZeroVectorsZero) {
  NVec3 v(3, 0, 4);
  v.normalize();
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  EXPECT_FLOAT_EQ(NVec2(0, -5).getNormalized().y, -1.0f);
  // The length is sqrt(1+1+1+1) = 2, so each component becomes 1/2.
  EXPECT_FLOAT_EQ(NVec4(1, 1, 1, 1).getNormalized().w, 0.5f);

  // A zero (or denormal-tiny) length must not turn into NaN or infinity.
  EXPECT_EQ(NVec3(0, 0, 0).getNormalized(), NVec3(0, 0, 0));
  EXPECT_EQ(NVec2(0, 0).getNormalized(), NVec2(0, 0));
  EXPECT_EQ(NVec4(0, 0, 0, 0).getNormalized(), NVec4(0, 0, 0, 0));
  // 1e-45f rounds to the smallest denormal float. Its square underflows to 0 in float, so the
  // squared length can be 0 although the vector is not.
  EXPECT_EQ(NVec3(1e-45f, 0, 0).getNormalized(), NVec3(0, 0, 0));
}

TEST(NVecMath, DotAndCrossFollowTheRightHand) {
  // 4 - 10 + 18 = 12.
  EXPECT_FLOAT_EQ(NVec3(1, 2, 3).dot(NVec3(4, -5, 6)), 12.0f);
  EXPECT_EQ(NVec3(1, 0, 0).cross(NVec3(0, 1, 0)), NVec3(0, 0, 1));
  EXPECT_EQ(NVec3(0, 1, 0).cross(NVec3(0, 0, 1)), NVec3(1, 0, 0));
  EXPECT_FLOAT_EQ(NVec2(3, 4).length(), 5.0f);
}

TEST(NVecMath, ProjectionKeepsThePartAlongTheAxisOrAllOfAZeroAxis) {
  // The dot product is 8 and the squared axis length 4, so the axis is scaled by 2. The axis need
  // not be unit length.
  EXPECT_EQ(Projection(NVec3(3, 4, 5), NVec3(0, 2, 0)), NVec3(0, 4, 0));
  // Reversing the axis changes nothing, since its sign enters twice: -4 * -1 = 4.
  EXPECT_EQ(Projection(NVec3(3, 4, 5), NVec3(0, -1, 0)), NVec3(0, 4, 0));
  EXPECT_EQ(Projection(NVec3(1, 1, 0), NVec3(1, -1, 0)), NVec3(0, 0, 0));
  EXPECT_EQ(Projection(NVec3(3, 4, 5), NVec3()), NVec3(3, 4, 5));
  EXPECT_EQ(Normalize(NVec3(0, -3, 0)), NVec3(0, -1, 0));
}

TEST(NVecMath, AtovReadsSpaceSeparatedNumbers) {
  struct Case {
    const char* text;
    NVec4 expected;
  };
  // Missing numbers stay 0 and numbers after the fourth are dropped. The -0 case passes because -0
  // compares equal to 0.
  const Case kCases[] = {
      {"1 2  3", {1, 2, 3, 0}},
      {"1 2 3 4 5", {1, 2, 3, 4}},
      {"-1.5 2e2 0.25 -0", {-1.5f, 200, 0.25f, 0}},
      {"", {0, 0, 0, 0}},
      {"7", {7, 0, 0, 0}},
      {"1,2,3", {1, 0, 0, 0}},   // only spaces separate
      {"1 2   ", {1, 2, 0, 0}},  // trailing spaces end the text
      {"1\t2", {1, 0, 0, 0}},    // a tab is not a separator
      {"x 2", {0, 2, 0, 0}},     // a word reads as 0 and still takes a slot
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(atov(c.text), c.expected);
  }
  EXPECT_EQ(atov(nullptr), NVec4(0, 0, 0, 0));
}
