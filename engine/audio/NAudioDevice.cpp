#include "engine/audio/NAudioDevice.h"

namespace {
uint32_t OpenSDL(const SDL_AudioSpec& wanted) {
  SDL_AudioSpec obtained;
  SDL_zero(obtained);
  // No changes allowed: SDL converts to the device's own format if it must.
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}
void PauseSDL(uint32_t id, int pauseOn) { SDL_PauseAudioDevice(id, pauseOn); }
void CloseSDL(uint32_t id) { SDL_CloseAudioDevice(id); }
}  // namespace

uint32_t (*NAudioDevice::Open)(const SDL_AudioSpec&) = &OpenSDL;
void (*NAudioDevice::Pause)(uint32_t, int) = &PauseSDL;
void (*NAudioDevice::Close)(uint32_t) = &CloseSDL;

void NAudioDevice::Reset() {
  Open = &OpenSDL;
  Pause = &PauseSDL;
  Close = &CloseSDL;
}
