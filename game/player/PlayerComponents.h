#pragma once
// The player folder at the game's start-up: fills the slots of its component
// classes in the game's creation callbacks and the slots of its entity
// classes in the game's entity creation callback, and empties both at
// shut-down.

class PlayerComponents {
 public:
  // Registers the classes and the withdrawal at shut-down.
  static void Register();
  // Empties the slots that still hold this folder's classes.
  static void Withdraw();
};
