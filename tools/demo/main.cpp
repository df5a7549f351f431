// Runs the engine's base game on its own: the window opens, frames run until
// the window is closed (or the program is asked to quit), and every service
// is shut down in order. Used while the game itself does not exist yet.

#include "engine/app/NBaseGame.h"

int main(int, char**) {
  NBaseGame* game = new NBaseGame;
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  delete game;
  NCore::Instance = nullptr;
  // Only a failed start reports a failure.
  return result;
}
