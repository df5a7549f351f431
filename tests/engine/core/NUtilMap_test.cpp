#include "engine/core/NUtilMap.h"

#include <gtest/gtest.h>

TEST(NUtilMap, AscendingKeysBuildPerfectTree) {
  NUtilMap<int, int> m;
  for (int k = 1; k <= 7; ++k) m.insert(k * 10, k);
  ASSERT_NE(m.root, nullptr);
  EXPECT_EQ(m.root->key, 4);
  EXPECT_EQ(m.count, 7);
}
