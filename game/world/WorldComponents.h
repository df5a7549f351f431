#pragma once
// The world folder's component classes and the seams it answers for the
// campaigns and the world meshes: filled at the game's start-up, emptied at
// shut-down.

struct WorldComponents {
  static void Register();
  static void Withdraw();
};
