#pragma once
// The AVL steps shared by NUtilMap and NUtilSet. A node type provides left,
// right, parent, leftHeight, rightHeight and sortKey(). Heights are stored and
// kept up to date locally, so each insert or remove costs O(log n).

#include <cstdint>
#include <type_traits>

namespace NUtilTree {

// Pointers order as unsigned addresses, everything else by its own '<'.
template <typename K>
inline bool Less(const K& a, const K& b) {
  if constexpr (std::is_pointer_v<K>)
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  else
    return a < b;
}

template <typename K>
inline bool Equal(const K& a, const K& b) {
  return !Less(a, b) && !Less(b, a);
}

// Iterator markers: before the first element and after the last.
template <typename Node>
inline Node* BeforeFirst() {
  return reinterpret_cast<Node*>(~uintptr_t(0));
}
template <typename Node>
inline Node* AfterLast() {
  return reinterpret_cast<Node*>(~uintptr_t(1));
}
template <typename Node>
inline bool IsNode(const Node* n) {
  return n && n != BeforeFirst<Node>() && n != AfterLast<Node>();
}

template <typename Node>
inline int32_t HeightBelow(const Node* child) {
  if (!child) return 0;
  return 1 + (child->leftHeight > child->rightHeight ? child->leftHeight : child->rightHeight);
}

template <typename Node>
inline void UpdateHeights(Node* n) {
  n->leftHeight = HeightBelow(n->left);
  n->rightHeight = HeightBelow(n->right);
}

// Recomputes every height of a subtree from scratch; returns its larger height.
template <typename Node>
int32_t CalcHeights(Node* n) {
  n->leftHeight = n->left ? 1 + CalcHeights(n->left) : 0;
  n->rightHeight = n->right ? 1 + CalcHeights(n->right) : 0;
  return n->leftHeight > n->rightHeight ? n->leftHeight : n->rightHeight;
}

template <typename Node>
void ReplaceChildLink(Node* parent, Node* from, Node* to) {
  if (!parent) return;
  if (parent->left == from)
    parent->left = to;
  else if (parent->right == from)
    parent->right = to;
}

template <typename Node>
Node* RotateRight(Node* x) {
  Node* l = x->left;
  l->parent = x->parent;
  x->parent = l;
  x->left = l->right;
  if (x->left) x->left->parent = x;
  l->right = x;
  ReplaceChildLink(l->parent, x, l);
  UpdateHeights(x);
  UpdateHeights(l);
  return l;
}

template <typename Node>
Node* RotateLeft(Node* x) {
  Node* r = x->right;
  r->parent = x->parent;
  x->parent = r;
  x->right = r->left;
  if (x->right) x->right->parent = x;
  r->left = x;
  ReplaceChildLink(r->parent, x, r);
  UpdateHeights(x);
  UpdateHeights(r);
  return r;
}

// Children's heights are current when this runs (the walk is bottom-up), so
// only this node's own heights need refreshing before the decision.
template <typename Node>
Node* Balance(Node* n) {
  UpdateHeights(n);
  int32_t d = n->rightHeight - n->leftHeight;
  if (d == -2) {
    Node* l = n->left;
    if (l->leftHeight == l->rightHeight + 1 || l->leftHeight == l->rightHeight) return RotateRight(n);
    if (l->rightHeight == l->leftHeight + 1) {
      n->left = RotateLeft(l);
      return RotateRight(n);
    }
  } else if (d == 2) {
    Node* r = n->right;
    if (r->rightHeight == r->leftHeight + 1 || r->rightHeight == r->leftHeight) return RotateLeft(n);
    if (r->leftHeight == r->rightHeight + 1) {
      n->right = RotateRight(r);
      return RotateLeft(n);
    }
  }
  return n;
}

template <typename Node, typename K>
Node* Find(Node* n, const K& key) {
  while (n) {
    if (Less(key, n->sortKey()))
      n = n->left;
    else if (Less(n->sortKey(), key))
      n = n->right;
    else
      return n;
  }
  return nullptr;
}

template <typename Node>
Node* Leftmost(Node* n) {
  if (!n) return nullptr;
  while (n->left) n = n->left;
  return n;
}

template <typename Node>
Node* Rightmost(Node* n) {
  if (!n) return nullptr;
  while (n->right) n = n->right;
  return n;
}

// In-order successor, or the after-last marker.
template <typename Node>
Node* Next(Node* n) {
  if (n->right) return Leftmost(n->right);
  for (Node* p = n->parent; p; p = p->parent)
    if (Less(n->sortKey(), p->sortKey())) return p;
  return AfterLast<Node>();
}

template <typename Node>
Node* FindSwapNode(Node* n) {
  if (n->left) return Rightmost(n->left);
  if (n->right) return Leftmost(n->right);
  return nullptr;
}

// Unlinks n from the tree and returns the node rebalancing starts from
// (null when n was the only node). n keeps no links afterwards.
template <typename Node>
Node* Unlink(Node* n, Node*& root) {
  Node* s = FindSwapNode(n);
  Node* start;
  if (s) {
    Node* sParent = s->parent;
    Node* sChild = s->left ? s->left : s->right;
    if (sChild) sChild->parent = sParent;
    ReplaceChildLink(sParent, s, sChild);
    start = sParent == n ? s : sParent;
    // s takes n's place.
    s->parent = n->parent;
    ReplaceChildLink(n->parent, n, s);
    s->left = n->left;
    s->right = n->right;
    if (s->left) s->left->parent = s;
    if (s->right) s->right->parent = s;
    if (root == n) root = s;
  } else {
    ReplaceChildLink(n->parent, n, static_cast<Node*>(nullptr));
    start = n->parent;
    if (root == n) root = nullptr;
  }
  n->left = n->right = n->parent = nullptr;
  return start;
}

// Balances from start up to the top and returns the new root.
template <typename Node>
Node* RebalanceUp(Node* start, Node* root) {
  for (Node* node = start; node; node = node->parent) {
    node = Balance(node);
    root = node;
  }
  return root;
}

}  // namespace NUtilTree
