/*
 * Pins down when a growable array reallocates, and what it holds afterwards. Pushes double the
 * capacity. Shrinking halves it at most once per check, when a quarter or less is in use, and is
 * held back by noShrink and minCapacity. Many tests set these two fields directly after filling,
 * so the starting capacity comes from the pushes alone.
 */
#include "engine/core/NUtilVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Built by pushes, so the capacity is the next power of two: 5 elements give 8. Several tests
// below start from that number.
NUtilVector<int> Filled(unsigned n) {
  NUtilVector<int> v;
  for (unsigned i = 0; i < n; ++i) v.push(int(i) * 10);
  return v;
}

std::vector<int> Contents(const NUtilVector<int>& v) { return std::vector<int>(v.begin(), v.end()); }

TEST(NUtilVector, NewVectorIsAllZero) {
  NUtilVector<int> v;
  EXPECT_EQ(v.count, 0u);
  EXPECT_EQ(v.capacity, 0u);
  EXPECT_EQ(v.minCapacity, 0u);
  EXPECT_FALSE(v.noShrink);
  EXPECT_EQ(v.data, nullptr);
}

TEST(NUtilVector, PushGrowsCapacityByDoubling) {
  NUtilVector<int> v;
  // Growth happens at pushes 2, 3, 5 and 9, when the storage is full.
  const unsigned kAfter[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
  for (unsigned i = 0; i < 9; ++i) {
    v.push(int(i));
    EXPECT_EQ(v.capacity, kAfter[i]) << "after push " << i + 1;
  }
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(NUtilVector, PushOfOwnElementSurvivesGrowth) {
  NUtilVector<std::string> v;
  v.push("first, long enough to live on the heap");
  v.push("second");
  // The storage is full, so the next push must reallocate while its argument still refers to the
  // old block.
  ASSERT_EQ(v.capacity, 2u);
  v.push(v[0]);  // the source moves away during the reallocation
  // There is room this time, but the shift moves the source from slot 1 to slot 2 before the new
  // slot 0 is settled.
  v.insert(v[1], 0);
  EXPECT_EQ(v[3], "first, long enough to live on the heap");
  EXPECT_EQ(v[0], "second");
}

TEST(NUtilVector, EraseShrinksOnlyWhenAQuarterIsLeft) {
  struct Case {
    const char* name;
    bool noShrink;
    unsigned minCapacity;
    unsigned capacityAfterSecondErase;
  };
  // With 2 elements left the rule would halve 8 to 4. A minimum of 8 forbids that, while a minimum
  // of 4 still allows reaching exactly 4.
  const Case kCases[] = {
      {"plain", false, 0, 4},
      {"noShrink", true, 0, 8},
      {"minCapacity 8", false, 8, 8},
      {"minCapacity 4", false, 4, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NUtilVector<int> v = Filled(5);  // capacity 8
    v.noShrink = c.noShrink;
    v.minCapacity = c.minCapacity;
    v.erase(0, 2);  // 3 left: 8 / 4 < 3, no shrink
    EXPECT_EQ(v.capacity, 8u);
    v.erase(0, 1);  // 2 left: 8 / 4 >= 2
    EXPECT_EQ(v.capacity, c.capacityAfterSecondErase);
    EXPECT_EQ(Contents(v), (std::vector<int>{30, 40}));
  }
}

TEST(NUtilVector, ClearHalvesOnce) {
  NUtilVector<int> v = Filled(64);
  ASSERT_EQ(v.capacity, 64u);
  v.minCapacity = 16;
  // An empty vector would qualify for more halvings, yet each call makes one: 64 to 32, then 16,
  // where the minimum stops it.
  v.clear();
  EXPECT_EQ(v.count, 0u);
  EXPECT_EQ(v.capacity, 32u);
  v.checkDeallocate();
  EXPECT_EQ(v.capacity, 16u);
  v.checkDeallocate();
  EXPECT_EQ(v.capacity, 16u);
}

TEST(NUtilVector, ShrinkToZeroFreesStorage) {
  NUtilVector<int> v = Filled(1);
  v.erase(0, 1);
  // With capacity 1 and count 0 the rule compares 1 / 4 = 0 with 0, so it halves to 0 and the
  // block goes.
  EXPECT_EQ(v.capacity, 0u);
  EXPECT_EQ(v.data, nullptr);
  v.push(7);
  EXPECT_EQ(v[0], 7);
}

TEST(NUtilVector, EraseOutOfRangeChangesNothing) {
  struct Case {
    unsigned index, n;
  };
  // A range reaching past the end is refused whole, not clipped: {2, 3} would need five elements
  // and removes none.
  const Case kCases[] = {{2, 3}, {0, 0}, {4, 1}, {9, 1}, {0, 5}, {3, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "erase(" << c.index << ", " << c.n << ")");
    NUtilVector<int> v = Filled(4);
    v.erase(c.index, c.n);
    EXPECT_EQ(Contents(v), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(v.capacity, 4u);
  }
}

TEST(NUtilVector, EraseMovesTheTailDown) {
  NUtilVector<int> v = Filled(6);
  v.erase(1, 3);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 40, 50}));
  v.erase(2);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 40}));
}

TEST(NUtilVector, ErasedSlotsReleaseTheirElements) {
  auto shared = std::make_shared<int>(5);
  NUtilVector<std::shared_ptr<int>> v;
  v.noShrink = true;  // keep the slots, so only the release itself drops the count
  v.push(nullptr);
  v.push(shared);
  v.push(shared);
  EXPECT_EQ(shared.use_count(), 3);
  v.erase(1, 2);
  // The capacity is kept, so the count can drop only if erase resets the vacated slots.
  EXPECT_EQ(shared.use_count(), 1);
  v.push(shared);  // the released slot is reused
  EXPECT_EQ(v.count, 2u);
  EXPECT_EQ(v[1], shared);
}

