#pragma once
// The engine's growable array. Capacity doubles from 1 when a push needs room
// and halves (one step at a time) when the count falls to a quarter of it,
// never below minCapacity and never while noShrink is set. Every slot of the
// storage holds a constructed element; live ones are 0 .. count-1.

#include <cstdint>
#include <new>
#include <utility>

template <typename T>
class NUtilVector {
 public:
  NUtilVector() = default;
  NUtilVector(const NUtilVector& other) { copyFrom(other); }
  NUtilVector& operator=(const NUtilVector& other) {
    if (this != &other) copyFrom(other);
    return *this;
  }
  ~NUtilVector() {
    delete[] data;
    data = nullptr;
    count = capacity = minCapacity = 0;
    noShrink = false;
  }

  T& operator[](unsigned index) { return data[index]; }
  const T& operator[](unsigned index) const { return data[index]; }
  unsigned size() const { return count; }
  bool empty() const { return count == 0; }
  T* begin() { return data; }
  T* end() { return data + count; }
  const T* begin() const { return data; }
  const T* end() const { return data + count; }

  void push(const T& value) {
    if (count + 1 > capacity) {
      // value may live in the storage about to be reallocated.
      T keep(value);
      grow();
      data[count] = std::move(keep);
    } else {
      data[count] = value;
    }
    ++count;
  }

  // index is clamped to the count, so a far index appends.
  void insert(const T& value, unsigned index) {
    // value may live in this vector: take it before anything moves.
    T keep(value);
    if (count + 1 > capacity) grow();
    if (index > count) index = count;
    for (unsigned i = count; i > index; --i) data[i] = std::move(data[i - 1]);
    data[index] = std::move(keep);
    ++count;
  }

  void erase(unsigned index, unsigned n = 1) {
    if (n == 0 || index >= count || n > count || index + n > count) return;
    for (unsigned i = index; i + n < count; ++i) data[i] = std::move(data[i + n]);
    // Vacated slots are released now, not when they are next assigned.
    for (unsigned i = count - n; i < count; ++i) resetSlot(i);
    count -= n;
    checkDeallocate();
  }

  // Index of the first element equal to value, or -1.
  int find(const T& value) const {
    for (unsigned i = 0; i < count; ++i)
      if (data[i] == value) return int(i);
    return -1;
  }

  void eraseElement(const T& value) {
    int i = find(value);
    if (i >= 0) erase(unsigned(i), 1);
  }

  void pushUniqueElement(const T& value) {
    if (find(value) < 0) push(value);
  }

  // New slots are not assigned; callers fill them.
  void setSize(unsigned n) {
    while (count < n) {
      if (count + 1 > capacity) grow();
      ++count;
    }
    while (count > n) {
      checkDeallocate();
      --count;
    }
  }

  void clear() {
    count = 0;
    checkDeallocate();
  }

  // The shrink rule, applied once.
  void checkDeallocate() {
    if (!noShrink && capacity / 4 >= count && minCapacity < capacity) copy(capacity / 2, true);
  }

  void append(const NUtilVector& other) {
    // Read the other's count first: appending a vector to itself doubles it once.
    unsigned n = other.count;
    for (unsigned i = 0; i < n; ++i) push(other.data[i]);
  }

  void copyFrom(const NUtilVector& other) {
    if (this == &other) return;
    setSize(other.count);
    for (unsigned i = 0; i < count; ++i) data[i] = other.data[i];
    minCapacity = other.minCapacity;
    reserveMinimum();
    checkDeallocate();
    noShrink = other.noShrink;
    checkDeallocate();
  }

  // Raises (or lowers) the floor the capacity never shrinks below.
  void setMinCapacity(unsigned n) {
    minCapacity = n;
    reserveMinimum();
    checkDeallocate();
  }

  void free() {
    delete[] data;
    data = nullptr;
    count = capacity = 0;
  }

  // Cocktail sort over neighbours; compare > 0 means the pair is out of order.
  // The flag is accepted for callers of the older form and has no effect.
  void sort(int (*compare)(const T*, const T*, void*), void* userData, bool /*unused*/ = false) {
    if (count < 2) return;
    unsigned lo = 0, hi = count - 1;
    bool swapped = true;
    while (swapped && lo < hi) {
      swapped = false;
      for (unsigned i = lo; i < hi; ++i) {
        if (compare(&data[i], &data[i + 1], userData) > 0) {
          std::swap(data[i], data[i + 1]);
          swapped = true;
        }
      }
      --hi;
      if (!swapped) break;
      swapped = false;
      for (unsigned i = hi; i > lo; --i) {
        if (compare(&data[i - 1], &data[i], userData) > 0) {
          std::swap(data[i - 1], data[i]);
          swapped = true;
        }
      }
      ++lo;
    }
  }

  uint32_t count = 0;
  uint32_t capacity = 0;
  uint32_t minCapacity = 0;
  bool noShrink = false;
  T* data = nullptr;

 private:
  void grow() { copy(capacity == 0 ? 1 : capacity * 2, false); }

  void reserveMinimum() {
    if (capacity >= minCapacity) return;
    unsigned c = capacity;
    while (c < minCapacity) c = c == 0 ? 1 : c * 2;
    copy(c, false);
  }

  void resetSlot(unsigned i) {
    data[i].~T();
    ::new (static_cast<void*>(&data[i])) T();
  }

  // Reallocates to newCapacity, moving the live elements over.
  void copy(unsigned newCapacity, bool /*shrinking*/) {
    if (newCapacity == 0) {
      delete[] data;
      data = nullptr;
      capacity = 0;
      return;
    }
    T* fresh = new T[newCapacity]();
    unsigned keep = count < newCapacity ? count : newCapacity;
    for (unsigned i = 0; i < keep; ++i) fresh[i] = std::move(data[i]);
    delete[] data;
    data = fresh;
    capacity = newCapacity;
  }
};
