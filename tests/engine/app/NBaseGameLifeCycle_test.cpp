// The whole life cycle of the base game in a real window. Shut-down takes the
// process's engine singletons down, so this runs in an executable of its own.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

std::vector<std::string> gSteps;

// Closes its window after a few frames, as a user would.
class ScriptedGame : public NBaseGame {
 public:
  void preinit() override {
    gSteps.push_back("preinit");
    NBaseGame::preinit();
  }
  void init() override {
    gSteps.push_back("init");
    NBaseGame::init();
  }
  void postinit() override {
    gSteps.push_back("postinit");
    NBaseGame::postinit();
  }
  void deinit() override {
    gSteps.push_back("deinit");
    NBaseGame::deinit();
  }
  void update_engine() override {
    NBaseGame::update_engine();
    ++frames;
    if (frames == kFrames) {
      SDL_Event close;
      SDL_zero(close);
      close.type = SDL_WINDOWEVENT;
      close.window.event = SDL_WINDOWEVENT_CLOSE;
      close.window.windowID = gameWindow ? SDL_GetWindowID(gameWindow->Window) : 0;
      SDL_PushEvent(&close);
    }
  }
  static constexpr int kFrames = 5;
  int frames = 0;
};

std::vector<int> gShutdownSteps;
template <int N>
void Record() {
  gShutdownSteps.push_back(N);
}

// A folder's release, recorded as step 0.
void RecordRelease() { gShutdownSteps.push_back(0); }

template <int... N>
void InstallRecorders(std::integer_sequence<int, N...>) {
  NShutdown::AddRelease(&RecordRelease);
  // Steps whose singletons live in folders not built yet.
  const int later[] = {3, 4, 5, 6, 8, 9, 10, 12, 15, 16, 17, 18, 20, 22, 23};
  void (*recorders[])() = {&Record<N + 1>...};
  for (int step : later) NShutdown::SetStep(step, recorders[step - 1]);
}

TEST(BaseGameLifeCycle, RunsFramesInAWindowThenShutsDownInOrder) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";
  ASSERT_EQ(std::system(("mkdir -p '" + configDir + "'").c_str()), 0);
  // Logging is on only because the file says so.
  ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini", "DoLogging: true\r\nFixedGameFPS: 60\r\n"));
  InstallRecorders(std::make_integer_sequence<int, NShutdown::kStepCount>());

  ::testing::internal::CaptureStdout();
  ScriptedGame* game = new ScriptedGame;
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const int frames = game->frames;
  const bool quitting = NCore::WantsToQuit;
  const bool windowGone = game->gameWindow == nullptr;
  delete game;
  NCore::Instance = nullptr;

  EXPECT_EQ(result, 0);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"preinit", "init", "postinit", "deinit"}));
  EXPECT_EQ(frames, ScriptedGame::kFrames);
  EXPECT_TRUE(quitting);
  EXPECT_TRUE(windowGone);

  // Milestones reached the log.
  EXPECT_NE(out.find("#### Load version info."), std::string::npos);
  EXPECT_NE(out.find("#### Initialization took"), std::string::npos);
  EXPECT_NE(out.find("TROV Base Game (1.00.0000) VELM Game Engine (1.10.0000)"), std::string::npos);
  const trov_test::Bytes log =
      trov_test::ReadFileBytes(folder.prefPath("Hollowbrine", "TROV Base Game") + "Logs/Log.txt");
  EXPECT_NE(std::string(log.begin(), log.end()).find("#### Initialization took"), std::string::npos);

  // The settings were written back, with the file's values kept.
  const trov_test::Bytes config = trov_test::ReadFileBytes(configDir + "Config.ini");
  const std::string text(config.begin(), config.end());
  EXPECT_EQ(
      text.rfind("Language: \r\nQuickStart: false\r\nStartInConsole: false\r\nShowInitWarnings: true\r\n", 0),
      0u);
  EXPECT_NE(text.find("\r\nFixedGameFPS: 60.000000\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nDoLogging: true\r\n"), std::string::npos);

  // Every singleton went in the fixed order, SDL last.
  std::vector<int> order;
  for (int step : NShutdown::LastRun) order.push_back(step);
  std::vector<int> all;
  for (int i = 1; i <= NShutdown::kStepCount; ++i) all.push_back(i);
  EXPECT_EQ(order, all);
  // Releases come before the first singleton goes.
  const std::vector<int> later = {0, 3, 4, 5, 6, 8, 9, 10, 12, 15, 16, 17, 18, 20, 22, 23};
  EXPECT_EQ(gShutdownSteps, later);
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

}  // namespace

namespace {

// Runs after the full life cycle above: a start SDL refuses is shown and ends
// the run with a failure instead of going on without SDL.
TEST(BaseGameLifeCycle, AStartSDLRefusesIsShownAndFails) {
  trov_test::TempUserFolder folder;
  trov_test::RecordingMessageBoxSink boxes;
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  const std::string kept = previous ? previous : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  gSteps.clear();
  ScriptedGame* game = new ScriptedGame;
  NCore::Instance = game;
  const int result = game->run(nullptr, nullptr, "", 1);
  delete game;
  NCore::Instance = nullptr;
  if (previous)
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");

  EXPECT_NE(result, 0);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"preinit"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message.rfind("SDL could not start: ", 0), 0u);
  EXPECT_EQ(boxes.boxes[0].title, "Error");
  EXPECT_EQ(boxes.boxes[0].style, MBStyle_Error);
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

}  // namespace