TEST(NUtilVector, InsertClampsAndShiftsUp) {
  NUtilVector<int> v = Filled(3);
  // Index 100 is clamped to the count, 3, which makes this a push.
  v.insert(99, 100);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 10, 20, 99}));
  v.insert(5, 1);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 5, 10, 20, 99}));
  EXPECT_EQ(v.capacity, 8u);
  v.insert(-1, 0);
  EXPECT_EQ(Contents(v), (std::vector<int>{-1, 0, 5, 10, 20, 99}));
}

TEST(NUtilVector, ElementHelpers) {
  NUtilVector<int> v = Filled(3);
  v.pushUniqueElement(10);
  v.pushUniqueElement(7);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 10, 20, 7}));
  v.push(10);
  v.eraseElement(10);  // only the first
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 20, 7, 10}));
  v.eraseElement(1234);
  EXPECT_EQ(v.count, 4u);
  EXPECT_EQ(v.find(7), 2);
  EXPECT_EQ(v.find(1234), -1);
  NUtilVector<int> w = Filled(2);
  v.append(w);
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 20, 7, 10, 0, 10}));
  // The vector is its own source, so the six elements to copy must be fixed beforehand; a loop
  // reading the growing count would never end.
  v.append(v);
  EXPECT_EQ(v.count, 12u);
}

TEST(NUtilVector, SetSizeStepsThroughTheGrowthAndShrinkRules) {
  NUtilVector<int> v;
  v.setSize(5);
  EXPECT_EQ(v.count, 5u);
  EXPECT_EQ(v.capacity, 8u);
  v.setSize(1);
  // The rule runs before each step down: at counts 5, 4, 3 it keeps 8, at count 2 it halves.
  EXPECT_EQ(v.count, 1u);
  EXPECT_EQ(v.capacity, 4u);
  v.setSize(0);
  // At count 1 the rule sees 4 / 4 >= 1 and halves to 2. It does not run again at count 0.
  EXPECT_EQ(v.capacity, 2u);
}

TEST(NUtilVector, CopyTakesMinimumCapacityAndNoShrink) {
  NUtilVector<int> source = Filled(3);
  source.minCapacity = 16;
  source.noShrink = true;
  NUtilVector<int> copy(source);
  EXPECT_EQ(Contents(copy), (std::vector<int>{0, 10, 20}));
  EXPECT_EQ(copy.minCapacity, 16u);
  EXPECT_TRUE(copy.noShrink);
  // The source still has room for 4, because its minimum was set directly; the copy honours the
  // minimum and gets 16.
  EXPECT_EQ(copy.capacity, 16u);

  NUtilVector<int> roomy = Filled(2);
  roomy.noShrink = true;
  for (int i = 0; i < 30; ++i) roomy.push(i);
  // noShrink keeps 32 slots for the 2 elements left, which lets the assignment below show that the
  // source's capacity is not taken over.
  roomy.erase(2, 30);
  ASSERT_EQ(roomy.capacity, 32u);
  NUtilVector<int> assigned = Filled(9);
  // Sizing down from 9 to 2 halves 16 to 8 (at count 4); the rule then runs
  // once more (8 -> 4) before noShrink is copied over.
  assigned = roomy;
  EXPECT_EQ(Contents(assigned), (std::vector<int>{0, 10}));
  EXPECT_EQ(assigned.capacity, 4u);
  EXPECT_TRUE(assigned.noShrink);
  assigned = assigned;
  EXPECT_EQ(Contents(assigned), (std::vector<int>{0, 10}));
}

TEST(NUtilVector, RaisingAndRestoringTheMinimumCapacity) {
  NUtilVector<int> v = Filled(3);
  unsigned old = v.minCapacity;
  v.setMinCapacity(16);
  // Unlike writing the field, this call grows the storage at once, from 4 to 16.
  EXPECT_EQ(v.capacity, 16u);
  for (int i = 0; i < 20; ++i) v.push(i);
  EXPECT_EQ(v.capacity, 32u);
  v.erase(0, 22);
  // One element is left, so 32 is halved to 16, and the minimum then blocks further shrinking
  // until it is restored.
  EXPECT_EQ(v.capacity, 16u);
  v.erase(0, 1);
  EXPECT_EQ(v.capacity, 16u);
  v.setMinCapacity(old);
  EXPECT_EQ(v.capacity, 8u);  // one halving, as any shrink
}

TEST(NUtilVector, FreeKeepsTheRules) {
  NUtilVector<int> v = Filled(5);
  v.minCapacity = 4;
  v.noShrink = true;
  v.free();
  EXPECT_EQ(v.count, 0u);
  // free goes below the minimum and ignores noShrink, though both settings outlive it for later
  // use.
  EXPECT_EQ(v.capacity, 0u);
  EXPECT_EQ(v.data, nullptr);
  EXPECT_EQ(v.minCapacity, 4u);
  EXPECT_TRUE(v.noShrink);
}

TEST(NUtilVector, SortExchangesOnlyOutOfOrderNeighbours) {
  struct Item {
    int key;
    char tag;
  };
  // Gets pointers to the elements and returns a negative, zero or positive number; zero must not
  // cause an exchange, or b and d would swap.
  auto byKey = [](const Item* a, const Item* b, void*) { return a->key - b->key; };
  NUtilVector<Item> v;
  const Item kItems[] = {{3, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {3, 'e'}, {0, 'f'}};
  for (const Item& i : kItems) v.push(i);
  v.sort(byKey, nullptr, false);
  std::string order;
  for (const Item& i : v) order += i.tag;
  EXPECT_EQ(order, "fbdcae");  // equal keys keep their order
}

}  // namespace
