// The game window under a real X server: its size follows the settings and
// the console, and it moves between windowed and fullscreen windowed.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would rename its types.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#undef None
#undef Bool

#include <optional>
#include <string>
#include <vector>

#include "engine/app/NAppServices.h"
#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NVideoModes.h"
#include "engine/app/NWindowFactory.h"
#include "tests/engine/app/AppTestSupport.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempUserFolder.h"

namespace {

int gResets = 0;

class WindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The pointer and the input focus belong to the server, so these tests
    // have one of their own: the suite's other windows would move them.
    if (server.display().empty()) GTEST_SKIP() << "needs Xvfb";
    display.emplace("DISPLAY", server.display().c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    videoStarted = true;
    NAppServices::Reset();
    NVideoServices::Reset();
    NSettingsServices::Reset();
    NConfigFile::DestroyInstance();
    NAppServices::ConsoleLog = [](const char*) {};
    NVideoServices::RendererInitialised = [] { return true; };
    NVideoServices::ResetRenderer = [](SDL_Window*, int&, int&, bool&, bool&) { ++gResets; };
    gResets = 0;
    previous = NCore::Instance;
    NCore::Instance = &game;
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
    app_test::RegisterSettings(game, mode.w, mode.h);
    NConfigFile::GetInstance()->Access(gNullStr, NHashedString("DoLogging")) = false;
    game.RegisterConsoleCommands();
  }
  void TearDown() override {
    if (!videoStarted) return;
    delete game.gameWindow;
    game.gameWindow = nullptr;
    NCore::Instance = previous;
    NAppServices::Reset();
    NVideoServices::Reset();
    NConfigFile::DestroyInstance();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Opens the window as start-up does, from the settings as they stand.
  void Open() {
    game.SetCurrentScreenRes();
    game.setupWindow();
    ASSERT_NE(game.gameWindow, nullptr);
    game.windowLive = true;
    SDL_ShowWindow(game.gameWindow->Window);
    Settle();
  }
  void Settle() {
    SDL_Event e;
    for (int i = 0; i < 20; ++i)
      while (SDL_PollEvent(&e)) {
      }
  }
  std::pair<int, int> WindowSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(game.gameWindow->Window, &w, &h);
    return {w, h};
  }
  Uint32 Flags() { return SDL_GetWindowFlags(game.gameWindow->Window); }
  // Waits until SDL has seen the pointer at (x, y) in the window: the X
  // server is synchronised with, then its events are taken, each round
  // waiting a bounded time for more. False when it never gets there.
  bool PointerReaches(int x, int y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* display = SDL_GetWindowWMInfo(game.gameWindow->Window, &info) && info.subsystem == SDL_SYSWM_X11
                           ? info.info.x11.display
                           : nullptr;
    for (int round = 0; round < 200; ++round) {
      if (display) XSync(display, False);
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      int mx = -1, my = -1;
      SDL_GetMouseState(&mx, &my);
      if (mx == x && my == y) return true;
      SDL_WaitEventTimeout(nullptr, 10);
    }
    return false;
  }
  // SDL grabs only for a window with input focus. With no window manager the
  // focus follows the pointer; so the pointer is put in the window and the
  // focus awaited, the way PointerReaches awaits the pointer.
  bool TakesFocus() {
    SDL_Window* window = game.gameWindow->Window;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_WarpMouseInWindow(window, w / 2, h / 2);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    for (int round = 0; round < 200; ++round) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      if (Flags() & SDL_WINDOW_INPUT_FOCUS) return true;
      SDL_WaitEventTimeout(nullptr, 10);
    }
    return false;
  }
  void Set(const char* section, const char* name, const char* text) {
    NConfigFile::GetInstance()->SetVariableValue(NHashedString(section), NHashedString(name), text);
  }

  trov_test::PrivateXServer server{1280, 1024};
  std::optional<trov_test::ScopedEnv> display;
  trov_test::TempUserFolder folder;
  NBaseGame game;
  NCore* previous = nullptr;
  bool videoStarted = false;
};

}  // namespace

TEST_F(WindowTest, OpensAtTheConfiguredWindowedSize) {
  Set("Video", "Fullscreen", "false");
  Set("Video", "WidthWindowed", "640");
  Set("Video", "HeightWindowed", "480");
  Open();
  EXPECT_EQ(WindowSize(), std::make_pair(640, 480));
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(game.screenWidth, 640);
  EXPECT_EQ(game.screenHeight, 480);
}

TEST_F(WindowTest, FollowsSetResAndSwitchesToFullscreenWindowedAndBack) {
  Set("Video", "Fullscreen", "false");
  Set("Video", "WidthWindowed", "640");
  Set("Video", "HeightWindowed", "480");
  Open();

  game.consoleCommand("setres 800x600");
  Settle();
  EXPECT_EQ(WindowSize(), std::make_pair(800, 600));
  EXPECT_EQ(game.screenWidth, 800);

  // Fullscreen with the windowed flag: a borderless desktop-sized window.
  gResets = 0;
  game.consoleCommand("set Video Fullscreen true");
  Settle();
  EXPECT_EQ(gResets, 1);
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_EQ(WindowSize(), std::make_pair(game.desktopWidth, game.desktopHeight));
  EXPECT_TRUE(game.EffectivelyFullscreenWindowed());

  game.consoleCommand("set Video Fullscreen false");
  Settle();
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(WindowSize(), std::make_pair(800, 600));
}

