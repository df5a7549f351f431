#pragma once
// Ordered map as an AVL tree; the value type comes first. Keys order by their
// '<' (hashed strings by id, pointers by address), so a walk is in key order.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "engine/core/NUtilTree.h"

template <typename V, typename K>
class NUtilMapNode {
 public:
  NUtilMapNode() : value(), key() {}
  NUtilMapNode(const K& k, NUtilMapNode* p) : value(), key(k), parent(p) {}
  ~NUtilMapNode() {
    delete left;
    delete right;
  }
  NUtilMapNode(const NUtilMapNode&) = delete;
  NUtilMapNode& operator=(const NUtilMapNode&) = delete;

  const K& sortKey() const { return key; }

  // Finds the node of a key below this one, or adds it with a default value
  // built in place (a large value is not made and then copied); at is that
  // node and added says whether it is new. Returns the node now heading this
  // subtree.
  NUtilMapNode* place(const K& k, NUtilMapNode*& at, bool& added) {
    if (NUtilTree::Less(k, key)) {
      if (left)
        left = left->place(k, at, added);
      else {
        left = at = new NUtilMapNode(k, this);
        added = true;
      }
    } else if (NUtilTree::Less(key, k)) {
      if (right)
        right = right->place(k, at, added);
      else {
        right = at = new NUtilMapNode(k, this);
        added = true;
      }
    } else {
      at = this;
    }
    return balance();
  }
  NUtilMapNode* find(const K& k) { return NUtilTree::Find(this, k); }
  const NUtilMapNode* find(const K& k) const { return NUtilTree::Find(this, k); }
  bool exists(const K& k) const { return find(k) != nullptr; }
  // In-order successor, or the after-last marker.
  NUtilMapNode* next() { return NUtilTree::Next(this); }
  NUtilMapNode* balance() { return NUtilTree::Balance(this); }
  int32_t HACK_calcheights() { return NUtilTree::CalcHeights(this); }
  NUtilMapNode* rotateleft() { return NUtilTree::RotateLeft(this); }
  NUtilMapNode* rotateright() { return NUtilTree::RotateRight(this); }

  V value;
  K key;
  NUtilMapNode* left = nullptr;
  NUtilMapNode* right = nullptr;
  NUtilMapNode* parent = nullptr;
  int32_t leftHeight = 0;
  int32_t rightHeight = 0;
};

template <typename V, typename K>
class NUtilMap {
 public:
  using Node = NUtilMapNode<V, K>;

  NUtilMap() = default;
  NUtilMap(const NUtilMap& other) { CopyDataFrom(other); }
  NUtilMap(NUtilMap&& other) noexcept : count(other.count), root(other.root) {
    other.count = 0;
    other.root = nullptr;
  }
  NUtilMap& operator=(const NUtilMap& other) {
    if (this != &other) {
      clear();
      CopyDataFrom(other);
    }
    return *this;
  }
  NUtilMap& operator=(NUtilMap&& other) noexcept {
    if (this != &other) {
      clear();
      std::swap(count, other.count);
      std::swap(root, other.root);
    }
    return *this;
  }
  ~NUtilMap() { clear(); }

  void insert(const V& value, const K& key) { slot(key) = value; }

  V& operator[](const K& key) {
    if (Node* n = find(key)) return n->value;
    return slot(key);
  }
  // A missing key answers the shared default value; nothing is inserted.
  const V& operator[](const K& key) const {
    if (const Node* n = find(key)) return n->value;
    return DummyConst();
  }
  V* operator()(const K& key) {
    Node* n = find(key);
    return n ? &n->value : nullptr;
  }
  const V* operator()(const K& key) const {
    const Node* n = find(key);
    return n ? &n->value : nullptr;
  }
  bool exists(const K& key) const { return find(key) != nullptr; }

  Node* find(const K& key) { return root ? root->find(key) : nullptr; }
  const Node* find(const K& key) const { return root ? root->find(key) : nullptr; }

  void remove(const K& key) {
    Node* n = find(key);
    if (!n) return;
    --count;
    Node* start = NUtilTree::Unlink(n, root);
    delete n;
    root = NUtilTree::RebalanceUp(start, root);
    if (count == 0) root = nullptr;
  }

  Node* findSwapNode(Node* node) { return NUtilTree::FindSwapNode(node); }

  void clear() {
    delete root;
    root = nullptr;
    count = 0;
  }

  // Inserts every pair of the other map; keys already here are overwritten.
  void CopyDataFrom(const NUtilMap& other) {
    if (this == &other) return;
    for (const Node* n = other.first(); NUtilTree::IsNode(n); n = NUtilTree::Next(const_cast<Node*>(n)))
      insert(n->value, n->key);
  }

  // The node with the smallest key, or null.
  Node* first() { return NUtilTree::Leftmost(root); }
  const Node* first() const { return NUtilTree::Leftmost(root); }
  unsigned size() const { return count; }
  bool empty() const { return count == 0; }

  static const V& DummyConst() {
    static const V dummy{};
    return dummy;
  }

  // Range-for over the nodes in key order: for (auto& n : map) n.key, n.value.
  template <typename N>
  class RangeIter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_const_t<N>;
    using difference_type = std::ptrdiff_t;
    using pointer = N*;
    using reference = N&;

    RangeIter() : node(nullptr) {}
    explicit RangeIter(N* n) : node(NUtilTree::IsNode(n) ? n : nullptr) {}
    N& operator*() const { return *node; }
    N* operator->() const { return node; }
    RangeIter& operator++() {
      N* n = NUtilTree::Next(const_cast<Node*>(node));
      node = NUtilTree::IsNode(n) ? n : nullptr;
      return *this;
    }
    RangeIter operator++(int) {
      RangeIter old = *this;
      ++*this;
      return old;
    }
    bool operator!=(const RangeIter& o) const { return node != o.node; }
    bool operator==(const RangeIter& o) const { return node == o.node; }

   private:
    N* node;
  };
  RangeIter<Node> begin() { return RangeIter<Node>(first()); }
  RangeIter<Node> end() { return RangeIter<Node>(nullptr); }
  RangeIter<const Node> begin() const { return RangeIter<const Node>(first()); }
  RangeIter<const Node> end() const { return RangeIter<const Node>(nullptr); }

  int32_t count = 0;
  Node* root = nullptr;

 private:
  // The value of a key, added with a default value when missing.
  V& slot(const K& key) {
    Node* at = nullptr;
    bool added = false;
    if (root) {
      root = root->place(key, at, added);
    } else {
      root = at = new Node(key, nullptr);
      added = true;
    }
    if (added) ++count;
    return at->value;
  }
};

// Walks a map in key order. Start at the before-first marker and call next()
// first, or set current to map.first(); the walk ends when valid() is false.
template <typename V, typename K>
class NUtilMapIter {
 public:
  using Node = NUtilMapNode<V, K>;

  explicit NUtilMapIter(const NUtilMap<V, K>& m)
      : current(NUtilTree::BeforeFirst<Node>()), map(const_cast<NUtilMap<V, K>*>(&m)) {}

  void next() {
    if (current == NUtilTree::BeforeFirst<Node>()) {
      if (map && map->root) current = map->first();
      return;
    }
    if (!NUtilTree::IsNode(current)) return;
    current = NUtilTree::Next(current);
  }
  // True while current names a node.
  bool valid() const { return NUtilTree::IsNode(current); }
  const K& getKey() const { return current->key; }
  V& getValue() const { return current->value; }

  Node* current;
  NUtilMap<V, K>* map;
};
