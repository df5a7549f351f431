// The base program's steady frames, in a real window with the renderer, the
// input, physics, logic, 2D presentation, localisation and audio it runs,
// make no heap allocation on the main thread.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tools/demo/DemoGame.h"

namespace {

constexpr int kSettlingFrames = 120;
constexpr int kSteadyFrames = 600;

TEST(DemoFrames, SteadyFramesMakeNoHeapAllocations) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  // A small window keeps the software renderer's share of the frame small.
  const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";
  ASSERT_EQ(std::system(("mkdir -p '" + configDir + "'").c_str()), 0);
  ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini",
                                       "[Video]\r\nFullscreen: false\r\nWidthWindowed: 320\r\nHeightWindowed: 240\r\n"));
  // The program's data, found first as the program finds it beside itself.
  NStreamMgr::GetInstance()->AddSourceFolder(TROV_TEST_RUNTIME_DIR);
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

  int frames = 0;
  std::size_t allocations = 0, all = 0;
  {
    trov_test::AllocationScope everyThread;
    trov_test::ThreadAllocationScope scope;
    while (frames < kSteadyFrames && game->isRunning()) {
      game->runFrame();
      ++frames;
    }
    allocations = scope.Count();
    all = everyThread.Count();
  }
  EXPECT_EQ(frames, kSteadyFrames);
  // Other threads (the audio callback, the driver's workers) are reported,
  // not judged: their work is not the frame's.
  EXPECT_EQ(allocations, 0u) << "over " << frames << " frames; all threads together made " << all;

  game->QuitGame();
  game->deinit();
  delete game;
  NCore::Instance = nullptr;
}

}  // namespace
