// The in-game console in the running base program, in a real window: the
// console key opens it over the game, keys pressed through the X server type
// a command as SDL text input, Tab completes it, Return runs it and its
// output shows in the console, the entered line is remembered in
// "ConsoleMemory.txt", the frames with the console open draw it without heap
// allocations, and Ctrl+C and Ctrl+V reach the system clipboard.
//
// With TROV_SCREENSHOT set, the frame with the command's output is also
// written there as a BMP.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NStreamMgr.h"
#include "engine/present2d/NConsoleBackdrop.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/ui/NGameConsole.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/demo/DemoKeyboard.h"
#include "tools/demo/DemoGame.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// The window's last presented frame, top row first, RGBA.
std::vector<uint8_t> ReadFrame() {
  std::vector<uint8_t> bottomUp(size_t(kWidth * kHeight * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(&topDown[size_t(y * kWidth * 4)], &bottomUp[size_t((kHeight - 1 - y) * kWidth * 4)],
                size_t(kWidth * 4));
  return topDown;
}

const uint8_t* Pixel(const std::vector<uint8_t>& frame, int x, int y) {
  return &frame[size_t((y * kWidth + x) * 4)];
}

// Near-white pixels in rows [top, bottom): the console's own text.
int WhitePixels(const std::vector<uint8_t>& frame, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = Pixel(frame, x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++n;
    }
  return n;
}

void SaveScreenshot(std::vector<uint8_t> frame, const char* path) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kWidth, kHeight, 32, kWidth * 4,
                                                            SDL_PIXELFORMAT_ABGR8888);
  if (!surface) return;
  SDL_SaveBMP(surface, path);
  SDL_FreeSurface(surface);
}

KeySym KeyOf(char c) { return c == ' ' ? XK_space : KeySym(XK_a + (c - 'a')); }

TEST(DemoConsole, TheConsoleKeyOpensAConsoleThatRunsTypedCommands) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";
  ASSERT_NO_THROW(std::filesystem::create_directories(configDir));
  ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini",
                                       "QuickStart: true\r\nFixedEngineFPS: 60\r\n[Video]\r\nFullscreen: false\r\n"
                                       "WidthWindowed: 320\r\nHeightWindowed: 240\r\n"));
  // A line remembered by an earlier run.
  ASSERT_TRUE(
      trov_test::WriteFileText(configDir + "ConsoleMemory.txt", "MemoryLine00: listconfigsections\r\n"));
  NStreamMgr::GetInstance()->AddSourceFolder(trov_test::RuntimeDir().c_str());
  InstallDemoServices();
  NBaseGame* game = NewDemoGame();
  NCore::Instance = game;
  game->preinit();
  ASSERT_TRUE(NStartup::Succeeded);
  game->init();
  game->postinit();

  auto frames = [game](int n) {
    for (int i = 0; i < n && game->isRunning(); ++i) game->runFrame();
  };
  frames(120);
  NGameConsole* console = NGameConsole::Instance;
  ASSERT_NE(console, nullptr);
  EXPECT_STREQ(console->memory[0], "listconfigsections");
  EXPECT_EQ(std::strncmp(console->scrollback[20], "TROV Base Game ", 15), 0) << console->scrollback[20];
  EXPECT_FALSE(console->open);
  const std::vector<uint8_t> closed = ReadFrame();

  demo_test::Keyboard keyboard(game->gameWindow ? game->gameWindow->Window : nullptr);
  ASSERT_TRUE(keyboard.Usable());
  // The server delivers an event a frame or so late: a few frames each way.
  auto tap = [&](KeySym key) {
    keyboard.Send(key, true);
    frames(3);
    keyboard.Send(key, false);
    frames(3);
  };

  tap(XK_grave);
  ASSERT_TRUE(console->open);
  EXPECT_TRUE(game->GamePaused());
  ASSERT_NE(NInterfaceAssets::ConsoleBackdrop, nullptr);
  EXPECT_TRUE(NInterfaceAssets::ConsoleBackdrop->visible);
  // The console key's own character is not typed.
  EXPECT_STREQ(console->input, "");

  for (char c : std::string("vers")) tap(KeyOf(c));
  EXPECT_STREQ(console->input, "vers");
  // Tab completes the one command that starts so.
  tap(XK_Tab);
  EXPECT_STREQ(console->input, "version");
  tap(XK_Return);
  char version[260];
  game->GetProjectVersionIdentifier(version, sizeof version);
  EXPECT_STREQ(console->scrollback[22], "> version");
  EXPECT_STREQ(console->scrollback[23], version);
  EXPECT_STREQ(console->input, "");
  // Remembered after the earlier run's line, and saved at once.
  EXPECT_STREQ(console->memory[23], "version");
  const trov_test::Bytes bytes = trov_test::ReadFileBytes(configDir + "ConsoleMemory.txt");
  const std::string saved(bytes.begin(), bytes.end());
  EXPECT_NE(saved.find("MemoryLine00: listconfigsections\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MemoryLine01: version\r\n"), std::string::npos) << saved;

  // Steady frames with the console open draw it without allocating.
  std::size_t allocations = 0;
  {
    trov_test::ThreadAllocationScope scope;
    frames(120);
    allocations = scope.Count();
  }
  EXPECT_EQ(allocations, 0u);

  const std::vector<uint8_t> open = ReadFrame();
  if (const char* path = std::getenv("TROV_SCREENSHOT")) SaveScreenshot(open, path);
  // The panel darkens the top of the screen and the console's text is there.
  const uint8_t* before = Pixel(closed, kWidth - 2, 1);
  const uint8_t* after = Pixel(open, kWidth - 2, 1);
  EXPECT_LT(after[0] + after[1] + after[2], before[0] + before[1] + before[2]);
  const int lineHeight = game->GetDefaultConsoleFont()->GetLineHeight();
  EXPECT_GT(WhitePixels(open, 0, lineHeight * 9), 100);

  // Ctrl+C copies the output; Ctrl+V types the clipboard's first line.
  auto withControl = [&](KeySym key) {
    keyboard.Send(XK_Control_L, true);
    tap(key);
    keyboard.Send(XK_Control_L, false);
    frames(3);
  };
  withControl(XK_c);
  char* copied = SDL_GetClipboardText();
  const std::string copiedText = copied ? copied : "";
  SDL_free(copied);
  EXPECT_NE(copiedText.find("TROV Base Game 1.00.0000\r\n"), std::string::npos) << copiedText;
  EXPECT_NE(copiedText.find("\r\n> version\r\n"), std::string::npos) << copiedText;
  ASSERT_EQ(SDL_SetClipboardText("\n  \r\n  listconfigsections  \r\nsecond line\n"), 0);
  withControl(XK_v);
  EXPECT_STREQ(console->input, "listconfigsections");

  // Up brings the entered line back; the console key closes the console.
  tap(XK_Up);
  EXPECT_STREQ(console->input, "version");
  tap(XK_grave);
  EXPECT_FALSE(console->open);
  EXPECT_FALSE(game->GamePaused());
  EXPECT_FALSE(NInterfaceAssets::ConsoleBackdrop->visible);

  game->QuitGame();
  game->deinit();
  delete game;
  NCore::Instance = nullptr;
}

}  // namespace
