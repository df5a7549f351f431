/*
 * Keeps one process-wide count and rate in atomics and has NTimer read them through two plain
 * functions. The constructor fills both before SetClock installs the functions, and the destructor
 * passes null pointers before it lets another instance in.
 */
#include "tests/support/FakeClock.h"

#include "engine/core/NTimer.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace trov_test {
namespace {
std::atomic<uint64_t> sNow{0};
std::atomic<uint64_t> sFrequency{1};
std::atomic<bool> sInstalled{false};

uint64_t Counter() { return sNow.load(); }
uint64_t Frequency() { return sFrequency.load(); }
}  // namespace

FakeClock::FakeClock(uint64_t countsPerSecond, uint64_t startCount) {
  if (sInstalled.exchange(true)) {
    std::abort();  // two fake clocks would fight over one counter
  }
  sFrequency.store(countsPerSecond);
  sNow.store(startCount);
  NTimer::SetClock(&Counter, &Frequency);
}

FakeClock::~FakeClock() {
  NTimer::SetClock(nullptr, nullptr);
  sInstalled.store(false);
}

void FakeClock::advanceCounts(uint64_t counts) { sNow.fetch_add(counts); }

void FakeClock::advanceSeconds(double seconds) {
  // At 1000000 counts per second, 0.25 seconds adds 250000.
  advanceCounts(static_cast<uint64_t>(std::llround(seconds * static_cast<double>(sFrequency.load()))));
}

uint64_t FakeClock::now() const { return sNow.load(); }

}  // namespace trov_test
