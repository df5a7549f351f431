// The input folder's entries in the application frame and the game object's
// control hooks that go through them.
#include "engine/input/NInputServices.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/app/NAppServices.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NStartup.h"
#include "engine/app/NVideoModes.h"
#include "engine/entity/NControlInterface.h"
#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NLocInterface.h"
#include "engine/input/NControllerComponent.h"
#include "engine/input/NInputRecorder.h"
#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

using input_test::N;

namespace {

// The engine's game object with nothing overridden.
class PlainGame : public NBaseGame {
 public:
  // Answering false keeps the game object's logging off. It is the one override, so the control
  // hooks under test run as the base class has them.
  bool DoLogging() override { return false; }
};

// Puts a bare game object in as the core instance and lets Install fill the static entry tables.
// Those tables and the singletons outlive a test, so TearDown has to empty them one by one;
// otherwise the next test would start with entries and objects left over from this one.
class InputServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both singletons go first, so bindings or key states left by an earlier test cannot reach
    // this one.
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    previous_ = NCore::Instance;
    NCore::Instance = &game;
    NInputServices::Install();
  }
  void TearDown() override {
    NAppServices::Reset();
    NSettingsServices::Reset();
    NVideoServices::Reset();
    // Steps 12, 15 and 16 are the shut-down slots that Install fills: they destroy the recorder,
    // the control configuration and the input handler.
    NShutdown::SetStep(12, nullptr);
    NShutdown::SetStep(15, nullptr);
    NShutdown::SetStep(16, nullptr);
    NControlInterface::SetInstance(nullptr);
    NDefaultCreationCallbacks::RegisterHandler(NPlayerControllerComponent::StaticGetClassName(), nullptr);
    NDefaultCreationCallbacks::RegisterHandler(NAIControllerComponent::StaticGetClassName(), nullptr);
    // Same order as the shut-down steps: recorder, then configuration, then handler.
    NInputRecorder::DestroyInstance();
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
    // The game is a member and dies with the fixture right after this, so the core pointer must
    // stop referring to it here.
    NCore::Instance = previous_;
  }

  trov_test::TempUserFolder folder;
  PlainGame game;

 private:
  NCore* previous_ = nullptr;
};

TEST_F(InputServices, InstallFillsTheFrameEntries) {
  // The comparisons are all evaluated before the first pass of the loop, so the list is a snapshot
  // of the entries as Install left them.
  for (bool filled : {NAppServices::PollInput != nullptr,
                      NAppServices::GetHighLevelDevice != nullptr,
                      NAppServices::TickControls != nullptr,
                      NAppServices::InputInit != nullptr,
                      NAppServices::InputDeinit != nullptr,
                      NAppServices::GetRecorderMode != nullptr,
                      NAppServices::GetRecorderFixedDelta != nullptr,
                      NAppServices::SelectJoystickByGUID != nullptr,
                      NAppServices::SelectPreferredJoystick != nullptr,
                      NAppServices::GetSelectedJoystickGUID != nullptr,
                      NAppServices::CreateEngineControls != nullptr,
                      NAppServices::SetUpEngineControlBindings != nullptr,
                      NAppServices::LoadControlFile != nullptr,
                      NAppServices::SaveControlFile != nullptr,
                      NAppServices::SetDefaultPrimaryDevice != nullptr,
                      NSettingsServices::SetMouseMultiplier != nullptr,
                      NSettingsServices::SetRecorderFixedDelta != nullptr,
                      NVideoServices::ChangeCooperativeLevel != nullptr,
                      NShutdown::Steps[12] != nullptr,
                      NShutdown::Steps[15] != nullptr,
                      NShutdown::Steps[16] != nullptr,
                      NControlInterface::Instance != nullptr,
                      NDefaultCreationCallbacks::GetHandler(N("NPlayerControllerComponent")) != nullptr,
                      NDefaultCreationCallbacks::GetHandler(N("NAIControllerComponent")) != nullptr})
    EXPECT_TRUE(filled);

  // The multiplier value -1 reaches the handler as a scale of 0.5. Since the scale is a field of
  // the handler, the setting has to be remembered outside it to survive the rebuild below.
  NSettingsServices::SetMouseMultiplier(MouseScalarMultiplier(-1));
  EXPECT_FLOAT_EQ(NInputHandler::GetInstance()->mouseScale, 0.5f);
  // The menus rebuild the handler; the new one keeps the speed.
  NAppServices::InputDeinit();
  EXPECT_EQ(NInputHandler::Instance, nullptr);
  NAppServices::InputInit();
  EXPECT_FLOAT_EQ(NInputHandler::GetInstance()->mouseScale, 0.5f);
  EXPECT_EQ(NAppServices::GetSelectedJoystickGUID(), gNullStr);
}

