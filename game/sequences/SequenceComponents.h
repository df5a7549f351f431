#pragma once
// Puts the staged sequences where the player reaches them: the death
// handler's staging and the title screen's attract mode are made here from
// start-up until shut-down.

class SequenceComponents {
 public:
  // Registers the sequences' player hooks unless the game registered its own.
  static void Register();
  static void Withdraw();
};
