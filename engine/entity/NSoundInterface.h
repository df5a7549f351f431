#pragma once
// What components need of the audio subsystem: playing a named sound once.
// The audio folder registers itself here when it starts; until then no sound
// exists and nothing plays.

#include "engine/core/NHashedString.h"

class NSoundInterface {
 public:
  virtual ~NSoundInterface() = default;

  // Plays a new instance of the sound registered under name, handing flag to
  // its play call, at volume (0 to 1). False when no sound has that name or
  // it cannot play.
  virtual bool PlaySound(NHashedString name, bool flag, float volume) = 0;

  // The registered audio, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static NSoundInterface* Instance;
  static void SetInstance(NSoundInterface* sound) { Instance = sound; }
};