TEST_F(InputServices, TheGameObjectBuildsLoadsAndSavesTheEngineControls) {
  // Creating the controls only builds the groups and their named controls. Accept has no inputs
  // until bindings are loaded or the defaults are set up.
  game.CreateControls();
  NControlConfig* config = NControlConfig::GetInstance();
  ASSERT_EQ(config->GetNumGroups(), 5);
  EXPECT_TRUE(config->GetControl(N("Menus"), N("Accept"))->inputs.empty());

  // The first start writes the defaults to the per-user folder.
  game.LoadControlBindings();
  const std::string path = folder.prefPath("Hollowbrine", "TROV Base Game") + "Config/ControlBindings.bnd";
  ASSERT_TRUE(trov_test::Exists(path));
  EXPECT_EQ(config->GetControl(N("Menus"), N("Accept"))->inputs.size(), 6u);
  // Kept to show at the end that the saved file differs from the one the first start wrote.
  const trov_test::Bytes defaults = trov_test::ReadFileBytes(path);

  // Accept goes from six inputs to seven, and the seven are saved. The reset brings it back to
  // six, so the seven seen after loading can only come from the file. Loading also replaces the
  // inputs in force: adding the saved seven to the six would give thirteen.
  config->AddInputForControl(N("Menus"), N("Accept"), NDefinedInput::Button(ButtonCode_Key, 4));
  NAppServices::SaveControlFile(path.c_str());
  config->ResetToDefaults();
  EXPECT_EQ(config->GetControl(N("Menus"), N("Accept"))->inputs.size(), 6u);
  game.LoadControlBindings();
  EXPECT_EQ(config->GetControl(N("Menus"), N("Accept"))->inputs.size(), 7u);
  EXPECT_NE(trov_test::ReadFileBytes(path), defaults);
}

// Follows a key from the handler's state through the controls' tick to the interface that entities
// ask. The key state is written by hand after the poll, because another poll would take a fresh
// reading and move this one to the previous state.
TEST_F(InputServices, PollingAndTickingReachTheControlsAndTheEntitySeam) {
  game.CreateControls();
  game.SetUpDefaultControlBindings();
  NAppServices::PollInput(1.0f / 60, 0);
  NInputHandler* handler = NInputHandler::GetInstance();
  // A down edge needs the key up in the previous reading and down in the current one. Making both
  // readings equal first leaves key 40 as their only difference.
  handler->previousState = handler->currentState;
  handler->currentState.keys[40] = 1;
  NAppServices::TickControls(1.0f / 60, 1, 1);

  NControlInterface* seam = NControlInterface::Instance;
  ASSERT_NE(seam, nullptr);
  // The default bindings give key 40 to Accept and not to Cancel, so just one of the two shows an
  // edge.
  EXPECT_TRUE(seam->IsDownEdge(N("Menus"), N("Accept"), 0.5f));
  EXPECT_FALSE(seam->IsDownEdge(N("Menus"), N("Cancel"), 0.5f));
  EXPECT_TRUE(seam->IsKeyDown(40));
  EXPECT_FALSE(seam->IsKeyDown(41));
  // Numbers on either side of 0 to 255 must read as not held, just like a key that is up.
  EXPECT_FALSE(seam->IsKeyDown(-1));
  EXPECT_FALSE(seam->IsKeyDown(256));
  EXPECT_EQ(NAppServices::GetHighLevelDevice(), HLD_KeyboardMouse);

  // Shut-down: the configuration goes with the seam, then the handler.
  NShutdown::Steps[15]();
  EXPECT_EQ(NControlConfig::Instance, nullptr);
  EXPECT_EQ(NControlInterface::Instance, nullptr);
  NShutdown::Steps[16]();
  EXPECT_EQ(NInputHandler::Instance, nullptr);
}

