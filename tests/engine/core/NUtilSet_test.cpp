/*
 * Checks that the set keeps unique elements in order on a balanced tree, and that remove reports
 * the count left. Fixed cases come first; a seeded random run then mirrors each operation in
 * std::set and verifies the whole tree after each step with Height and Balanced.
 */
#include "engine/core/NUtilSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Uses the iterators through a library constructor, while WalkByLoop needs only the range-for
// operations; the last test compares the two.
std::vector<int> Walk(const NUtilSet<int>& s) { return std::vector<int>(s.begin(), s.end()); }
std::vector<int> WalkByLoop(const NUtilSet<int>& s) {
  std::vector<int> out;
  for (int e : s) out.push_back(e);
  return out;
}

// Counts nodes, so a leaf gives 1, which is what its parent must store for that side.
int Height(const NUtilSetNode<int>* n) {
  if (!n) return 0;
  return 1 + std::max(Height(n->left), Height(n->right));
}

bool Balanced(const NUtilSetNode<int>* n, const NUtilSetNode<int>* parent) {
  if (!n) return true;
  int lh = Height(n->left), rh = Height(n->right);
  return n->parent == parent && n->leftHeight == lh && n->rightHeight == rh && lh - rh <= 1 && rh - lh <= 1 &&
         Balanced(n->left, n) && Balanced(n->right, n);
}

TEST(NUtilSet, ElementsAreUniqueAndOrdered) {
  NUtilSet<int> s;
  for (int e : {5, 3, 9, 3, 5, 1}) s.insert(e);
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(Walk(s), (std::vector<int>{1, 3, 5, 9}));
  EXPECT_TRUE(s.exists(9));
  EXPECT_FALSE(s.exists(4));
}

TEST(NUtilSet, RemoveReturnsTheNewCount) {
  NUtilSet<int> s;
  EXPECT_EQ(s.remove(1), 0);
  for (int e : {1, 2, 3}) s.insert(e);
  EXPECT_EQ(s.remove(2), 2);
  // Removing a missing element returns the unchanged count, so the result alone does not tell
  // whether anything was removed.
  EXPECT_EQ(s.remove(2), 2);
  EXPECT_EQ(s.remove(1), 1);
  EXPECT_EQ(s.remove(3), 0);
  EXPECT_EQ(s.root, nullptr);
}

TEST(NUtilSet, AscendingInsertsBalanceLikeTheMap) {
  NUtilSet<int> s;
  for (int e = 1; e <= 7; ++e) s.insert(e);
  ASSERT_NE(s.root, nullptr);
  EXPECT_EQ(s.root->element, 4);
  EXPECT_EQ(s.root->left->element, 2);
  EXPECT_EQ(s.root->right->element, 6);
  EXPECT_TRUE(Balanced(s.root, nullptr));
}

TEST(NUtilSet, CopyClearAndAssign) {
  NUtilSet<int> a, b;
  for (int e : {1, 2}) a.insert(e);
  b.insert(7);
  b.CopyDataFrom(a);
  EXPECT_EQ(Walk(b), (std::vector<int>{1, 2, 7}));
  // Copied before b is reassigned, so 7 must survive in c.
  NUtilSet<int> c(b);
  b = a;
  EXPECT_EQ(Walk(b), (std::vector<int>{1, 2}));
  EXPECT_EQ(Walk(c), (std::vector<int>{1, 2, 7}));
  c.clear();
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.root, nullptr);
}

TEST(NUtilSet, RandomChurnMatchesStdSet) {
  const uint32_t kSeed = 77;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 rng(kSeed);
  NUtilSet<int> s;
  std::set<int> expected;
  for (int step = 0; step < 2000; ++step) {
    int e = int(rng() % 300);
    if (rng() % 2) {
      s.insert(e);
      expected.insert(e);
    } else {
      // std::set goes first so that its size is already the count remove must return.
      expected.erase(e);
      ASSERT_EQ(s.remove(e), int(expected.size()));
    }
    ASSERT_EQ(s.count, int(expected.size()));
    ASSERT_TRUE(Balanced(s.root, nullptr)) << "step " << step;
  }
  EXPECT_EQ(Walk(s), std::vector<int>(expected.begin(), expected.end()));
  EXPECT_EQ(WalkByLoop(s), Walk(s));
}

}  // namespace
