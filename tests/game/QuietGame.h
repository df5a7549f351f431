#pragma once
// The game object for tests that need one in the core slot: it keeps its log
// to itself unless a test asks for the lines (Loud).

#include "game/frame/VorlikGame.h"

namespace game_test {

class QuietGame : public VorlikGame {
 public:
  bool DoLogging() override { return Loud; }
  static inline bool Loud = false;
};

}  // namespace game_test
