// The engine's pause and settings menus in the running base program, driven
// by keys pressed through the X server: Escape pauses into the pause menu,
// Options leads to the video menu, where a new resolution is confirmed (the
// window takes it and the settings hold it) and a second change is dropped
// with No; the audio menu's master slider reaches the mixer, the brightness
// slider brightens the calibration picture through the final pass, and the
// colour-filter menu stores its strength and type. Every menu is drawn:
// each of its texts is read back from the window.
//
// A second run goes pause, options, controls: a key pressed in the capture
// menu rebinds the console's control and the list shows it, a virtual
// joystick attached before the joysticks menu opens is listed and chosen,
// and the bindings file written at exit holds the new key.
//
// With TROV_SCREENSHOT_DIR set, each menu's frame is also written there as a
// BMP named after the menu.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/NBaseGame.h"
#include "engine/app/NConfigFile.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/audio/NAudioMgr.h"
#include "engine/core/NStreamMgr.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NEngineControls.h"
#include "engine/input/NInputHandler.h"
#include "engine/ui/NDefaultAccessibilityMenu.h"
#include "engine/ui/NDefaultAudioMenu.h"
#include "engine/ui/NDefaultBindingMenu.h"
#include "engine/ui/NDefaultBrightnessMenu.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NDefaultControlGroupsMenu.h"
#include "engine/ui/NDefaultControlsTopMenu.h"
#include "engine/ui/NDefaultJoysticksMenu.h"
#include "engine/ui/NDefaultOptionsMenu.h"
#include "engine/ui/NDefaultPauseMenu.h"
#include "engine/ui/NDefaultVideoMenu.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"
#include "tests/tools/demo/DemoKeyboard.h"
#include "tools/demo/DemoGame.h"

namespace {

NHashedString H(const char* text) { return NHashedString(text); }

// The window's last presented frame, top row first, RGBA.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[size_t((y * width + x) * 4)]; }
};

Frame ReadFrame(NBaseGame* game) {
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

void SaveScreenshot(Frame frame, const char* name) {
  const char* dir = std::getenv("TROV_SCREENSHOT_DIR");
  if (!dir) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.rgba.data(), frame.width, frame.height, 32,
                                                            frame.width * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) return;
  SDL_SaveBMP(surface, (std::string(dir) + "/" + name + ".bmp").c_str());
  SDL_FreeSurface(surface);
}

// Window pixel of a menu-space point: the inverse of the menus' mapping.
void ToWindow(NBaseGame* game, float x, float y, int& px, int& py) {
  px = int(x / game->pixelToInterfaceX - game->pixelOffsetX);
  py = int(y / game->pixelToInterfaceY - game->pixelOffsetY);
}

// Bright pixels inside a widget's box: its text, in any state colour.
int LitPixels(NBaseGame* game, const Frame& frame, const NMenuBounds& b) {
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

class DemoSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string configDir = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/";
    ASSERT_EQ(std::system(("mkdir -p '" + configDir + "'").c_str()), 0);
    ASSERT_TRUE(trov_test::WriteFileText(configDir + "Config.ini",
                                         "FixedEngineFPS: 60\r\n[Video]\r\nFullscreen: false\r\n"
                                         "WidthWindowed: 320\r\nHeightWindowed: 240\r\n"));
    NStreamMgr::GetInstance()->AddSourceFolder(TROV_TEST_RUNTIME_DIR);
    InstallDemoServices();
    game = NewDemoGame();
    NCore::Instance = game;
    game->preinit();
    ASSERT_TRUE(NStartup::Succeeded);
    game->init();
    game->postinit();
    Frames(120);
    keyboard = std::make_unique<demo_test::Keyboard>(game->gameWindow ? game->gameWindow->Window : nullptr);
    ASSERT_TRUE(keyboard->Usable());
  }
  void TearDown() override {
    if (!game) return;
    game->QuitGame();
    game->deinit();
    delete game;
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

  trov_test::TempUserFolder folder;
  NBaseGame* game = nullptr;
  std::unique_ptr<demo_test::Keyboard> keyboard;
};

}  // namespace

