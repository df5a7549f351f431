#include "engine/core/NQuickSort.h"

#include <gtest/gtest.h>

static int CompareInts(const int* a, const int* b, void*) { return *a < *b ? -1 : (*a > *b ? 1 : 0); }

TEST(QuickSort, SortsAscending) {
  int items[] = {5, 3, 9, 1, 7};
  QuickSort(items, 5, CompareInts, nullptr);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[4], 9);
}
