// The base program's steady frames, in a real window with the renderer, the
// input, physics, logic, 2D presentation, localisation and audio it runs,
// make no heap allocation on the main thread, also while keys are held.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NControlInterface.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/demo/DemoKeyboard.h"
#include "tools/demo/DemoGame.h"

namespace {

constexpr int kSettlingFrames = 120;
constexpr int kSteadyFrames = 600;

using demo_test::Keyboard;

TEST(DemoFrames, SteadyFramesMakeNoHeapAllocations) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  // A small window keeps the software renderer's share of the frame small.
  // A fixed engine step makes every frame a 60th of a second of game time,
  // however fast the machine runs them: the counted frames span ten seconds
  // of the program's timed changes (a new sub-palette every second, the
  // creature hopping for three seconds out of six).
  const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";
  ASSERT_NO_THROW(std::filesystem::create_directories(configDir));
  ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini",
                                       "QuickStart: true\r\nFixedEngineFPS: 60\r\n[Video]\r\nFullscreen: false\r\n"
                                       "WidthWindowed: 320\r\nHeightWindowed: 240\r\n"));
  // The program's data, found first as the program finds it beside itself.
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  InstallDemoServices();
  NBaseGame* game = NewDemoGame();
  NCore::Instance = game;
  game->preinit();
  ASSERT_TRUE(NStartup::Succeeded);
  game->init();
  game->postinit();

  // Start-up throttling and the first draw of each material happen while
  // the frames settle.
  int settling = 0;
  while (settling < kSettlingFrames && game->isRunning()) {
    game->runFrame();
    ++settling;
  }
  ASSERT_EQ(settling, kSettlingFrames) << "the program quit while settling";

  Keyboard keyboard(game->gameWindow ? game->gameWindow->Window : nullptr);
  ASSERT_TRUE(keyboard.Usable());
  int frames = 0;
  int heldFramesSeen = 0;
  std::size_t allocations = 0, all = 0;
  {
    trov_test::AllocationScope everyThread;
    trov_test::ThreadAllocationScope scope;
    // Keys held for a few frames at a time reach the input folder's polling
    // and the controls' edges inside the counted frames. Return and Right
    // open no menu in the base program (Escape would: opening a menu makes
    // the menu, which is not a steady frame).
    struct Press {
      int frame;
      KeySym key;
      bool down;
    };
    const Press kPresses[] = {{100, XK_Return, true}, {105, XK_Return, false}, {200, XK_Right, true},
                              {205, XK_Right, false}, {300, XK_Return, true},  {305, XK_Return, false},
                              {400, XK_Right, true},  {405, XK_Right, false}};
    unsigned next = 0;
    bool held[2] = {false, false};
    while (frames < kSteadyFrames && game->isRunning()) {
      for (; next < sizeof kPresses / sizeof kPresses[0] && kPresses[next].frame == frames; ++next) {
        keyboard.Send(kPresses[next].key, kPresses[next].down);
        held[kPresses[next].key == XK_Right] = kPresses[next].down;
      }
      game->runFrame();
      ++frames;
      // What the frame polled: the held key reads down.
      NControlInterface* controls = NControlInterface::Instance;
      if (controls && held[0] && controls->IsKeyDown(SDL_SCANCODE_RETURN)) ++heldFramesSeen;
      if (controls && held[1] && controls->IsKeyDown(SDL_SCANCODE_RIGHT)) ++heldFramesSeen;
    }
    allocations = scope.Count();
    all = everyThread.Count();
  }
  EXPECT_EQ(frames, kSteadyFrames);
  EXPECT_GE(game->gameTime, 10.0f);
  // The presses arrived: the polled keyboard held each key down. The server
  // delivers an event a frame or so late, so most, not all, held frames count.
  EXPECT_GE(heldFramesSeen, 12);
  // Other threads (the audio callback, the driver's workers) are reported,
  // not judged: their work is not the frame's.
  EXPECT_EQ(allocations, 0u) << "over " << frames << " frames; all threads together made " << all;

  game->QuitGame();
  game->deinit();
  delete game;
  NCore::Instance = nullptr;
}

}  // namespace
