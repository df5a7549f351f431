/*
 * Checks an AVL tree map for its exact shape as well as its contents. Shape turns a tree into
 * text, TreeFault verifies parent links, stored heights and balance, and RefTree carries out the
 * same balancing steps in a slow, plain way. The random test drives the map, RefTree and std::map
 * with the same operations and compares them after each one. Throughout, insert takes the value
 * first and the key second.
 */
#include "engine/core/NUtilMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/NHashedString.h"

namespace {

using IntMap = NUtilMap<int, int>;
using IntNode = NUtilMapNode<int, int>;

// The tree as nested text: key(left,right), "-" for no child.
template <typename Node>
std::string Shape(const Node* n) {
  // Only keys and child places go into the text, so equal texts mean equal trees; stored heights
  // and parent links need TreeFault. It works on map nodes and RefTree nodes alike because both
  // offer sortKey().
  if (!n) return "-";
  if (!n->left && !n->right) return std::to_string(n->sortKey());
  return std::to_string(n->sortKey()) + "(" + Shape(n->left) + "," + Shape(n->right) + ")";
}

// Checks links, stored heights and AVL balance; returns the subtree height.
template <typename Node>
int CheckNode(const Node* n, const Node* parent, std::string& fault) {
  if (!n) return 0;
  if (n->parent != parent) fault += "bad parent at " + std::to_string(n->sortKey()) + "; ";
  // A stored height counts the links down the longest path on that side: 0 for no child, 1 for a
  // leaf child. Faults are collected rather than stopping the walk, so one failure message lists
  // them all.
  int lh = n->left ? 1 + CheckNode(n->left, n, fault) : 0;
  int rh = n->right ? 1 + CheckNode(n->right, n, fault) : 0;
  if (n->leftHeight != lh || n->rightHeight != rh)
    fault += "stale heights at " + std::to_string(n->sortKey()) + "; ";
  if (rh - lh > 1 || lh - rh > 1) fault += "unbalanced at " + std::to_string(n->sortKey()) + "; ";
  return lh > rh ? lh : rh;
}

template <typename Tree>
std::string TreeFault(const Tree& t) {
  std::string fault;
  // The cast gives the null parent a pointer type; a bare nullptr would make deduction of Node
  // fail.
  CheckNode(t.root, decltype(t.root)(nullptr), fault);
  return fault;
}

// The balancing steps exactly as first designed: every balance recomputes the
// heights of the whole tree. Slow, but the shapes it builds are the contract.
struct RefTree {
  struct Node {
    int key;
    Node *left = nullptr, *right = nullptr, *parent = nullptr;
    int leftHeight = 0, rightHeight = 0;
    int sortKey() const { return key; }
  };
  Node* root = nullptr;
  int count = 0;
  // Owns every node ever made. A removed node stays allocated until the tree is destroyed, so the
  // raw links need no deletes.
  std::vector<std::unique_ptr<Node>> pool;

