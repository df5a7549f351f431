#pragma once
// Working lists for queries that callbacks may start again while an outer
// query still walks its own list. Each nesting level keeps a list of its own
// for the whole run; lists only grow, so once the deepest level has been
// reached with the largest count nothing allocates. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/NUtilVector.h"

template <typename T>
class NNestedScratch {
 public:
  // Holds the list of one nesting level, emptied, for as long as it lives.
  class Lease {
   public:
    explicit Lease(NNestedScratch& owner) : owner_(owner), list_(owner.Enter()) {}
    ~Lease() { owner_.Leave(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    NUtilVector<T>& operator*() const { return list_; }
    NUtilVector<T>* operator->() const { return &list_; }

   private:
    NNestedScratch& owner_;
    NUtilVector<T>& list_;
  };

 private:
  NUtilVector<T>& Enter() {
    if (depth_ == levels_.size()) levels_.push_back(std::make_unique<NUtilVector<T>>());
    NUtilVector<T>& list = *levels_[depth_++];
    list.noShrink = true;
    list.clear();
    return list;
  }
  void Leave() { --depth_; }

  // Owned lists by depth; a list's address never changes.
  std::vector<std::unique_ptr<NUtilVector<T>>> levels_;
  size_t depth_ = 0;
};
