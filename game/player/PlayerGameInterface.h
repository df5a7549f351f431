#pragma once
// What the player needs of the game object's chip-tune synthesizer and of
// the staged sequences. The game registers itself here once they exist;
// until then there is no synthesizer (tunes are skipped) and no death
// staging can be made.

#include "engine/core/NHandle.h"
#include "engine/core/NHashedString.h"

class NSubroutine;

class PlayerGameInterface {
 public:
  virtual ~PlayerGameInterface() = default;

  // The game's synthesizer: stops the tune playing under name; plays the
  // tune file (resolved to its data path) under name with the usage.
  virtual void StopTune(NHashedString name) = 0;
  virtual void PlayTune(const char* file, NHashedString name, int usage) = 0;
  // A new "Death and Dying" staging for the player, for the subroutine
  // manager to own; null when none can be made.
  virtual NSubroutine* NewDeathStaging(NHandle player) = 0;

  // The registered game, or null. Not owned: whoever registers it clears it
  // (SetInstance(nullptr)) before it dies.
  static PlayerGameInterface* Instance;
  static void SetInstance(PlayerGameInterface* game) { Instance = game; }
};
