#pragma once
// Connects the gameplay components to the folders before them: the entity
// framework's health, AI, random-stream, spawn and interaction seams (which
// the physics, the animations and the logic's actions and queries go
// through), the factory's respawn hook, and the definition tags of this
// folder's components. Once the seams are filled the engine's own actions
// and queries ("damage", "heal", "healcap", "ai", "facingplayer", "roll",
// "spawn", "canspawn", "respawn", "trycollect", "pickup") answer their names
// instead of leaving them to the game.

class NGameplayServices {
 public:
  // Called once by the program before the game object runs; calling it again
  // registers nothing twice.
  static void Install();
  // Undoes Install (the shut-down runs it): the seams go back to their
  // neutral answers and the tags make nothing again.
  static void Release();
};