TEST_F(InputServices, TheFrameReadsTheRecordersModeAndStep) {
  // Asking makes no recorder: none is idle.
  EXPECT_EQ(NAppServices::GetRecorderMode(), 0);
  // With no recorder the step is 0. The instance pointer is checked directly afterwards, as
  // fetching the recorder through GetInstance would create it.
  EXPECT_EQ(NAppServices::GetRecorderFixedDelta(), 0.0f);
  EXPECT_EQ(NInputRecorder::Instance, nullptr);

  // The frame-rate setting hands its recording step over, making the recorder.
  NSettingsServices::SetRecorderFixedDelta(0.025f);
  ASSERT_NE(NInputRecorder::Instance, nullptr);
  NInputRecorder* recorder = NInputRecorder::Instance;
  // The modes are the recorder's states as numbers: 0 idle, 1 recording, 2 playing. While
  // recording, the step handed to the frame is the 0.025 set above.
  recorder->ToggleRecording();
  EXPECT_EQ(NAppServices::GetRecorderMode(), 1);
  EXPECT_EQ(NAppServices::GetRecorderFixedDelta(), 0.025f);
  // Recording is stopped before playback starts because the lead-in is only used from idle.
  // Toggling playback during a recording would start it at once, and the step would then be 0.025
  // instead of 0.
  recorder->ToggleRecording();
  recorder->TogglePlayback();
  EXPECT_EQ(NAppServices::GetRecorderMode(), 2);
  // The lead-in holds the game still.
  EXPECT_EQ(NAppServices::GetRecorderFixedDelta(), 0.0f);

  // After the recorder is destroyed the mode query must fall back to 0 instead of using the old
  // object.
  NShutdown::Steps[12]();
  EXPECT_EQ(NInputRecorder::Instance, nullptr);
  EXPECT_EQ(NAppServices::GetRecorderMode(), 0);
}

// Names by section: keys plainly, controller buttons as glyph markup.
class SectionLoc : public NLocInterface {
 public:
  // Only the section decides the answer, so the returned text tells which device's input the
  // lookup was made for.
  NString GetString(NHashedString, NHashedString section, NHashedString) override {
    return NString(section == NDefinedInput::XboxSectionString ? "<img>xbox:a<img>" : "Return");
  }
};

TEST_F(InputServices, TheEntitySeamShowsTheBestInputAsAPromptWould) {
  SectionLoc loc;
  NLocInterface::SetInstance(&loc);
  game.CreateControls();
  game.SetUpDefaultControlBindings();
  NControlConfig* config = NControlConfig::GetInstance();
  NControlInterface* seam = NControlInterface::Instance;
  ASSERT_NE(seam, nullptr);

  // The primary device decides which of Accept's inputs is shown: a key here, a controller button
  // after the switch below.
  config->primaryDevice = HLD_KeyboardMouse;
  EXPECT_EQ(std::string(seam->GetControlString(N("Menus"), N("Accept")).text), "Return");
  config->primaryDevice = HLD_GameController;
  // The expected text goes through the same markup resolution, so the check does not depend on
  // what a glyph turns into.
  EXPECT_EQ(seam->GetControlString(N("Menus"), N("Accept")), NString::ResolveMarkup(NString("<img>xbox:a<img>")));
  // An unknown control gives an empty string, not an error.
  EXPECT_EQ(seam->GetControlString(N("Menus"), N("NoSuchControl")).length, 0);
  // The text source is a local of this test, so the global pointer is cleared before it goes out
  // of scope.
  NLocInterface::SetInstance(nullptr);
}

}  // namespace
