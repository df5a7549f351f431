#pragma once
// The audio device as the manager opens, starts and closes it: SDL's by
// default. Tests put their own functions here to watch what the manager asks
// of the device without a sound card.

#include <SDL2/SDL_audio.h>

#include <cstdint>

struct NAudioDevice {
  // The default playback device with exactly the wanted format; 0 when it
  // cannot be opened (SDL's error text says why).
  static uint32_t (*Open)(const SDL_AudioSpec& wanted);
  // 0 starts the callback, 1 holds it.
  static void (*Pause)(uint32_t id, int pauseOn);
  static void (*Close)(uint32_t id);

  // Back to SDL's device.
  static void Reset();
};
