#pragma once
// The "Music Thread": one worker that refills every streaming sound. Each
// pass initialises the streams queued for adding, updates every listed
// stream, stops and deletes the streams queued for removal, then sleeps out
// the rest of its budget (StreamLength x StreamUpdatePercent seconds). The
// main thread only queues streams and asks the thread to end. It keeps
// running averages of its own timing for the "audiothread" report.
//
// Lock order where locks nest: hStreamingMgrMutex, then the streams'
// hStreamingAssetMutex, then the mixer lock. All are recursive.

#include <SDL2/SDL_mutex.h>

#include <cstdint>

#include "engine/core/NUtilVector.h"

class NStreamingAudio;
struct NMusicThreadHooks;
struct NStreamingThreadHealth;

// What the pass arithmetic decides from the time a pass was awake.
struct NMusicPassTiming {
  float Budget = 0.0f;  // seconds left of the pass; negative is a dropout
  int32_t SleepMs = 0;  // whole milliseconds to sleep; none when not above 0
  bool Dropout = false;
};

class NStreamingAudioMgr {
 public:
  // Milliseconds the sleep is shortened by, for the scheduler's granularity.
  static constexpr float kSleepMargin = 15.6f;
  static constexpr unsigned kAverageWindow = 128;

  static NUtilVector<NStreamingAudio*> StreamingSounds;
  static NUtilVector<NStreamingAudio*> StreamingSounds_Added;
  static NUtilVector<NStreamingAudio*> StreamingSounds_Removed;
  // Guards everything here; made on first use and kept for the process.
  static SDL_mutex* hStreamingMgrMutex;
  static bool bWantsToDelete;
  static bool bSafeToDelete;
  static uint32_t NumFrames;
  static uint32_t NumDropouts;

  // The thread's clock and sleep: the timer's counter (NTimer::SetClock) and
  // SDL_Delay unless a test puts its own here.
  static void (*Sleep)(uint32_t milliseconds);

  // The real thread as the audio manager drives it.
  static NMusicThreadHooks Hooks();

  // Main thread.
  // Takes the lock (held until MnT_PostInit) and starts the thread, which
  // waits on it. Counts and averages start afresh. An exit() that skips the
  // ordered shut-down asks the thread to end and waits for it first.
  static void MnT_Init();
  static void MnT_PostInit();
  static void MnT_AddSound(NStreamingAudio* stream);
  // A stream queued twice is still removed (and deleted) once.
  static void MnT_RemoveSound(NStreamingAudio* stream);
  static void MnT_Deinit();
  static bool MnT_SafeToDelete();
  // Once the thread has finished: stops, deinitialises and deletes the
  // streams still queued for removal, and stops and deinitialises those
  // still listed (their owners delete them), leaving every list empty.
  static void MnT_ReleaseStreams();
  // Takes a stream out of every list and stops, deinitialises and deletes it
  // at once. Only while no music thread runs.
  static void MnT_DeleteSound(NStreamingAudio* stream);
  static void ExportThreadHealth(NStreamingThreadHealth& out);

  // The pass arithmetic: budget, sleep and dropout for a pass that was awake
  // for the given seconds.
  static NMusicPassTiming PassTiming(float streamLength, float updatePercent, float awake);

  // The thread's entry: waits for MnT_PostInit, runs passes until asked to
  // end (one full pass after the request), then reports it is safe to delete.
  static int MusicThread(void*);
  // Steps 1 to 3 of a pass: add, update, remove.
  static void MsT_ServiceStreams();

 private:
  static SDL_mutex* Mutex();
};
