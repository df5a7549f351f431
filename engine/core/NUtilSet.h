/*
 * Keeps unique elements sorted in a height-balanced binary tree whose nodes belong to the set. An
 * insert descends recursively and rebalances on its way back, a removal unlinks one node and
 * rebalances upward from there, and iteration follows child and parent links from the smallest
 * element. Lookup and iteration both compare elements, so an element's order must not change while
 * it is stored.
 */
#pragma once
// Ordered set as an AVL tree; the same balancing as NUtilMap without values.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "engine/core/NUtilTree.h"

template <typename T>
class NUtilSetNode {
 public:
  NUtilSetNode() : element() {}
  NUtilSetNode(const T& e, NUtilSetNode* p) : element(e), parent(p) {}
  // Deleting a node frees its whole subtree, so a node must be unlinked before it is deleted
  // alone.
  ~NUtilSetNode() {
    delete left;
    delete right;
  }
  NUtilSetNode(const NUtilSetNode&) = delete;
  NUtilSetNode& operator=(const NUtilSetNode&) = delete;

  const T& sortKey() const { return element; }

  // Present elements only rebalance on the way back up.
  NUtilSetNode* insert(const T& e) {
    if (NUtilTree::Less(e, element)) {
      if (left)
        left = left->insert(e);
      else
        left = new NUtilSetNode(e, this);
    } else if (NUtilTree::Less(element, e)) {
      if (right)
        right = right->insert(e);
      else
        right = new NUtilSetNode(e, this);
    }
    // The caller must store the returned node, since a rotation can change the head of this
    // subtree. Inserting 1, 2, 3 leaves node 1 with heights 0 and 2, so it rotates left and node 2
    // is returned.
    return balance();
  }
  NUtilSetNode* find(const T& e) { return NUtilTree::Find(this, e); }
  const NUtilSetNode* find(const T& e) const { return NUtilTree::Find(this, e); }
  NUtilSetNode* next() { return NUtilTree::Next(this); }
  NUtilSetNode* balance() { return NUtilTree::Balance(this); }
  int32_t HACK_calcheights() { return NUtilTree::CalcHeights(this); }
  NUtilSetNode* rotateleft() { return NUtilTree::RotateLeft(this); }
  NUtilSetNode* rotateright() { return NUtilTree::RotateRight(this); }

  T element;
  NUtilSetNode* left = nullptr;
  NUtilSetNode* right = nullptr;
  NUtilSetNode* parent = nullptr;
  int32_t leftHeight = 0;
  int32_t rightHeight = 0;
};

template <typename T>
class NUtilSet {
 public:
  using Node = NUtilSetNode<T>;

  NUtilSet() = default;
  NUtilSet(const NUtilSet& other) { CopyDataFrom(other); }
  // Takes over the tree; emptying the source keeps its destructor from freeing the same nodes.
  NUtilSet(NUtilSet&& other) noexcept : count(other.count), root(other.root) {
    other.count = 0;
    other.root = nullptr;
  }
  NUtilSet& operator=(const NUtilSet& other) {
    if (this != &other) {
      clear();
      CopyDataFrom(other);
    }
    return *this;
  }
  NUtilSet& operator=(NUtilSet&& other) noexcept {
    if (this != &other) {
      clear();
      std::swap(count, other.count);
      std::swap(root, other.root);
    }
    return *this;
  }
  ~NUtilSet() { clear(); }

  void insert(const T& e) {
    if (!root) {
      root = new Node(e, nullptr);
      count = 1;
      return;
    }
    // The node's insert does not report whether it added anything, so presence is checked first to
    // keep duplicates out of the count.
    if (!exists(e)) ++count;
    root = root->insert(e);
  }

  // Returns the count after the removal.
  int32_t remove(const T& e) {
    Node* n = root ? root->find(e) : nullptr;
    if (!n) return count;
    --count;
    Node* start = NUtilTree::Unlink(n, root);
    // Unlink has cleared n's child links, so this frees n alone.
    delete n;
    root = NUtilTree::RebalanceUp(start, root);
    if (count == 0) root = nullptr;
    return count;
  }

  bool exists(const T& e) const { return root && root->find(e) != nullptr; }

  void clear() {
    delete root;
    root = nullptr;
    count = 0;
  }

  void CopyDataFrom(const NUtilSet& other) {
    if (this == &other) return;
    // Adds to whatever is already here, giving a union; copy assignment clears first for that
    // reason.
    for (const T& e : other) insert(e);
  }

  Node* first() { return NUtilTree::Leftmost(root); }
  const Node* first() const { return NUtilTree::Leftmost(root); }
  unsigned size() const { return count; }
  bool empty() const { return count == 0; }

  // Range-for over the elements in order.
  class ConstIter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    ConstIter() : node(nullptr) {}
    // Null and the marker pointers all become null, so begin() of an empty set equals end().
    explicit ConstIter(const Node* n) : node(NUtilTree::IsNode(n) ? n : nullptr) {}
    const T& operator*() const { return node->element; }
    ConstIter& operator++() {
      // Must not run on end(): Next reads through the node, which is null there.
      const Node* n = NUtilTree::Next(const_cast<Node*>(node));
      node = NUtilTree::IsNode(n) ? n : nullptr;
      return *this;
    }
    ConstIter operator++(int) {
      ConstIter old = *this;
      ++*this;
      return old;
    }
    bool operator!=(const ConstIter& o) const { return node != o.node; }
    bool operator==(const ConstIter& o) const { return node == o.node; }

   private:
    const Node* node;
  };
  ConstIter begin() const { return ConstIter(first()); }
  ConstIter end() const { return ConstIter(nullptr); }

  int32_t count = 0;
  Node* root = nullptr;
};
