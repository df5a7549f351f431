#pragma once
// Fills the application frame's audio entries (start-up with the Audio
// settings, the per-frame update, stopping and unloading at quit, the music
// thread's stop and health, volumes, groups and settings from the
// configuration), the "Audio" component tag and the audio manager's place
// in the ordered shut-down, so the game object drives this folder without
// including it.

class NAudioServices {
 public:
  static void Install();
  // Puts every entry Install filled back to null (the shut-down step does too).
  static void Uninstall();
};
