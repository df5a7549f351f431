#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Kept in a file of its own: code that sees this body next to the library's
// operator delete takes the pair for a mismatch.
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

long AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

// The library's own operator delete frees with free().
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