TEST_F(DemoSettings, PauseLeadsThroughTheSettingsMenusWhichStoreAndApplyTheirChoices) {
  // Pause, then Options.
  Tap(XK_Escape);
  ASSERT_TRUE(Top<NDefaultPauseMenu>());
  EXPECT_TRUE(game->GamePaused());
  ExpectDrawn("pause");
  Tap(XK_Down);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultOptionsMenu>());
  ExpectDrawn("options");

  // Video: down from Back wraps to the resolution, one step right, then
  // leaving asks; Yes (two to the left of Cancel) applies it.
  Tap(XK_Down);
  Tap(XK_Return);
  NDefaultVideoMenu* video = Top<NDefaultVideoMenu>();
  ASSERT_TRUE(video);
  ExpectDrawn("video");
  Tap(XK_Down);
  ASSERT_EQ(video->Selected()->Name, H("Spinner_AvailRes"));
  Tap(XK_Right);
  ASSERT_TRUE(video->ChangesPending);
  const ScreenResolution chosen = video->Resolutions[unsigned(video->ResolutionIndex)];
  ASSERT_NE(chosen.width, 320u);
  Tap(XK_Escape);
  NDefaultConfirmationMenu* question = Top<NDefaultConfirmationMenu>();
  ASSERT_TRUE(question);
  ExpectDrawn("video-confirm");
  Tap(XK_Left);
  Tap(XK_Left);
  ASSERT_EQ(question->SelectedIndex, 0);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultOptionsMenu>());
  EXPECT_EQ(IntSetting("Video", "WidthWindowed"), int(chosen.width));
  EXPECT_EQ(IntSetting("Video", "HeightWindowed"), int(chosen.height));
  int w = 0, h = 0;
  SDL_GetWindowSize(game->gameWindow->Window, &w, &h);
  EXPECT_EQ(w, int(chosen.width));
  EXPECT_EQ(h, int(chosen.height));
  EXPECT_EQ(game->windowWidth, int(chosen.width));
  // The options menu, drawn at the new size.
  ExpectDrawn("options-after-video");

  // Video again: another step, then No leaves the applied size as it was.
  Tap(XK_Return);
  video = Top<NDefaultVideoMenu>();
  ASSERT_TRUE(video);
  Tap(XK_Down);
  Tap(XK_Right);
  Tap(XK_Escape);
  ASSERT_TRUE(Top<NDefaultConfirmationMenu>());
  Tap(XK_Left);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultOptionsMenu>());
  EXPECT_EQ(IntSetting("Video", "WidthWindowed"), int(chosen.width));
  SDL_GetWindowSize(game->gameWindow->Window, &w, &h);
  EXPECT_EQ(w, int(chosen.width));

  // Audio: up from Back to the master volume, one step right; the mixer has it.
  Tap(XK_Down);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultAudioMenu>());
  ExpectDrawn("audio");
  for (int i = 0; i < 3; ++i) Tap(XK_Up);
  Tap(XK_Right);
  EXPECT_FLOAT_EQ(Setting("Audio", "MasterVolume"), 0.75f);
  EXPECT_FLOAT_EQ(NAudioMgr::GetInstance()->MasterVolume, 0.75f);
  Tap(XK_Escape);
  ASSERT_TRUE(Top<NDefaultOptionsMenu>());

  // Brightness, from the video menu: up twice from Back. The picture's red
  // bar darkens by the new factor once the slider moves.
  Tap(XK_Up);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultVideoMenu>());
  Tap(XK_Up);
  Tap(XK_Up);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultBrightnessMenu>());
  ExpectDrawn("brightness");
  // The picture stands where its material puts it: the red bar (picture
  // x 8 to 48, y 120 to 152) and the fourth grey step (level 109 of 255,
  // x 98 to 128, y 8 to 48).
  Frame frame = ReadFrame(game);
  const uint8_t* red = CalibrationPixel(frame, 28, 136);
  EXPECT_GT(red[0], 240);
  EXPECT_LT(red[1] + red[2], 20);
  EXPECT_NEAR(CalibrationPixel(frame, 113, 28)[0], 109, 3);
  // Up to the slider, six steps right: +0.32. The final pass raises every
  // level to the power of the factor 2^-0.32, so the grey step brightens.
  Tap(XK_Up);
  for (int i = 0; i < 6; ++i) Tap(XK_Right);
  EXPECT_NEAR(Setting("Video", "Brightness"), 0.32f, 1e-5f);
  const float factor = std::pow(2.0f, -0.32f);
  EXPECT_NEAR(game->brightnessFactor, factor, 1e-5f);
  frame = ReadFrame(game);
  SaveScreenshot(frame, "brightness-raised");
  EXPECT_NEAR(CalibrationPixel(frame, 113, 28)[0], 255 * std::pow(109 / 255.0f, factor), 3);
  Tap(XK_Escape);
  ASSERT_TRUE(Top<NDefaultVideoMenu>());

  // Colour filters: down from Brightness, still selected; Tab moves in list
  // order, so: the correction strength, a step right, then on to the type,
  // a step right.
  Tap(XK_Down);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultAccessibilityMenu>());
  ExpectDrawn("accessibility");
  Tap(XK_Tab);
  Tap(XK_Right);
  EXPECT_NEAR(Setting("Accessibility", "ColorBlindCorrection"), 0.05f, 1e-5f);
  Tap(XK_Tab);
  Tap(XK_Tab);
  Tap(XK_Right);
  EXPECT_EQ(IntSetting("Accessibility", "ColorBlindType"), 1);

  // All the way back out, and play goes on.
  for (int i = 0; i < 4; ++i) Tap(XK_Escape);
  EXPECT_TRUE(NMenuMgr::Instance->Empty());
  EXPECT_FALSE(game->GamePaused());
}

