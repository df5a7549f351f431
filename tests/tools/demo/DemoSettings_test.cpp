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
// BMP named after the menu (see DemoMenuFixture.h).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/NAudioMgr.h"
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
#include "tests/tools/demo/DemoMenuFixture.h"

namespace {
using DemoSettings = demo_test::DemoMenus;
using demo_test::Frame;
using demo_test::H;
using demo_test::ReadFrame;
using demo_test::SaveScreenshot;
}  // namespace

TEST_F(DemoSettings, PauseLeadsThroughTheSettingsMenusWhichStoreAndApplyTheirChoices) {
  InItsOwnProcess([&] {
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

    // Colour filters: down from Brightness, still selected. With the arrows
    // alone, as a pad goes: down from Back to the type, a step right; down
    // to the correction strength, a step right; down to the simulation's.
    Tap(XK_Down);
    Tap(XK_Return);
    ASSERT_TRUE(Top<NDefaultAccessibilityMenu>());
    ExpectDrawn("accessibility");
    Tap(XK_Down);
    Tap(XK_Right);
    EXPECT_EQ(IntSetting("Accessibility", "ColorBlindType"), 1);
    Tap(XK_Down);
    Tap(XK_Right);
    EXPECT_NEAR(Setting("Accessibility", "ColorBlindCorrection"), 0.05f, 1e-5f);
    Tap(XK_Down);
    Tap(XK_Right);
    EXPECT_NEAR(Setting("Accessibility", "ColorBlindSimulation"), 0.05f, 1e-5f);

    // All the way back out, and play goes on.
    for (int i = 0; i < 4; ++i) Tap(XK_Escape);
    EXPECT_TRUE(NMenuMgr::Instance->Empty());
    EXPECT_FALSE(game->GamePaused());
  });
}

TEST_F(DemoSettings, TheInputMenusRebindAControlAndChooseAJoystick) {
  InItsOwnProcess([&] {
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
  });
}
