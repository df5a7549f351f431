#pragma once
// The game's build number, kept in the version file beside the engine's.

class VorlikVersion {
 public:
  // "GameVersion" of section "Version" of the game object's version file as
  // a decimal number; 0 when missing or not a number.
  static int GetChangelistNumber();
};
