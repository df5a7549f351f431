#pragma once
// The software mixer behind the audio device: every listed buffer that plays
// is summed, with its volume and pan, into the device's 44,100 Hz signed
// 16-bit stereo output on the device's own thread. Its state is class-wide
// and outlives the mixer object, which the audio manager deletes at shut-down
// while the device may still call MixerFunc.

#include <SDL2/SDL_mutex.h>

#include "engine/core/NUtilVector.h"

class VELMAudioBuffer;

class VELMAudioMixer {
 public:
  static constexpr int kOutputRate = 44100;
  static constexpr int kOutputChannels = 2;
  static constexpr int kFramesPerCallback = 1024;

  // Guards the buffer list and every field of every buffer. Recursive; made by
  // Init before the device runs and kept for the life of the process.
  static SDL_mutex* hMixerMutex;
  // Every buffer not yet released, in creation order, playing or not.
  static NUtilVector<VELMAudioBuffer*> ActiveBuffers;

  void Init();
  void Deinit() {}

  // The device callback: fills length bytes of interleaved signed 16-bit
  // little-endian stereo. Allocates nothing; holds the mixer lock throughout.
  static void MixerFunc(void* userdata, unsigned char* stream, int length);
};

// Holds the mixer lock for a scope; does nothing before the lock exists (no
// device runs then, so nothing else reads the buffers).
class VELMMixerLock {
 public:
  VELMMixerLock() : mutex(VELMAudioMixer::hMixerMutex) {
    if (mutex) SDL_LockMutex(mutex);
  }
  ~VELMMixerLock() {
    if (mutex) SDL_UnlockMutex(mutex);
  }
  VELMMixerLock(const VELMMixerLock&) = delete;
  VELMMixerLock& operator=(const VELMMixerLock&) = delete;

 private:
  SDL_mutex* mutex;
};
