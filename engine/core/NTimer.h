#pragma once
// Wall-clock timer over a high-resolution counter. gTimer is the engine clock:
// updated once per frame, read for the frame delta and for the log's timestamps.
// Other code keeps private NTimer objects as stopwatches.

#include <cstdint>

class NTimer {
 public:
  // The counter behind every timer. SDL's performance counter unless a test
  // installs its own; passing nulls puts SDL's back.
  using CounterFunction = uint64_t (*)();
  static void SetClock(CounterFunction counter, CounterFunction frequency);
  static uint64_t GetCounter();
  static uint64_t GetFrequency();

  // Starts (or restarts) the clock; the delta and the pause state are kept.
  bool init();
  // Takes the counter; Delta is the time since the previous update, 0 while paused.
  void update();
  // Seconds from the start to the latest update; does not move between updates.
  float getAbsoluteTime() const;
  // Toggles the pause. A pause's length is taken out of the absolute time when it ends.
  void pause();
  // Sets the pause state; asking for the state the timer is already in changes nothing.
  void pause(bool on);

  bool IsPaused() const { return Paused; }

  double Delta = 0.0;

 private:
  uint64_t StartCount = 0;
  uint64_t LastCount = 0;
  double SecondsPerCount = 0.0;
  bool Paused = false;
  uint64_t PauseStartCount = 0;
  uint64_t ResumeCount = 0;
};

extern NTimer gTimerObj;
extern NTimer* gTimer;
