/*
 * Measures time by reading a counter and scaling its counts to seconds. init has to run first, as
 * it sets the scale and the start; each update then moves LastCount, on which Delta and the
 * absolute time rest.
 */
#include "engine/core/NTimer.h"

#include <SDL2/SDL_timer.h>

#include <atomic>

NTimer gTimerObj;
NTimer* gTimer = &gTimerObj;

namespace {
// Read by every thread that logs; swapped only by tests on the main thread.
std::atomic<NTimer::CounterFunction> sCounter{nullptr};
std::atomic<NTimer::CounterFunction> sFrequency{nullptr};
}  // namespace

// Give both functions together. A running timer keeps its old scale until init is called again.
void NTimer::SetClock(CounterFunction counter, CounterFunction frequency) {
  sCounter.store(counter);
  sFrequency.store(frequency);
}

uint64_t NTimer::GetCounter() {
  CounterFunction f = sCounter.load();
  return f ? f() : SDL_GetPerformanceCounter();
}

uint64_t NTimer::GetFrequency() {
  CounterFunction f = sFrequency.load();
  return f ? f() : SDL_GetPerformanceFrequency();
}

bool NTimer::init() {
  uint64_t frequency = GetFrequency();
  // A frequency of 0 gives a scale of 0, so times stay 0 instead of dividing by zero.
  SecondsPerCount = frequency ? 1.0 / static_cast<double>(frequency) : 0.0;
  StartCount = GetCounter();
  LastCount = StartCount;
  return true;
}

void NTimer::update() {
  uint64_t now = GetCounter();
  Delta = Paused ? 0.0 : static_cast<double>(now - LastCount) * SecondsPerCount;
  // Moves on during a pause too, so the paused time does not land in the next Delta.
  LastCount = now;
}

float NTimer::getAbsoluteTime() const {
  return static_cast<float>(static_cast<double>(LastCount - StartCount) * SecondsPerCount);
}

void NTimer::pause() {
  pause(!Paused);
}

void NTimer::pause(bool on) {
  if (on == Paused) {
    return;  // a second pause would lose the first one's start
  }
  uint64_t now = GetCounter();
  if (on) {
    PauseStartCount = now;
    Paused = true;
  } else {
    Paused = false;
    ResumeCount = now;
    // Start 100 with a pause from 300 to 500 becomes 300, so an update at 600 shows 300 counts.
    StartCount += now - PauseStartCount;
  }
}