  static int Calc(Node* n) {
    n->leftHeight = n->left ? 1 + Calc(n->left) : 0;
    n->rightHeight = n->right ? 1 + Calc(n->right) : 0;
    return std::max(n->leftHeight, n->rightHeight);
  }
  // Does nothing when there is no parent, so replacing the top node leaves root unchanged and the
  // caller must set it.
  static void Relink(Node* parent, Node* from, Node* to) {
    if (!parent) return;
    if (parent->left == from)
      parent->left = to;
    else if (parent->right == from)
      parent->right = to;
  }
  // Lifts the left child into x's place: 3(2(1,-),-) becomes 2(1,3). The child's right subtree
  // must move to x before that link is overwritten. Heights are left stale, and the caller must
  // store the returned node.
  static Node* RotR(Node* x) {
    Node* l = x->left;
    l->parent = x->parent;
    x->parent = l;
    x->left = l->right;
    if (x->left) x->left->parent = x;
    l->right = x;
    Relink(l->parent, x, l);
    return l;
  }
  static Node* RotL(Node* x) {
    Node* r = x->right;
    r->parent = x->parent;
    x->parent = r;
    x->right = r->left;
    if (x->right) x->right->parent = x;
    r->left = x;
    Relink(r->parent, x, r);
    return r;
  }
  // Returns the node that now stands in n's place, which may be a child or grandchild of n.
  // Heights are fresh only before a rotation, so a later Balance has to recompute them. Shape
  // never reads them, so stale ones at the end do no harm to the comparison.
  static Node* Balance(Node* n) {
    Node* top = n;
    while (top->parent) top = top->parent;
    Calc(top);
    int d = n->rightHeight - n->leftHeight;
    if (d == -2) {
      Node* l = n->left;
      // Equal heights arise after a removal: taking 5 out of 4(2(1,3),5) leaves 4 two deeper on
      // the left, and one right rotation gives 2(1,4(3,-)).
      if (l->leftHeight == l->rightHeight + 1 || l->leftHeight == l->rightHeight) return RotR(n);
      if (l->rightHeight == l->leftHeight + 1) {
        // The inner side is the deeper one, so the child is turned first: 3(1(-,2),-) becomes
        // 3(2(1,-),-) and then 2(1,3).
        n->left = RotL(l);
        return RotR(n);
      }
    } else if (d == 2) {
      Node* r = n->right;
      if (r->rightHeight == r->leftHeight + 1 || r->rightHeight == r->leftHeight) return RotL(n);
      if (r->leftHeight == r->rightHeight + 1) {
        n->right = RotR(r);
        return RotL(n);
      }
    }
    return n;
  }
  Node* Make(int key, Node* parent) {
    pool.push_back(std::make_unique<Node>());
    pool.back()->key = key;
    pool.back()->parent = parent;
    return pool.back().get();
  }
  // Balances on the way back up, so each ancestor of the new node is handled from the bottom. An
  // equal key matches neither branch and adds nothing.
  Node* Insert(Node* n, int key) {
    if (key < n->key) {
      n->left = n->left ? Insert(n->left, key) : Make(key, n);
    } else if (key > n->key) {
      n->right = n->right ? Insert(n->right, key) : Make(key, n);
    }
    return Balance(n);
  }
  Node* Find(int key) {
    Node* n = root;
    while (n && n->key != key) n = key < n->key ? n->left : n->right;
    return n;
  }
  void insert(int key) {
    if (!root) {
      root = Make(key, nullptr);
      count = 1;
      return;
    }
    // Must be asked before inserting, because Insert does not tell whether the key was new.
    if (!Find(key)) ++count;
    root = Insert(root, key);
  }
  void remove(int key) {
    Node* n = Find(key);
    if (!n) return;
    --count;
    Node* s = nullptr;
    if (n->left) {
      s = n->left;
      while (s->right) s = s->right;
    } else if (n->right) {
      s = n->right;
      while (s->left) s = s->left;
    }
    Node* start;
    if (s) {
      Node* sp = s->parent;
      Node* sc = s->left ? s->left : s->right;
      if (sc) sc->parent = sp;
      // When s is a direct child of n, this changes n's own link. Without it, copying n's children
      // into s below would make s its own child.
      Relink(sp, s, sc);
      // Rebalancing starts at the lowest node whose height may have changed. If s hung directly
      // under n that is s itself, since its old parent is leaving the tree.
      start = sp == n ? s : sp;
      s->parent = n->parent;
      Relink(n->parent, n, s);
      s->left = n->left;
      s->right = n->right;
      if (s->left) s->left->parent = s;
      if (s->right) s->right->parent = s;
    } else {
      Relink(n->parent, n, static_cast<Node*>(nullptr));
      start = n->parent;
    }
    // Each pass sets root to the subtree top just balanced, so the last pass, at the real top,
    // leaves the right value.
    for (Node* node = start; node; node = node->parent) {
      node = Balance(node);
      root = node;
    }
    // Removing the last node gives a null start, so the loop never runs and root would still point
    // at the removed node.
    if (count == 0) root = nullptr;
  }
};

TEST(NUtilMap, AscendingKeysBuildAPerfectTree) {
  IntMap m;
  for (int k = 1; k <= 7; ++k) m.insert(k * 10, k);
  // The numbers are keys, not the values 10 to 70. Rotations at 3, 5, 6 and 7 lead to this tree.
  EXPECT_EQ(Shape(m.root), "4(2(1,3),6(5,7))");
  EXPECT_EQ(m.count, 7);
  EXPECT_EQ(TreeFault(m), "");
}

TEST(NUtilMap, RotationShapes) {
  struct Case {
    std::vector<int> keys;
    const char* shape;
  };
  // In the six-key row, adding 1 makes 5 two deeper on the left. The right rotation lifts 3 and
  // hands its right child 4 over to 5.
  const Case kCases[] = {
      {{3, 2, 1}, "2(1,3)"},  // single right rotation
      {{1, 2, 3}, "2(1,3)"},  // single left rotation
      {{3, 1, 2}, "2(1,3)"},  // left-right
      {{1, 3, 2}, "2(1,3)"},  // right-left
      {{5, 3, 8, 2, 4, 1}, "3(2(1,-),5(4,8))"},
      {{7, 6, 5, 4, 3, 2, 1}, "4(2(1,3),6(5,7))"},
  };
  for (const auto& c : kCases) {
    IntMap m;
    for (int k : c.keys) m.insert(0, k);
    EXPECT_EQ(Shape(m.root), c.shape);
    EXPECT_EQ(TreeFault(m), "");
  }
}

TEST(NUtilMap, InsertOverwritesAnExistingKey) {
  IntMap m;
  m.insert(1, 5);
  m.insert(2, 6);
  m.insert(3, 5);
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m[5], 3);
  EXPECT_EQ(m[6], 2);
}

