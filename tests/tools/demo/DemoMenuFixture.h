#pragma once
// The base program driven through the X server for the menu tests: it starts
// (in play, or on its title screen) in a small window, keys are pressed as a
// keyboard would, each menu's texts are read back from the window, and the
// calibration picture's pixels are found where its material puts them.
//
// With TROV_SCREENSHOT_DIR set, each frame looked at is also written there as
// a BMP named after the menu.
//
// The engine's shut-down ends the process's engine state for good (the
// interned-name table goes, and the names that statics hold with it), so each
// test runs its game in a child process of its own: the child prints its
// failures and its exit status counts here.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "tests/support/GuardedChild.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/demo/DemoKeyboard.h"
#include "tools/demo/DemoGame.h"

namespace demo_test {

inline NHashedString H(const char* text) { return NHashedString(text); }

// The window's last presented frame, top row first, RGBA.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[size_t((y * width + x) * 4)]; }
};

inline Frame ReadFrame(NBaseGame* game) {
  Frame f;
  f.width = game->windowWidth;
  f.height = game->windowHeight;
  std::vector<uint8_t> bottomUp(size_t(f.width * f.height * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  f.rgba.resize(bottomUp.size());
  for (int y = 0; y < f.height; ++y)
    std::memcpy(&f.rgba[size_t(y * f.width * 4)], &bottomUp[size_t((f.height - 1 - y) * f.width * 4)],
                size_t(f.width * 4));
  return f;
}

inline void SaveScreenshot(Frame frame, const char* name) {
  const char* dir = std::getenv("TROV_SCREENSHOT_DIR");
  if (!dir) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.rgba.data(), frame.width, frame.height, 32,
                                                            frame.width * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) return;
  SDL_SaveBMP(surface, (std::string(dir) + "/" + name + ".bmp").c_str());
  SDL_FreeSurface(surface);
}

// Window pixel of a menu-space point: the inverse of the menus' mapping.
inline void ToWindow(NBaseGame* game, float x, float y, int& px, int& py) {
  px = int(x / game->pixelToInterfaceX - game->pixelOffsetX);
  py = int(y / game->pixelToInterfaceY - game->pixelOffsetY);
}

// Bright pixels inside a widget's box: its text, in any state colour.
inline int LitPixels(NBaseGame* game, const Frame& frame, const NMenuBounds& b) {
  int left, top, right, bottom;
  ToWindow(game, b.left, b.top, left, top);
  ToWindow(game, b.left + b.width, b.top + b.height, right, bottom);
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, frame.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, frame.width); ++x) {
      const uint8_t* p = frame.At(x, y);
      if (p[0] > 100 || p[1] > 100 || p[2] > 100) ++n;
    }
  return n;
}

class DemoMenus : public ::testing::Test {
 protected:
  // Play, or the title screen, at start.
  virtual bool StartInPlay() { return true; }
  // Frames run before the test starts (after the logo splash when it starts
  // on the title screen): start-up throttling and the first fades are over
  // by then.
  virtual int WarmUpFrames() { return 120; }
  // Root settings added to the test's "Config.ini", one "Name: value\r\n" each.
  virtual std::string ExtraConfig() { return ""; }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  }

  // Runs the test's body in a child process that starts the game first and
  // shuts it down after, as the program does.
  template <typename Body>
  void InItsOwnProcess(Body body) {
    const pid_t child = trov_test::ForkTiedToTest();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      StartGame();
      if (!HasFatalFailure()) body();
      StopGame();
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child) << std::strerror(errno);
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(passed) << "the test's own process failed (its failures are printed above): "
                        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status)));
  }

  void StartGame() {
    const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";
    ASSERT_NO_THROW(std::filesystem::create_directories(configDir));
    ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini",
                                         std::string(StartInPlay() ? "QuickStart: true\r\n" : "") +
                                             ExtraConfig() + "FixedEngineFPS: 60\r\n[Video]\r\nFullscreen: false\r\n"
                                             "WidthWindowed: 320\r\nHeightWindowed: 240\r\n"));
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    InstallDemoServices();
    game = NewDemoGame();
    NCore::Instance = game;
    game->preinit();
    ASSERT_TRUE(NStartup::Succeeded);
    game->init();
    game->postinit();
    // The engine's logo splash comes first and hands over to the title.
    if (!StartInPlay() && waitForTitle)
      for (int i = 0; i < 3000 && !(NMenuMgr::Instance && NMenuMgr::Instance->TopMenu()); ++i) Frames(1);
    Frames(WarmUpFrames());
    keyboard = std::make_unique<demo_test::Keyboard>(game->gameWindow ? game->gameWindow->Window : nullptr);
    ASSERT_TRUE(keyboard->Usable());
  }
  void StopGame() {
    if (!game) return;
    game->QuitGame();
    game->deinit();
    delete game;
    game = nullptr;
    NCore::Instance = nullptr;
  }

  void Frames(int n) {
    for (int i = 0; i < n && game->isRunning(); ++i) game->runFrame();
  }
  // The server delivers an event a frame or so late: a few frames each way,
  // then until the menus are still again (a fade is a quarter of a second).
  void Tap(KeySym key) {
    keyboard->Send(key, true);
    Frames(3);
    keyboard->Send(key, false);
    Frames(3);
    for (int i = 0; i < 120 && NMenuMgr::Instance && !NMenuMgr::Instance->AcceptingInput(); ++i) Frames(1);
    Frames(2);
  }
  template <typename Menu>
  Menu* Top() {
    return NMenuMgr::Instance ? dynamic_cast<Menu*>(NMenuMgr::Instance->TopMenu()) : nullptr;
  }
  // Every text of the top menu stands lit in the window.
  void ExpectDrawn(const char* name) {
    SCOPED_TRACE(name);
    const Frame frame = ReadFrame(game);
    SaveScreenshot(frame, name);
    NGameMenu* menu = NMenuMgr::Instance->TopMenu();
    ASSERT_TRUE(menu);
    for (unsigned i = 0; i < menu->Buttons.size(); ++i) {
      NMenuButton* b = menu->Buttons[i];
      if (b->Caption.length == 0 && b->Bounds.width < 1) continue;
      EXPECT_GT(LitPixels(game, frame, b->Bounds), 3) << "widget " << i;
    }
  }
  // A pixel of the calibration picture (256 x 192, standing 0.45 of the
  // screen high and lifted 0.3 of half the screen above the centre) at
  // picture pixel (x, y).
  const uint8_t* CalibrationPixel(const Frame& frame, int x, int y) {
    const float unit = 768 * 0.45f / 192, top = 384 - 384 * 0.3f - 96 * unit, left = 512 - 128 * unit;
    int px, py;
    ToWindow(game, left + unit * (float(x) + 0.5f), top + unit * (float(y) + 0.5f), px, py);
    return frame.At(px, py);
  }
  float Setting(const char* section, const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Float(H(section), H(name));
  }
  int IntSetting(const char* section, const char* name) {
    return NConfigFile::GetInstance()->GetVariableValue_Int(H(section), H(name));
  }

  // Off: the test starts while the splash still runs.
  bool waitForTitle = true;
  trov_test::TempUserFolder folder;
  NBaseGame* game = nullptr;
  std::unique_ptr<demo_test::Keyboard> keyboard;
};


}  // namespace demo_test
