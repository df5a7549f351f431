#pragma once
// Running the built game's life cycle inside a test, as its program does:
// every engine service installed, the given game object in the core slot,
// the entry with no arguments; the data build found as the program finds it,
// and the window close a user would give.

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/ui/NMenuMgr.h"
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

// A run on the test's own frame clock: NTimer reads SteppedClock (1000
// ticks a second, installed with NTimer::SetClock), and each engine update
// of a SteppedGame first moves it on by one frame and lets start-up's
// throttling go, as a steady machine would.
struct SteppedClock {
  static inline uint64_t Ticks = 0;
  static uint64_t Counter() { return Ticks; }
  static uint64_t Frequency() { return 1000; }
};

class SteppedGame : public DataBuildGame {
 public:
  explicit SteppedGame(uint64_t ticksPerFrame) : TicksPerFrame(ticksPerFrame) {}
  void update_engine() override {
    throttlingReleased = true;
    SteppedClock::Ticks += TicksPerFrame;
    DataBuildGame::update_engine();
    ++Frame;
  }

  const uint64_t TicksPerFrame;
  // Engine updates run so far.
  int Frame = 0;
};

// A stepped run that goes straight to the title, as the intro's end opens
// it, in its second engine update.
class TitleFirstGame : public SteppedGame {
 public:
  using SteppedGame::SteppedGame;
  NSubroutine* GetSplashCinematic() override { return nullptr; }
  void update_engine() override {
    SteppedGame::update_engine();
    if (Frame == 2) {
      PostIntro();
      NMenuMgr::GetInstance()->OpenMenu(GetTitleScreenMenu(false), MenuNav_Forward);
    }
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

// For runs that read the window back, from preinit: the flat picture (game
// pixels land on the window without the tube's curve), presented when the
// next frame starts, so the back buffer still holds a frame after its
// drawing.
inline void UseReadableFlatPicture() {
  NConfigFile* c = NConfigFile::GetInstance();
  c->Access(NHashedString("Video"), NHashedString("DelayPresentation")) = true;
  c->Access(NHashedString("CRT"), NHashedString("Sim")) = false;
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
