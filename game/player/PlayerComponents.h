#pragma once
// The player folder at the game's start-up: fills the slots of its component
// classes in the game's creation callbacks and puts its player entity
// classes on the entity creation chain, and takes both back at shut-down.

#include "engine/core/NHashedString.h"

class NEntity;

class PlayerComponents {
 public:
  // Registers the classes and the withdrawal at shut-down.
  static void Register();
  // Empties the slots that still hold this folder's classes.
  static void Withdraw();
  // The entity creation callback: a Player for "Player", a MapPlayer for
  // "MapPlayer", else null.
  static NEntity* CreateEntity(NHashedString className);
};
