// The whole life cycle with input installed, in a real window, with a
// virtual pad attached: the saved pad is chosen at start, a press of its A
// button reaches "Menus" "Accept" in the next frame, and shut-down writes the
// bindings and the pad's id. Shut-down ends the process's engine state, so
// this runs in an executable of its own.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NStartup.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/input/NInputServices.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

class PadGame : public NBaseGame {
 public:
  void preinit() override {
    NBaseGame::preinit();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = 0x045E;
    desc.product_id = 0x028E;
    desc.name = "Virtual Pad";
    attached = SDL_JoystickAttachVirtualEx(&desc) >= 0;
  }
  void update_engine() override {
    NBaseGame::update_engine();
    NControlConfig* controls = NControlConfig::GetInstance();
    if (controls->IsDownEdge(NHashedString("Menus"), NHashedString("Accept"), 0.5f))
      acceptFrames.push_back(frames);
    if (frames == 0) primaryAtStart = controls->primaryDevice;
    if (frames == kPressFrame && NInputHandler::sGameController) {
      SDL_Joystick* pad = SDL_GameControllerGetJoystick(NInputHandler::sGameController);
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    }
    ++frames;
    if (frames == kFrames) {
      SDL_Event close;
      SDL_zero(close);
      close.type = SDL_QUIT;
      SDL_PushEvent(&close);
    }
  }
  static constexpr int kPressFrame = 2;
  static constexpr int kFrames = 6;
  bool attached = false;
  int frames = 0;
  int32_t primaryAtStart = 0;
  std::vector<int> acceptFrames;
};

TEST(InputLifeCycle, APadPressReachesTheControlsAndShutDownSavesTheBindings) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  trov_test::TempUserFolder folder;
  const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";

  NInputServices::Install();
  PadGame* game = new PadGame;
  NCore::Instance = game;
  game->run(nullptr, nullptr, "", 1);
  const bool attached = game->attached;
  const int32_t primary = game->primaryAtStart;
  const std::vector<int> acceptFrames = game->acceptFrames;
  delete game;
  NCore::Instance = nullptr;

  ASSERT_TRUE(attached);
  // Chosen by preference at start; the primary device follows it.
  EXPECT_EQ(primary, HLD_GameController);
  // Pressed during frame 2; the next frame's poll and tick see it once.
  EXPECT_EQ(acceptFrames, std::vector<int>{PadGame::kPressFrame + 1});

  const trov_test::Bytes config = trov_test::ReadFileBytes(configDir + "Config.ini");
  const std::string text(config.begin(), config.end());
  EXPECT_NE(text.find("Controller: 045e028e_00\r\n"), std::string::npos) << text;
  const trov_test::Bytes bindings = trov_test::ReadFileBytes(configDir + "ControlBindings.bnd");
  ASSERT_GE(bindings.size(), 16u);
  EXPECT_EQ(std::string(bindings.begin(), bindings.begin() + 4), "xbnd");

  // The input singletons went at their steps.
  bool configStep = false, handlerStep = false;
  for (int step : NShutdown::LastRun) {
    configStep |= step == 15;
    handlerStep |= step == 16;
  }
  EXPECT_TRUE(configStep);
  EXPECT_TRUE(handlerStep);
  EXPECT_EQ(NControlConfig::Instance, nullptr);
  EXPECT_EQ(NInputHandler::Instance, nullptr);
}

}  // namespace
