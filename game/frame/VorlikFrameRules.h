#pragma once
// Small rules of the game's engine frame, kept apart from the objects they
// act on so the frame work only feeds them this frame's values.

#include <cstdint>

// The music is lowered while a menu backdrop covers the game: full volume
// without menus, 0.35 under a fully opaque backdrop. The level is worked out
// at most ten times a second and sent to the sound only when it changes.
struct VorlikMusicDucking {
  // Both start at 0, so the first frame after start-up sets the volume.
  float NextSynthVolumeUpdateTime = 0.0f;
  float PrevVolume = 0.0f;

  // The music's volume under a menu backdrop of this opacity (0 to 1).
  static float VolumeForOpacity(float backdropOpacity);

  // One engine frame of frameDelta seconds. True when the music's volume
  // must be set to `volume` now; without music only the timer restarts.
  bool Update(float frameDelta, float backdropOpacity, bool haveMusic, float& volume);
};

// The demo watermark's scale, the same in x and y: 0.55 on a 720-line
// screen, growing with the screen's height in pixels.
float VorlikWatermarkScale(int32_t screenHeight);
