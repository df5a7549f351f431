/*
 * Each replaced form of operator new bumps two counters and takes its memory from malloc or
 * aligned_alloc, so every form of operator delete can pass its block to free, whichever form made
 * it. One counter is shared by all threads, the other belongs to the calling thread. Frees are not
 * counted, so the totals do not drop when memory is released.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gAllocations{0};
// Trivial, so reading it never allocates.
thread_local std::size_t tThreadAllocations = 0;

void Count() {
  // Relaxed order is enough: the count must lose no increment, but it orders no other memory.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tThreadAllocations;
}

void* Allocate(std::size_t size) {
  Count();
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count();
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds up to a multiple of the alignment for aligned_alloc: size 20 at 16 gives 35 / 16 * 16 =
  // 32. Size 0 stays 0 and becomes one whole alignment unit below.
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
  throw std::bad_alloc();
}
}  // namespace

std::size_t trov_test::AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
std::size_t trov_test::ThreadAllocationCount() { return tThreadAllocations; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Failure comes back as null instead of an exception, but the attempt is counted all the same.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
