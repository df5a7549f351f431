/*
 * Pins down how components start out and how they are ordered by priority. CompareComponents is
 * first called directly, including with nulls and extreme priorities, and is then handed to
 * QuickSort as the sort's comparator to show the resulting order. Lower priorities come first, and
 * components of equal priority have no promised order.
 */
#include "engine/entity/NComponent.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/NQuickSort.h"
#include "engine/core/NUtilVector.h"

namespace {

TEST(NComponentTest, StartsUnownedAtPriorityZeroWithALiveHandle) {
  NComponent component;
  EXPECT_STREQ(component.GetClassName().getString(), "NComponent");
  EXPECT_TRUE(component.IsA(NHashedString("NComponent")));
  EXPECT_TRUE(component.IsA(NHashedString("NRTTIBase")));
  EXPECT_FALSE(component.IsA(NHashedString("NEntity")));
  EXPECT_EQ(component.Owner, nullptr);
  EXPECT_EQ(component.Priority, 0);
  EXPECT_EQ(static_cast<NRTTIBase*>(component.GetHandle()), &component);
}

TEST(NComponentTest, CompareComponentsIsAscendingByPriorityAndZeroForNulls) {
  NComponent low, zero, high, extremeLow, extremeHigh;
  low.Priority = -100;
  high.Priority = 7;
  extremeLow.Priority = INT_MIN;
  extremeHigh.Priority = INT_MAX;
  NComponent* nullComponent = nullptr;
  struct Case {
    const char* name;
    NComponent* const* a;
    NComponent* const* b;
    int sign;
  };
  // The comparator takes the address of a component pointer, as the sort passes addresses of array
  // elements, so each case needs a named pointer to point at.
  NComponent *pLow = &low, *pZero = &zero, *pHigh = &high, *pMin = &extremeLow, *pMax = &extremeHigh;
  const Case cases[] = {
      {"-100 before 0", &pLow, &pZero, -1},
      {"0 after -100", &pZero, &pLow, 1},
      {"equal", &pZero, &pZero, 0},
      {"7 after 0", &pHigh, &pZero, 1},
      {"null pointee first", &nullComponent, &pZero, 0},
      {"null pointee second", &pLow, &nullComponent, 0},
      {"null argument", nullptr, &pZero, 0},
      // The difference does not fit an int; only its sign matters to the sort.
      {"extremes", &pMin, &pMax, -1},
      {"extremes reversed", &pMax, &pMin, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = NComponent::CompareComponents(c.a, c.b, nullptr);
    // Reduces the result to -1, 0 or 1, so a case does not depend on its size: -100 gives 0 - 1 =
    // -1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
  // When the difference fits an int it is returned as it is: -100 - 0 = -100.
  EXPECT_EQ(NComponent::CompareComponents(&pLow, &pZero, nullptr), -100);
}

TEST(NComponentTest, SortingByPriorityPutsTheRandomStreamFirst) {
  NComponent a, b, stream, c;
  a.Priority = 0;
  b.Priority = 3;
  stream.Priority = -100;
  c.Priority = 0;
  NUtilVector<NComponent*> list;
  for (NComponent* p : {&a, &b, &stream, &c}) list.push(p);
  QuickSort(list.data, list.size(), &NComponent::CompareComponents, nullptr);
  EXPECT_EQ(list[0], &stream);
  EXPECT_EQ(list[3], &b);
  // Both have priority 0 and the test does not require a stable sort, so either order passes
  // between -100 at the front and 3 at the end.
  EXPECT_TRUE((list[1] == &a && list[2] == &c) || (list[1] == &c && list[2] == &a));
}

}  // namespace
