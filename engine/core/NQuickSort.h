#pragma once
// The engine's one sort: in place, not stable, middle element as pivot.
// Elements are exchanged as raw bytes so that sorting strings or records never
// copies what they own; element types must not point into themselves.

#include <cstring>

namespace NQuickSortDetail {
template <typename T>
inline void SwapBytes(T* a, T* b) {
  unsigned char tmp[sizeof(T)];
  unsigned char* pa = reinterpret_cast<unsigned char*>(a);
  unsigned char* pb = reinterpret_cast<unsigned char*>(b);
  std::memcpy(tmp, pa, sizeof(T));
  std::memcpy(pa, pb, sizeof(T));
  std::memcpy(pb, tmp, sizeof(T));
}
}  // namespace NQuickSortDetail

// compare < 0 puts its first argument before its second.
template <typename T>
void QuickSort(T* items, unsigned count, int (*compare)(const T*, const T*, void*), void* userData) {
  while (count > 1) {
    unsigned last = count - 1;
    unsigned middle = count / 2;
    if (middle != last) NQuickSortDetail::SwapBytes(&items[middle], &items[last]);
    T* pivot = &items[last];
    unsigned i = 0;
    for (unsigned j = 0; j < last; ++j) {
      if (compare(&items[j], pivot, userData) < 0) {
        if (i != j) NQuickSortDetail::SwapBytes(&items[i], &items[j]);
        ++i;
      }
    }
    if (i == last) {
      // Everything fell below the pivot: it already sits at the end.
      count = last;
      continue;
    }
    NQuickSortDetail::SwapBytes(&items[i], &items[last]);
    QuickSort(items, i, compare, userData);
    items += i + 1;
    count -= i + 1;
  }
}