// A value that counts how often it is copied.
struct Counted {
  static inline int copies = 0;
  int value = 0;
  Counted() = default;
  // Declaring the copy operations suppresses the implicit moves, so a moved value would be counted
  // as well.
  Counted(const Counted& other) : value(other.value) { ++copies; }
  Counted& operator=(const Counted& other) {
    value = other.value;
    ++copies;
    return *this;
  }
};

TEST(NUtilMap, IndexingAMissingKeyBuildsItsValueInPlace) {
  // Large values (a world's rooms) are neither built twice nor copied.
  const std::vector<int> kKeys = {5, 3, 8, 2, 4, 1, 7, 6, 9};
  NUtilMap<Counted, int> m;
  Counted::copies = 0;
  // These keys cause rotations, so the zero count also shows that balancing relinks nodes instead
  // of copying their values.
  for (int k : kKeys) m[k].value = k * 10;
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_EQ(m.count, int32_t(kKeys.size()));
  EXPECT_EQ(TreeFault(m), "");
  for (int k : kKeys) {
    ASSERT_NE(m(k), nullptr);
    EXPECT_EQ(m(k)->value, k * 10);
  }
  // An existing key answers its value; nothing is added.
  m[4].value = 1;
  EXPECT_EQ(m.count, int32_t(kKeys.size()));
  EXPECT_EQ(m(4)->value, 1);
}

TEST(NUtilMap, ConstLookupOfMissingKeyInsertsNothing) {
  IntMap m;
  m.insert(7, 1);
  const IntMap& cm = m;
  EXPECT_EQ(cm[2], 0);
  EXPECT_EQ(m.count, 1);
  // A missing key answers with one shared dummy object; comparing addresses tells it from a stored
  // 0.
  EXPECT_EQ(&cm[2], &IntMap::DummyConst());
  EXPECT_EQ(m(2), nullptr);
  EXPECT_FALSE(m.exists(2));
  EXPECT_EQ(m[2], 0);  // the non-const form inserts
  EXPECT_EQ(m.count, 2);
  EXPECT_TRUE(m.exists(2));
  ASSERT_NE(m(1), nullptr);
  *m(1) = 9;
  EXPECT_EQ(cm[1], 9);
}

TEST(NUtilMap, RemovingTheRootOfThreePutsTheLeftChildThere) {
  IntMap m;
  for (int k : {2, 1, 3}) m.insert(k * 100, k);
  m.remove(2);
  // The left child takes the root's place even though the right child would balance equally well.
  EXPECT_EQ(Shape(m.root), "1(-,3)");
  EXPECT_EQ(m.root->parent, nullptr);
  EXPECT_EQ(m[3], 300);
  EXPECT_EQ(TreeFault(m), "");
}

TEST(NUtilMap, RemoveEdgeCases) {
  IntMap m;
  m.remove(1);  // empty map
  EXPECT_EQ(m.root, nullptr);
  m.insert(1, 1);
  m.remove(2);  // missing key
  EXPECT_EQ(m.count, 1);
  m.remove(1);
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.root, nullptr);
  // A drained map must accept keys again, which a leftover root pointer would upset.
  m.insert(4, 4);
  EXPECT_EQ(Shape(m.root), "4");
}

TEST(NUtilMap, SwapNodeIsNeighbourInKeyOrder) {
  IntMap m;
  for (int k : {4, 2, 6, 1, 3, 7}) m.insert(0, k);
  ASSERT_EQ(Shape(m.root), "4(2(1,3),6(-,7))");
  EXPECT_EQ(m.findSwapNode(m.find(4))->key, 3);  // rightmost of the left subtree
  EXPECT_EQ(m.findSwapNode(m.find(6))->key, 7);  // no left child: leftmost of the right
  EXPECT_EQ(m.findSwapNode(m.find(1)), nullptr);
}

TEST(NUtilMap, IteratorWalksInKeyOrder) {
  IntMap empty;
  NUtilMapIter<int, int> none(empty);
  none.next();
  EXPECT_FALSE(none.valid());
  // On an empty map next() stays before the first node, while running off the end of a filled map
  // stops at the other marker. Both count as not valid.
  EXPECT_EQ(none.current, NUtilTree::BeforeFirst<IntNode>());
  EXPECT_TRUE(empty.begin() == empty.end());

  IntMap m;
  for (int k : {50, 10, 40, 20, 30}) m.insert(k + 1, k);
  std::vector<int> keys;
  // The iterator starts before the first node, so next() comes first in the condition and there is
  // no increment clause.
  for (NUtilMapIter<int, int> it(m); it.next(), it.valid();) {
    EXPECT_EQ(it.getValue(), it.getKey() + 1);
    keys.push_back(it.getKey());
  }
  EXPECT_EQ(keys, (std::vector<int>{10, 20, 30, 40, 50}));
  NUtilMapIter<int, int> end(m);
  end.current = m.find(50);
  end.next();
  EXPECT_EQ(end.current, NUtilTree::AfterLast<IntNode>());
  end.next();  // stays at the marker
  EXPECT_EQ(end.current, NUtilTree::AfterLast<IntNode>());
}

