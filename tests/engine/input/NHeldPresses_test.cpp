// The held presses: taken back in the order held, across the list's wrap,
// and a full list keeping its earlier presses. A frame's presses: in the
// order they were made, unknown places first, ties as added.
#include "engine/input/NHeldPresses.h"

#include <gtest/gtest.h>

#include <utility>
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

std::vector<int32_t> PressesOf(const NFramePresses& frame) {
  std::vector<int32_t> out;
  for (int i = 0; i < frame.Count(); ++i) out.push_back(frame.Press(i));
  return out;
}

TEST(NFramePresses, OrderedByPlaceTiesAsAddedAndAFullListKeepsItsFirst) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int>> added;  // press, place
    std::vector<int32_t> expected;
  };
  const Case kCases[] = {
      {"places reorder", {{10, 3}, {11, 1}, {12, 2}}, {11, 12, 10}},
      {"unknown first, as added", {{10, 2}, {11, 0}, {12, 1}, {13, 0}}, {11, 13, 12, 10}},
      {"same place as added", {{10, 1}, {11, 1}, {12, 1}}, {10, 11, 12}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NFramePresses frame;
    for (const auto& [press, place] : c.added) frame.Add(press, place);
    EXPECT_EQ(PressesOf(frame), c.expected);
  }

  NFramePresses frame;
  for (int32_t p = 0; p < NFramePresses::kCapacity + 2; ++p) frame.Add(p, 0);
  EXPECT_EQ(frame.Count(), NFramePresses::kCapacity);
  EXPECT_EQ(frame.Press(NFramePresses::kCapacity - 1), NFramePresses::kCapacity - 1);
  frame.KeepFirst(2);
  EXPECT_EQ(PressesOf(frame), (std::vector<int32_t>{0, 1}));
  frame.KeepFirst(5);
  EXPECT_EQ(frame.Count(), 2);
}

}  // namespace
