#pragma once
// Running the built game's life cycle inside a test, as its program does:
// every engine service installed, the given game object in the core slot,
// the entry with no arguments; the data build found as the program finds it,
// and the window close a user would give.

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/gameplay/NEngineServices.h"
#include "game/frame/VorlikGame.h"
#include "game/frame/VorlikMain.h"
#include "tests/support/TestPaths.h"

namespace game_test {

// The entry's exit status; the entry deletes the game.
inline int RunGameProgram(NBaseGame* game) {
  NEngineServices::InstallAll();
  NCore::Instance = game;
  static std::string name = "vorlik";
  char* argv[] = {name.data(), nullptr};
  return VorlikMain(1, argv);
}

// The game with the data build's runtime folder among its sources, as the
// program finds its data beside itself.
class DataBuildGame : public VorlikGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
};

// A window of the size, not fullscreen, not waiting for the display's
// refresh; set in preinit, before the window opens.
inline void UsePlainWindow(int width, int height) {
  NConfigFile* c = NConfigFile::GetInstance();
  const NHashedString video("Video");
  c->Access(video, NHashedString("Fullscreen")) = false;
  c->Access(video, NHashedString("WidthWindowed")) = int32_t(width);
  c->Access(video, NHashedString("HeightWindowed")) = int32_t(height);
  c->Access(video, NHashedString("VSync")) = false;
}

// For runs that read nothing off the screen, from preinit: a small flat
// picture in a window, drawn without waiting for the display.
inline void UseSmallFlatWindow() {
  UsePlainWindow(320, 240);
  NConfigFile::GetInstance()->Access(NHashedString("CRT"), NHashedString("Sim")) = false;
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