TEST(NUtilMap, HashedStringKeysWalkInIdOrder) {
  NUtilMap<int, NHashedString> m;
  const char* kNames[] = {"map_zebra", "map_apple", "map_mango", "map_kiwi", "map_fig"};
  for (const char* n : kNames) m.insert(1, NHashedString(n));
  std::vector<int32_t> ids;
  for (const auto& node : m) ids.push_back(node.key.id);
  ASSERT_EQ(ids.size(), 5u);
  // The order is that of the ids, not of the names; strict comparison also rules out repeats.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]);
}

TEST(NUtilMap, PointerKeysOrderByAddress) {
  int cells[4];
  NUtilMap<int, int*> m;
  // Only the addresses of the cells are used, never their contents. Array elements have rising
  // addresses, so the walk gives 0 to 3.
  for (int i : {2, 0, 3, 1}) m.insert(i, &cells[i]);
  std::vector<int> values;
  for (const auto& node : m) values.push_back(node.value);
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3}));
}

TEST(NUtilMap, CopyAndAssign) {
  IntMap a, b;
  for (int k : {1, 2, 3}) a.insert(k * 10, k);
  for (int k : {3, 4}) b.insert(k * 100, k);
  // Merges instead of replacing: key 3 changes from 300 to 30 and key 4 stays. The assignment
  // further down does drop key 4.
  b.CopyDataFrom(a);
  EXPECT_EQ(b.count, 4);
  EXPECT_EQ(b[3], 30);
  EXPECT_EQ(b[4], 400);
  IntMap c(a);
  c.insert(99, 1);
  EXPECT_EQ(a[1], 10);
  b = a;
  EXPECT_EQ(b.count, 3);
  EXPECT_FALSE(b.exists(4));
  // Clearing the target before copying would empty the map here.
  b = b;
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(TreeFault(b), "");
  IntMap moved(std::move(c));
  EXPECT_EQ(moved[1], 99);
  EXPECT_EQ(c.count, 0);
}

TEST(NUtilMap, RandomInsertsAndRemovalsMatchReferences) {
  const uint32_t kSeed = 20261212;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 rng(kSeed);
  IntMap m;
  RefTree ref;
  std::map<int, int> expected;
  for (int step = 0; step < 3000; ++step) {
    int key = int(rng() % 400);
    // Three steps in five insert, so the map settles near 240 of the 400 keys, and repeated
    // inserts and removals of missing keys both occur often.
    if (rng() % 5 < 3) {
      int value = int(rng() % 1000);
      m.insert(value, key);
      ref.insert(key);
      expected[key] = value;
    } else {
      m.remove(key);
      ref.remove(key);
      expected.erase(key);
    }
    ASSERT_EQ(m.count, int(expected.size())) << "step " << step;
    ASSERT_EQ(Shape(m.root), Shape(ref.root)) << "step " << step;
    ASSERT_EQ(TreeFault(m), "") << "step " << step;
    // Only this walk compares the stored values and the iteration order, so it also runs on the
    // last step.
    if (step % 100 == 0 || step == 2999) {
      std::vector<std::pair<int, int>> walked;
      for (const auto& node : m) walked.emplace_back(node.key, node.value);
      std::vector<std::pair<int, int>> want(expected.begin(), expected.end());
      ASSERT_EQ(walked, want) << "step " << step;
    }
  }
  // Drain it.
  for (int k = 0; k < 400; ++k) {
    m.remove(k);
    ref.remove(k);
    ASSERT_EQ(Shape(m.root), Shape(ref.root));
  }
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.root, nullptr);
}

TEST(NUtilMap, RecomputedHeightsAgreeWithStoredOnes) {
  IntMap m;
  // 101 is prime, so the 100 keys are distinct and arrive in scattered order.
  for (int k = 0; k < 100; ++k) m.insert(k, (k * 37) % 101);
  IntNode* root = m.root;
  int32_t stored = std::max(root->leftHeight, root->rightHeight);
  EXPECT_EQ(root->HACK_calcheights(), stored);
  EXPECT_LE(stored, 9);  // an AVL tree of 100 keys is at most 1.44 log2(102) high
  EXPECT_EQ(TreeFault(m), "");
}

}  // namespace
