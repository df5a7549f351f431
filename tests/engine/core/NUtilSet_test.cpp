#include "engine/core/NUtilSet.h"

#include <gtest/gtest.h>

TEST(NUtilSet, InsertIsUnique) {
  NUtilSet<int> s;
  s.insert(3);
  s.insert(3);
  EXPECT_EQ(s.count, 1);
}
