#pragma once
// Replaces the counter behind every NTimer (gTimer included) for the life of
// the object, so timer behaviour is tested without waiting. One at a time.

#include <cstdint>

namespace trov_test {

class FakeClock {
 public:
  explicit FakeClock(uint64_t countsPerSecond = 1000000, uint64_t startCount = 1000);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void advanceCounts(uint64_t counts);
  // Rounded to the nearest count.
  void advanceSeconds(double seconds);
  uint64_t now() const;
};

}  // namespace trov_test
