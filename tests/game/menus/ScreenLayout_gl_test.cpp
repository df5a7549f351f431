// The layout check of every screen the game's program shows, in the running
// program at 1024 x 768 and at 1280 x 720: each screen is opened through the
// program's own factories and commands, and the text its frame would draw
// is measured (tests/engine/ui/ScreenLayout.h) against the picture's safe
// area, the panel behind it and the other texts. One run of the program
// visits every screen at both sizes; the cases below read its captures.
// Shut-down takes the process's engine state down, so this runs in an
// executable of its own.
//
// The engine's screens come from tests/engine/ui/EngineScreens.h. A screen
// of the game is added with a ScreenCase in Cases() (how to open it; panels
// the capture cannot find go in its amend) and a TEST_F that names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/NConfigFile.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "tests/engine/ui/EngineScreens.h"
#include "tests/engine/ui/ScreenLayout.h"
#include "tests/game/QuietGame.h"
#include "tests/game/RunGame.h"
#include "tests/game/WindowShot.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"

namespace {

using layout_test::ScreenCase;
using layout_test::ScreenLayoutRun;
using layout_test::Size;

NHashedString H(const char* text) { return NHashedString(text); }

const std::vector<Size> kSizes = {{1024, 768}, {1280, 720}};

// The engine's screens, then the game's own.
std::vector<ScreenCase> Cases() {
  std::vector<ScreenCase> cases = layout_test::EngineScreenCases();
  return cases;
}

class LayoutGame : public game_test::QuietGame {
 public:
  void addStreamSources() override {
    VorlikGame::addStreamSources();
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  void preinit() override {
    QuietGame::preinit();
    NConfigFile* config = NConfigFile::GetInstance();
    // One engine step a frame, so fades take frames rather than time.
    config->Access(gNullStr, H("FixedEngineFPS")) = 60.0f;
    config->Access(H("Video"), H("Fullscreen")) = false;
    config->Access(H("Video"), H("WidthWindowed")) = int32_t(kSizes[0].width);
    config->Access(H("Video"), H("HeightWindowed")) = int32_t(kSizes[0].height);
    ScreenLayoutRun::Install(Cases(), kSizes, [this] { return ++framesSeen > 10; });
    // With TROV_LAYOUT_SCREENSHOT_DIR set, each captured screen is saved there.
    if (const char* dir = std::getenv("TROV_LAYOUT_SCREENSHOT_DIR"); dir && *dir)
      ScreenLayoutRun::DrawCaptures([this](const std::string& key) {
        game_test::WindowShot::Read(windowWidth, windowHeight).Save("TROV_LAYOUT_SCREENSHOT_DIR", "", key);
      });
  }
  // Straight to a picture with nothing on it; each case opens its screen.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

 private:
  int framesSeen = 0;
};

class ScreenLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    trov_test::TempUserFolder folder;
    ran = game_test::RunGameProgram(new LayoutGame) == 0;
  }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(ran);
    ASSERT_TRUE(ScreenLayoutRun::Finished())
        << "the run ended after " << ScreenLayoutRun::Frames() << " frames";
  }

  static void ExpectLaidOut(const std::string& name, const layout_test::Rules& rules = layout_test::Rules()) {
    layout_test::ExpectLaidOut(name, kSizes, rules);
  }

  static bool ran;
};
bool ScreenLayout::ran = false;

TEST_F(ScreenLayout, PauseMenu) { ExpectLaidOut("pause menu"); }
TEST_F(ScreenLayout, VideoMenu) { ExpectLaidOut("video menu"); }
TEST_F(ScreenLayout, BrightnessMenu) { ExpectLaidOut("brightness menu"); }
TEST_F(ScreenLayout, AccessibilityMenu) { ExpectLaidOut("accessibility menu"); }
TEST_F(ScreenLayout, ControlsMenu) { ExpectLaidOut("controls menu"); }
TEST_F(ScreenLayout, MouseMenu) { ExpectLaidOut("mouse menu"); }
TEST_F(ScreenLayout, JoysticksMenu) { ExpectLaidOut("joysticks menu"); }
TEST_F(ScreenLayout, LanguageMenu) { ExpectLaidOut("language menu"); }
TEST_F(ScreenLayout, LanguageHelpMenu) { ExpectLaidOut("language help menu"); }
TEST_F(ScreenLayout, AboutMenu) { ExpectLaidOut("about menu"); }
TEST_F(ScreenLayout, TextEntryMenu) { ExpectLaidOut("text entry menu"); }

// Every page of every visible group's bindings.
TEST_F(ScreenLayout, BindingsPages) { layout_test::ExpectBindingsPagesLaidOut(kSizes); }

TEST_F(ScreenLayout, RebindingPrompt) { ExpectLaidOut("rebinding prompt"); }

TEST_F(ScreenLayout, ConfirmationBoxes) {
  for (const std::string& name : layout_test::QuestionCases()) ExpectLaidOut(name);
}

TEST_F(ScreenLayout, ExportMessageBox) { ExpectLaidOut("export message box"); }

TEST_F(ScreenLayout, Console) { ExpectLaidOut("console"); }

}  // namespace
