/*
 * Checks a list of plain functions that is called like one function. The call runs the entries in
 * the order they were added and returns the last one's result, or defaultResult when no entry ran.
 * The tests that record calls share the string gCalls, so they clear it before the call they
 * check.
 */
#include "engine/core/NDelegate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gCalls;

bool First(int x, const std::string& s) {
  gCalls += "1" + s + std::to_string(x);
  return true;
}
bool Second(int x, const std::string& s) {
  gCalls += "2" + s + std::to_string(x);
  return false;
}

using AskDelegate = NDelegate<bool, int, const std::string&>;

TEST(NDelegate, EmptyAnswersTheDefault) {
  AskDelegate d;
  EXPECT_FALSE(d(1, "a"));
  d.defaultResult = true;
  EXPECT_TRUE(d(1, "a"));
  EXPECT_TRUE(d.empty());
}

TEST(NDelegate, CallsEveryFunctionInOrderAndAnswersTheLast) {
  AskDelegate d;
  d.add(First);
  d += Second;
  gCalls.clear();
  EXPECT_FALSE(d(7, "x"));
  EXPECT_EQ(gCalls, "1x72x7");
}

TEST(NDelegate, NullEntriesAreSkipped) {
  AskDelegate d;
  d.defaultResult = false;
  d.add(nullptr);
  EXPECT_FALSE(d(0, ""));  // only a null entry: the default
  d.add(First);
  d.add(nullptr);
  gCalls.clear();
  // The trailing null entry neither runs nor resets the result, so First's true stands.
  EXPECT_TRUE(d(3, "n"));
  EXPECT_EQ(gCalls, "1n3");
}

// A function that adds another while the delegate runs: the newcomer runs in
// the same call because the count is read again.
NDelegate<VOID_TYPE, int*> gGrowing;
void Counter(int* n) { ++*n; }
void Adder(int* n) {
  ++*n;
  // The count is 1 here, so Counter is added once and then raises it to 2 in the same call.
  if (*n < 3) gGrowing.add(Counter);
}

TEST(NDelegate, CountIsReadAgainAfterEachCall) {
  gGrowing.add(Adder);
  int n = 0;
  gGrowing(&n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(gGrowing.functions.count, 2u);
}

TEST(NDelegate, UnusedPlacesAreLeftOut) {
  using Hook = NDelegate<VOID_TYPE, int*, VOID_TYPE, VOID_TYPE, VOID_TYPE, VOID_TYPE>;
  static_assert(std::is_same_v<Hook::UFuncType, void (*)(int*)>);
  static_assert(std::is_same_v<NDelegate<bool>::UFuncType, bool (*)()>);
  Hook h;
  h.add(Counter);
  // A function added twice runs twice.
  h.add(Counter);
  int n = 0;
  h(&n);
  EXPECT_EQ(n, 2);
}

TEST(NDelegate, AssignmentCopiesFunctionsAndDefault) {
  AskDelegate a;
  a.add(Second);
  a.defaultResult = true;
  AskDelegate b;
  b.add(First);
  b = a;
  gCalls.clear();
  EXPECT_FALSE(b(1, "c"));
  EXPECT_EQ(gCalls, "2c1");
  // Clearing the list leaves defaultResult alone, so the true copied from a is the answer.
  b.functions.clear();
  EXPECT_TRUE(b(1, "c"));
  b.add(First);
  b.remove(First);
  EXPECT_TRUE(b.empty());
}

}  // namespace
