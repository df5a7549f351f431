#include "engine/core/NHashedString.h"

#include <gtest/gtest.h>

TEST(NHashedString, NullTextsAllNameTheNullString) {
  EXPECT_EQ(NHashedString("NULL"), gNullStr);
  EXPECT_EQ(NHashedString("null"), gNullStr);
  EXPECT_EQ(NHashedString(nullptr), gNullStr);
  EXPECT_EQ(NHashedString(), gNullStr);
}

TEST(NHashedString, EmptyTextLiesInBucket261) {
  EXPECT_EQ(NHashedString(""), gEmptyStr);
  EXPECT_EQ(gEmptyStr.id & 1023, 261);
}
