// The held presses: taken back in the order held, across the list's wrap,
// and a full list keeping its earlier presses.
#include "engine/input/NHeldPresses.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> TakeAll(NHeldPresses& held) {
  std::vector<int32_t> out;
  int32_t press = 0;
  while (held.Take(press)) out.push_back(press);
  return out;
}

TEST(NHeldPresses, TakenOldestFirstAndAFullListKeepsItsFirst) {
  NHeldPresses held;
  int32_t press = -1;
  EXPECT_FALSE(held.Take(press));
  EXPECT_EQ(press, -1);

  // Part taken, then more held than the rest of the storage: the order
  // holds across the wrap.
  for (int32_t p : {1, 2, 3, 4, 5}) held.Hold(p);
  ASSERT_TRUE(held.Take(press));
  EXPECT_EQ(press, 1);
  ASSERT_TRUE(held.Take(press));
  EXPECT_EQ(press, 2);
  for (int32_t p : {6, 7, 8, 9, 10}) held.Hold(p);
  EXPECT_EQ(TakeAll(held), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(held.Empty());

  // Past the bound the later presses go.
  for (int32_t p = 0; p < NHeldPresses::kCapacity + 3; ++p) held.Hold(p);
  EXPECT_EQ(held.Size(), NHeldPresses::kCapacity);
  std::vector<int32_t> first;
  for (int32_t p = 0; p < NHeldPresses::kCapacity; ++p) first.push_back(p);
  EXPECT_EQ(TakeAll(held), first);

  held.Hold(4);
  held.Clear();
  EXPECT_FALSE(held.Take(press));
}

}  // namespace
