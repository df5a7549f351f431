/*
 * Exercises the templated QuickSort through caller-supplied comparison functions that return a
 * negative, zero or positive int and receive an opaque user pointer. The tests pin down how often
 * the comparison runs on tiny arrays, what happens to equal elements, the order of larger results,
 * and that elements are moved without their copy operations. The user pointer serves as a call
 * counter in some tests and as a sort direction in another.
 */
#include "engine/core/NQuickSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Compares with < and > instead of subtracting, so values far apart cannot overflow. A null calls
// pointer means no counting.
int CompareInts(const int* a, const int* b, void* calls) {
  if (calls) ++*static_cast<int*>(calls);
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

struct Tagged {
  int key;
  char tag;
};
// Subtraction is enough for the small keys used here; keys of opposite sign near the int limits
// would overflow.
int CompareTagged(const Tagged* a, const Tagged* b, void*) { return a->key - b->key; }

TEST(QuickSort, ZeroOrOneElementIsNotCompared) {
  int calls = 0;
  int one[] = {4};
  QuickSort<int>(nullptr, 0, CompareInts, &calls);
  QuickSort(one, 1, CompareInts, &calls);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(one[0], 4);
}

TEST(QuickSort, TwoElementsCompareOnceAndEqualOnesSwap) {
  struct Case {
    int a, b;
    bool swapped;
  };
  // The tags reveal a swap that equal keys would hide: {3, 3} starts as x, y and must end as y, x,
  // so the sort is not stable.
  const Case kCases[] = {{1, 2, false}, {2, 1, true}, {3, 3, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
    int calls = 0;
    Tagged items[] = {{c.a, 'x'}, {c.b, 'y'}};
    QuickSort<Tagged>(
        items, 2,
        [](const Tagged* a, const Tagged* b, void* n) {
          ++*static_cast<int*>(n);
          return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
        },
        &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(items[0].tag, c.swapped ? 'y' : 'x');
  }
}

TEST(QuickSort, RandomArraysEndAscending) {
  const uint32_t kSeed = 4242;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 rng(kSeed);
  for (unsigned n : {3u, 7u, 64u, 1000u}) {
    for (unsigned range : {4u, 1000000u}) {  // many duplicates, and few
      std::vector<int> v(n);
      for (int& x : v) x = int(rng() % range);
      std::vector<int> expected = v;
      std::sort(expected.begin(), expected.end());
      QuickSort(v.data(), n, CompareInts, nullptr);
      EXPECT_EQ(v, expected) << "n " << n << " range " << range;
    }
  }
  std::vector<int> sorted(500), reversed(500);
  // Reversed runs from 499 down to 0, so sorting it must give exactly the 0 to 499 held in sorted.
  for (int i = 0; i < 500; ++i) sorted[i] = i, reversed[i] = 499 - i;
  QuickSort(reversed.data(), 500, CompareInts, nullptr);
  EXPECT_EQ(reversed, sorted);
  QuickSort(sorted.data(), 500, CompareInts, nullptr);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

TEST(QuickSort, ElementsMoveWithoutCopying) {
  static int copies = 0;
  struct Counted {
    int key = 0;
    Counted() = default;
    explicit Counted(int k) : key(k) {}
    Counted(const Counted& o) : key(o.key) { ++copies; }
    Counted& operator=(const Counted& o) {
      key = o.key;
      ++copies;
      return *this;
    }
  };
  std::vector<Counted> v;
  for (int k : {9, 2, 7, 4, 5, 1}) v.emplace_back(k);
  // Growing the vector copies elements, since Counted declares no move constructor, so the count
  // restarts just before the sort.
  copies = 0;
  QuickSort<Counted>(
      v.data(), unsigned(v.size()), [](const Counted* a, const Counted* b, void*) { return a->key - b->key; },
      nullptr);
  EXPECT_EQ(copies, 0);
  for (size_t i = 1; i < v.size(); ++i) EXPECT_LE(v[i - 1].key, v[i].key);
}

TEST(QuickSort, UserDataReachesTheComparison) {
  // Sort descending by flipping the sign through the user data.
  int sign = -1;
  Tagged items[] = {{1, 'a'}, {3, 'b'}, {2, 'c'}};
  QuickSort<Tagged>(
      items, 3,
      [](const Tagged* a, const Tagged* b, void* s) {
        // For keys 1 and 3 CompareTagged gives -2, which the sign turns into 2, putting 3 first.
        return *static_cast<int*>(s) * CompareTagged(a, b, nullptr);
      },
      &sign);
  EXPECT_EQ(items[0].key, 3);
  EXPECT_EQ(items[2].key, 1);
}

}  // namespace
