#pragma once
// The player folder at the game's start-up: fills the slots of its component
// classes in the game's creation callbacks, and empties them again at
// shut-down.

class PlayerComponents {
 public:
  // Registers the classes and the withdrawal at shut-down.
  static void Register();
  // Empties the slots that still hold this folder's classes.
  static void Withdraw();
};
