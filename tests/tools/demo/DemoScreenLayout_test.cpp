// The layout check of every screen of the engine's base program, in the
// running program with the engine's own fonts, at 1024 x 768 and at
// 1280 x 720: the engine's screens (tests/engine/ui/EngineScreens.h) and the
// menus the program keeps where a game would put its own (the title screen,
// the options, audio and game-options menus), each measured against the
// picture's safe area, its panel and the other texts
// (tests/engine/ui/ScreenLayout.h). Shut-down ends the process's engine
// state, so this runs in an executable of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/core/NStreamMgr.h"
#include "engine/ui/NMenuMgr.h"
#include "tests/engine/ui/EngineScreens.h"
#include "tests/engine/ui/ScreenLayout.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tools/demo/DemoGame.h"

namespace {

using layout_test::ScreenCase;
using layout_test::ScreenLayoutRun;
using layout_test::Size;

const std::vector<Size> kSizes = {{1024, 768}, {1280, 720}};
// Far more than the run needs; a run that stalls ends here.
constexpr int kMostFrames = 20000;

NBaseGame* Game() { return dynamic_cast<NBaseGame*>(NCore::Instance); }
void Open(NGameMenu* menu) { NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward); }

// The menus a game replaces, as the base program shows them.
const char* const kProgramScreens[] = {"title screen", "options menu", "audio menu", "game options menu"};

std::vector<ScreenCase> Cases() {
  std::vector<ScreenCase> cases = layout_test::EngineScreenCases();
  auto add = [&](const char* name, std::function<void()> open) {
    ScreenCase c;
    c.name = name;
    c.open = std::move(open);
    cases.push_back(std::move(c));
  };
  add(kProgramScreens[0], [] { Open(Game()->GetTitleScreenMenu(true)); });
  add(kProgramScreens[1], [] { Open(Game()->GetOptionsMenu()); });
  add(kProgramScreens[2], [] { Open(Game()->GetAudioMenu()); });
  add(kProgramScreens[3], [] { Open(Game()->GetGameOptionsMenu()); });
  return cases;
}

class ScreenLayout : public ::testing::Test {
 protected:
  // Starts the program in play in a window, runs every case at every size
  // and shuts it down, as the program does.
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    trov_test::TempUserFolder folder;
    const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";
    std::error_code error;
    std::filesystem::create_directories(configDir, error);
    if (error) return;
    // One engine step a frame, so fades take frames rather than time.
    if (!trov_test::WriteFileText(configDir + "Config.ini",
                                  "QuickStart: true\r\nFixedEngineFPS: 60\r\n[Video]\r\nFullscreen: false\r\n"
                                  "WidthWindowed: 1024\r\nHeightWindowed: 768\r\n"))
      return;
    NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
    InstallDemoServices();
    NBaseGame* game = NewDemoGame();
    NCore::Instance = game;
    static int frames = 0;
    ScreenLayoutRun::Install(Cases(), kSizes, [] { return frames > 10; });
    game->preinit();
    started = NStartup::Succeeded;
    if (started) {
      game->init();
      game->postinit();
      for (; frames < kMostFrames && game->isRunning() && !ScreenLayoutRun::Finished(); ++frames)
        game->runFrame();
    }
    game->QuitGame();
    game->deinit();
    delete game;
    NCore::Instance = nullptr;
  }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(started);
    ASSERT_TRUE(ScreenLayoutRun::Finished())
        << "the run ended after " << ScreenLayoutRun::Frames() << " frames";
  }

  static bool started;
};
bool ScreenLayout::started = false;

TEST_F(ScreenLayout, EveryEngineScreenOfTheBaseProgram) {
  for (const ScreenCase& c : layout_test::EngineScreenCases())
    if (c.name.rfind("bindings ", 0) != 0) layout_test::ExpectLaidOut(c.name, kSizes);
  layout_test::ExpectBindingsPagesLaidOut(kSizes);
}

// The console's "uitest" panel stands in the middle of the menus' space.
TEST_F(ScreenLayout, TheWidgetTestPanelIsCentred) { layout_test::ExpectPanelCentred("text entry menu", kSizes); }

TEST_F(ScreenLayout, TheBaseProgramsOwnMenus) {
  for (const char* name : kProgramScreens) layout_test::ExpectLaidOut(name, kSizes);
}

}  // namespace
