#pragma once
// Counts the heap allocations of the whole test program. Linking this in
// replaces the global operator new and delete, so only a test executable of
// its own should link it.

#include <cstddef>

namespace trov_test {

// Allocations made through operator new since the program started.
std::size_t AllocationCount();
// Those of them made by the calling thread.
std::size_t ThreadAllocationCount();

// The allocations made while it lives.
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  std::size_t Count() const { return AllocationCount() - start_; }

 private:
  std::size_t start_;
};

// The allocations the calling thread makes while it lives; other threads'
// work (an audio callback, a driver's workers) is not counted.
class ThreadAllocationScope {
 public:
  ThreadAllocationScope() : start_(ThreadAllocationCount()) {}
  std::size_t Count() const { return ThreadAllocationCount() - start_; }

 private:
  std::size_t start_;
};

}  // namespace trov_test