TEST_F(DemoSettings, TheInputMenusRebindAControlAndChooseAJoystick) {
  // Pause, Options, then Controls (the fourth entry).
  Tap(XK_Escape);
  Tap(XK_Down);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultOptionsMenu>());
  for (int i = 0; i < 3; ++i) Tap(XK_Down);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultControlsTopMenu>());
  ExpectDrawn("controls");

  // Bindings: up from Back through the groups to "Utility", shown; right to
  // its one control, whose capture menu takes the next key.
  Tap(XK_Return);
  NDefaultControlGroupsMenu* groups = Top<NDefaultControlGroupsMenu>();
  ASSERT_TRUE(groups);
  ExpectDrawn("control-groups");
  Tap(XK_Up);
  Tap(XK_Up);
  Tap(XK_Return);
  ASSERT_EQ(NControlConfig::GetInstance()->GetGroupName(groups->ShownGroupIndex), H("Utility"));
  Tap(XK_Right);
  ASSERT_EQ(groups->SelectedIndex, groups->FirstControlIndex);
  Tap(XK_Return);
  ASSERT_TRUE(Top<NDefaultBindingMenu>());
  ExpectDrawn("binding");
  // Return, which chose the control, was not taken while it was held.
  Tap(XK_f);
  ASSERT_EQ(Top<NGameMenu>(), groups);
  const NMenuButton* row = groups->Buttons[unsigned(groups->FirstControlIndex)];
  const std::string line(row->Caption.text, size_t(row->Caption.length));
  EXPECT_EQ(line, "Open console: `, Lang 5, F");
  ExpectDrawn("control-groups-rebound");

  // Back to the controls menu; a joystick arrives; Joysticks lists it.
  Tap(XK_Escape);
  ASSERT_TRUE(Top<NDefaultControlsTopMenu>());
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  desc.naxes = 2;
  desc.nbuttons = 4;
  desc.vendor_id = 0x1234;
  desc.product_id = 0x5678;
  desc.name = "Virtual Stick";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  Tap(XK_Down);
  Tap(XK_Down);
  Tap(XK_Return);
  NDefaultJoysticksMenu* joysticks = Top<NDefaultJoysticksMenu>();
  ASSERT_TRUE(joysticks);
  ExpectDrawn("joysticks");
  // The rows from the top: the device (chosen by preference at the input
  // restart), None; Back is selected below them. Choose None, then the device.
  const int rows = int(joysticks->Devices.size());
  ASSERT_GE(rows, 1);
  int stick = -1;
  for (int i = 0; i < rows; ++i)
    if (joysticks->Devices[unsigned(i)].name == H("Virtual Stick")) stick = i + 2;
  ASSERT_GE(stick, 2);
  for (int i = joysticks->SelectedIndex; i != rows + 2; i = joysticks->SelectedIndex) {
    const int before = i;
    Tap(XK_Up);
    ASSERT_NE(joysticks->SelectedIndex, before) << "the selection does not reach None";
  }
  Tap(XK_Return);
  EXPECT_EQ(NInputHandler::GetInstance()->selectedIndex, -1);
  EXPECT_FALSE(NInputHandler::sJoystick);
  while (joysticks->SelectedIndex > stick) Tap(XK_Up);
  Tap(XK_Return);
  EXPECT_TRUE(NInputHandler::sJoystick);
  EXPECT_EQ(NConfigFile::GetInstance()->GetVariableValue_String(H("Input"), H("Controller")), H("12345678_ff"));
  const NMenuButton* chosen = joysticks->Buttons[unsigned(stick)];
  EXPECT_EQ(std::string(chosen->Caption.text, size_t(chosen->Caption.length)), "> Virtual Stick");

  // Out of the menus and out of the game: the bindings file has the key.
  for (int i = 0; i < 4; ++i) Tap(XK_Escape);
  EXPECT_TRUE(NMenuMgr::Instance->Empty());
  game->QuitGame();
  game->deinit();
  delete game;
  game = nullptr;
  NCore::Instance = nullptr;
  SDL_JoystickDetachVirtual(device);
  NControlConfig saved;
  NEngineControls::CreateControls(saved);
  const std::string path = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/ControlBindings.bnd";
  ASSERT_TRUE(saved.LoadControlFile(path.c_str()));
  const NInputControl* console = saved.GetControl(H("Utility"), H("OpenConsole"));
  ASSERT_TRUE(console);
  ASSERT_EQ(console->inputs.size(), 3u);
  EXPECT_EQ(console->inputs[2].kind, InputKind_Button);
  EXPECT_EQ(console->inputs[2].code, ButtonCode_Key);
  EXPECT_EQ(console->inputs[2].Index(), 9);
}
