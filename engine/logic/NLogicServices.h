#pragma once
// Connects the logic to the folders before it: components reach the logic
// core through NLogicInterface, the entity factory finishes an entity's
// scripts through its script hook, definitions make data, tag, script and
// timer components through the component creation chain, the engine's own
// actions and queries head the logic's chains, and the shut-down lets go of
// all of it.

class NLogicServices {
 public:
  // Called once by the program before the game object runs; calling it again
  // registers nothing twice.
  static void Install();
  // Undoes Install (the shut-down runs it): the seams it filled go back to
  // their neutral answers and actions still queued are dropped, as no game
  // step is left to run them.
  static void Release();
};
