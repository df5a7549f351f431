#include "engine/core/NUtilVector.h"

#include <gtest/gtest.h>

TEST(NUtilVector, PushGrowsCapacityByDoubling) {
  NUtilVector<int> v;
  EXPECT_EQ(v.capacity, 0u);
  EXPECT_EQ(v.data, nullptr);
  const unsigned kAfter[] = {1, 2, 4, 4, 8};
  for (unsigned i = 0; i < 5; ++i) {
    v.push(int(i));
    EXPECT_EQ(v.capacity, kAfter[i]) << "after push " << i + 1;
  }
}
