#pragma once
// The items folder at the game's start-up: fills the slots of its component
// classes in the game's creation callbacks and the equipment seams of the
// player and the HUD, and empties them at shut-down.

class ItemComponents {
 public:
  // Registers the classes, the seams and the withdrawal at shut-down.
  static void Register();
  // Empties the slots and seams that still hold this folder's.
  static void Withdraw();
};