TEST_F(WindowTest, ScreenStateFollowsTheSettingsWithAWindowOpen) {
  Set("Video", "Fullscreen", "false");
  Set("Video", "WidthWindowed", "640");
  Set("Video", "HeightWindowed", "480");
  Open();
  struct Row {
    const char* what;
    const char* section;
    const char* name;
    const char* value;
    int screenW, screenH;
    float pixelOffsetX, pixelOffsetY;
  };
  // Applied in order; each row keeps the rows before it.
  const Row kRows[] = {
      {"1920 x 1080", nullptr, nullptr, nullptr, 1920, 1080, -240, 0},
      {"Tate 1", "Video", "Tate", "1", 1080, 1920, 0, -555},
      {"Tate 0 again", "Video", "Tate", "0", 1920, 1080, -240, 0},
      // 1350 x 1080 is narrower than 4:3: a 1012.5-pixel tall area.
      {"aspect 1.25", "Video", "FixedAspectRatio", "1.25", 1350, 1080, 0, -33.75f},
      {"no aspect", "Video", "FixedAspectRatio", "0", 1920, 1080, -240, 0},
      {"pixel size 2", "Video", "PixelSize", "2", 960, 540, -120, 0},
      {"pixel size 0.5 counts as 1", "Video", "PixelSize", "0.5", 1920, 1080, -240, 0},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.what);
    if (r.section)
      Set(r.section, r.name, r.value);
    else
      game.SetAllVideoOptions(1920, 1080, true, false, false, false, 0, 0);
    Settle();
    EXPECT_EQ(game.screenWidth, r.screenW);
    EXPECT_EQ(game.screenHeight, r.screenH);
    EXPECT_FLOAT_EQ(game.pixelOffsetX, r.pixelOffsetX);
    EXPECT_FLOAT_EQ(game.pixelOffsetY, r.pixelOffsetY);
    EXPECT_EQ(game.windowWidth, 1920);
    EXPECT_EQ(game.windowHeight, 1080);
  }
}

TEST_F(WindowTest, TheWindowCentreIsTheScreenCentreForEveryTate) {
  Set("Video", "Fullscreen", "false");
  Set("Video", "WidthWindowed", "640");
  Set("Video", "HeightWindowed", "480");
  Open();
  // Away first: a new server's pointer may already rest at the centre.
  SDL_WarpMouseInWindow(game.gameWindow->Window, 10, 10);
  ASSERT_TRUE(PointerReaches(10, 10)) << "the server did not move the pointer";
  SDL_WarpMouseInWindow(game.gameWindow->Window, 320, 240);
  ASSERT_TRUE(PointerReaches(320, 240)) << "the server did not move the pointer";
  for (int tate = 0; tate < 4; ++tate) {
    SCOPED_TRACE(tate);
    Set("Video", "Tate", std::to_string(tate).c_str());
    const NVec2 p = game.GetGameMousePos(false);
    EXPECT_NEAR(p.x, game.screenWidth * 0.5f, 1e-3);
    EXPECT_NEAR(p.y, game.screenHeight * 0.5f, 1e-3);
    const NVec2 n = game.GetGameMousePos(true);
    EXPECT_NEAR(n.x, 0, 1e-5);
    EXPECT_NEAR(n.y, 0, 1e-5);
  }
}

TEST_F(WindowTest, CursorCaptureFollowsLockCursorAndThePause) {
  Set("Video", "Fullscreen", "false");
  Set("Video", "WidthWindowed", "640");
  Set("Video", "HeightWindowed", "480");
  Open();
  ASSERT_TRUE(TakesFocus()) << "the window never had the input focus";
  SDL_Window* window = game.gameWindow->Window;
  // Released (paused) and not locked: the grab is left as it is.
  game.cursorReleased = true;
  SDL_SetWindowGrab(window, SDL_FALSE);
  game.LockCursor(false);
  EXPECT_EQ(SDL_GetWindowGrab(window), SDL_FALSE);
  // Locked: grabbed even while paused; unlocking lets go.
  Set("Input", "LockCursor", "true");
  EXPECT_EQ(SDL_GetWindowGrab(window), SDL_TRUE);
  Set("Input", "LockCursor", "false");
  EXPECT_EQ(SDL_GetWindowGrab(window), SDL_FALSE);
  // Not released: captured.
  game.cursorReleased = false;
  game.LockCursor(false);
  EXPECT_EQ(SDL_GetWindowGrab(window), SDL_TRUE);
  // Nothing is captured before the window is live.
  SDL_SetWindowGrab(window, SDL_FALSE);
  game.windowLive = false;
  game.LockCursor(true);
  EXPECT_EQ(SDL_GetWindowGrab(window), SDL_FALSE);
}

TEST_F(WindowTest, AWindowPartlyOffTheDesktopIsCentredAgain) {
  Set("Video", "Fullscreen", "false");
  Set("Video", "WidthWindowed", "640");
  Set("Video", "HeightWindowed", "480");
  Open();
  SDL_Window* window = game.gameWindow->Window;
  SDL_SetWindowPosition(window, 100, 120);
  Settle();
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  if (x != 100 || y != 120) GTEST_SKIP() << "the server did not move the window";
  game.SetCurrentWindowStyle(false);
  Settle();
  SDL_GetWindowPosition(window, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(100, 120));

  SDL_SetWindowPosition(window, game.desktopWidth - 100, 50);
  Settle();
  game.SetCurrentWindowStyle(false);
  Settle();
  SDL_GetWindowPosition(window, &x, &y);
  EXPECT_EQ(std::make_pair(x, y),
            std::make_pair((game.desktopWidth - 640) / 2, (game.desktopHeight - 480) / 2));
}
