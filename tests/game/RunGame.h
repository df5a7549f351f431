#pragma once
// Running the built game's life cycle inside a test, as its program does:
// every engine service installed, the given game object in the core slot,
// the entry with no arguments; and the window close a user would give.

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/gameplay/NEngineServices.h"
#include "game/frame/VorlikMain.h"

namespace game_test {

// The entry's exit status; the entry deletes the game.
inline int RunGameProgram(NBaseGame* game) {
  NEngineServices::InstallAll();
  NCore::Instance = game;
  static std::string name = "vorlik";
  char* argv[] = {name.data(), nullptr};
  return VorlikMain(1, argv);
}

// Queues the close of the game's window, which ends the frame loop in order.
inline void CloseGameWindow(NBaseGame& game) {
  SDL_Event close;
  SDL_zero(close);
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = game.gameWindow ? SDL_GetWindowID(game.gameWindow->Window) : 0;
  SDL_PushEvent(&close);
}

}  // namespace game_test
