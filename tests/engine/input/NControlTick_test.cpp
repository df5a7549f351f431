// The control tick: edges, response ramps, the 2-D stick, repeats, the
// primary device and the recording channels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/input/NControlConfig.h"
#include "tests/engine/input/InputTestSupport.h"

using input_test::InputTest;
using input_test::kA;
using input_test::kD;
using input_test::kEscape;
using input_test::kQ;
using input_test::kReturn;
using input_test::kS;
using input_test::kW;
using input_test::N;

namespace {

// Fixture for the path from a polled device state through Tick to control values. PollKeys comes
// first, then any axes or mouse fields are set on the current state, then Tick reads them; its
// last argument chooses which groups move.
class ControlTick : public InputTest {
 protected:
  float Value(const char* group, const char* control) {
    const NNamedControl* c = config->GetNamedControl(N(group), N(control));
    // No case here expects -1, so a misspelt name fails the comparison instead of passing for an
    // idle control.
    return c ? c->value : -1.0f;
  }
  NNamedControl* Control(const char* group, const char* control) {
    return config->GetNamedControl(N(group), N(control));
  }
  // "Overworld" with its 2-D stick over four direction keys.
  NControl2D* RegisterOverworld() {
    // The third flag is false, so this group moves with mask 2, the game steps, and stays still
    // with mask 1.
    config->RegisterGroup(N("Overworld"), true, true, false, false);
    const std::pair<const char*, int> kMoves[] = {
        {"MoveNorth", kW}, {"MoveSouth", kS}, {"MoveEast", kD}, {"MoveWest", kA}};
    for (const auto& [name, key] : kMoves) {
      config->RegisterControl(N("Overworld"), N(name), false);
      config->AddInputForControl(N("Overworld"), N(name), NDefinedInput::Button(ButtonCode_Key, key));
    }
    // Comes last because the stick is refused until all four controls exist.
    return config->RegisterControl2D(N("Overworld"), N("MoveNorth"), N("MoveSouth"), N("MoveEast"),
                                     N("MoveWest"));
  }
};

TEST_F(ControlTick, AKeyPressGivesADownEdgeOnTheNextTickOfItsGroup) {
  UseEngineControls();
  PollKeys({kReturn});
  // Mask 1 moves the per-frame groups only; the same key state reaches "GameTimeSubs" with mask 2
  // below, and its edge is not lost.
  config->Tick(1.0f / 60, 1, 1);
  EXPECT_TRUE(config->IsDownEdge(N("Menus"), N("Accept"), 0.5f));
  EXPECT_TRUE(config->IsDownEdge(N("VisOnly"), N("PressStart"), 0.5f));
  EXPECT_FLOAT_EQ(Value("Menus", "Accept"), 1.0f);
  // "GameTimeSubs" moves with game steps only.
  EXPECT_FALSE(config->IsDown(N("GameTimeSubs"), N("Accept"), 0.5f));
  config->Tick(1.0f / 60, 1, 2);
  EXPECT_TRUE(config->IsDownEdge(N("GameTimeSubs"), N("Accept"), 0.5f));

  PollKeys({kReturn});
  config->Tick(1.0f / 60, 1.1f, 1);
  EXPECT_FALSE(config->IsDownEdge(N("Menus"), N("Accept"), 0.5f));
  EXPECT_TRUE(config->IsDown(N("Menus"), N("Accept"), 0.5f));

  PollKeys({});
  config->Tick(1.0f / 60, 1.2f, 1);
  EXPECT_TRUE(config->IsUpEdge(N("Menus"), N("Accept"), 0.5f));
  // IsUp reads the previous value, which is still 1 on the tick of the release. The next tick
  // copies the 0 across, and only then is the control up.
  EXPECT_FALSE(config->IsUp(N("Menus"), N("Accept"), 0.5f));
  config->Tick(1.0f / 60, 1.3f, 1);
  EXPECT_TRUE(config->IsUp(N("Menus"), N("Accept"), 0.5f));
  EXPECT_FLOAT_EQ(Value("Menus", "Accept"), 0.0f);
}

// An input is exclusive within one group only, so a single key can press controls in two groups in
// the same tick.
TEST_F(ControlTick, EscapeDrivesPauseAndCancelTogether) {
  UseEngineControls();
  PollKeys({kEscape});
  config->Tick(1.0f / 60, 1, 1);
  EXPECT_TRUE(config->IsDownEdge(N("General"), N("Pause"), 0.5f));
  EXPECT_TRUE(config->IsDownEdge(N("Menus"), N("Cancel"), 0.5f));
  EXPECT_FALSE(config->IsDown(N("Menus"), N("Accept"), 0.5f));
}

TEST_F(ControlTick, TwoHeldKeysRampTheCapAndReleasingOneDropsToOne) {
  config->RegisterGroup(N("Gameplay"), false, false, false, false);
  config->RegisterControl(N("Gameplay"), N("Run"), false);
  // Each held key adds 1, so the two together give a raw value of 2, above the start cap, and the
  // ramp has something to climb to.
  config->AddInputForControl(N("Gameplay"), N("Run"), NDefinedInput::Button(ButtonCode_Key, kA));
  config->AddInputForControl(N("Gameplay"), N("Run"), NDefinedInput::Button(ButtonCode_Key, kD));
  struct Step {
    std::initializer_list<int> keys;
    float value, cap;
  };
  // dt 0.25 at rate 1: the cap moves a quarter of the way to the raw value.
  const Step kSteps[] = {
      {{kA, kD}, 1.0f, 1.0f},    // the ramp starts at the start cap
      {{kA, kD}, 1.25f, 1.25f},  // 1 + 0.25 * (2 - 1)
      {{kA, kD}, 1.4375f, 1.4375f},
      {{kA}, 1.0f, 1.4375f},  // raw 1 caps the value; the cap never falls while held
      {{}, 0.0f, 1.0f},       // released: the cap goes back
      {{kA, kD}, 1.0f, 1.0f},
  };
  float now = 0;
  for (const Step& s : kSteps) {
    SCOPED_TRACE(now);
    PollKeys(s.keys);
    config->Tick(0.25f, now, 2);
    EXPECT_FLOAT_EQ(Value("Gameplay", "Run"), s.value);
    // The cap is checked by itself because after one key is released the value is 1 while the cap
    // stays at 1.4375.
    EXPECT_FLOAT_EQ(Control("Gameplay", "Run")->response.currentCap, s.cap);
    now += 0.25f;
  }
}

TEST_F(ControlTick, ShapingAppliesPowerAndScalesAndAMouseAxisBypassesIt) {
  config->RegisterGroup(N("Gameplay"), false, false, false, false);
  NNamedControl* aim = config->RegisterControl(N("Gameplay"), N("Aim"), false);
  NNamedControl* look = config->RegisterControl(N("Gameplay"), N("Look"), false);
  // Power and shaped scale act on the joystick axis, while the mouse axis takes only the direct
  // scale set below.
  aim->response.responsePower = 2;
  aim->shapedScale = 3;
  config->AddInputForControl(N("Gameplay"), N("Aim"), NDefinedInput::Axis(AxisCode_JoyFirst, 1));
  look->directScale = 0.5f;
  config->AddInputForControl(N("Gameplay"), N("Look"), NDefinedInput::Axis(AxisCode_MouseX, 1));

  // The poll time matters for the mouse: 10 pixels in 0.02 s are 500 per second, and the direct
  // scale of 0.5 makes 250.
  PollKeys({}, 0.02f);
  handler->currentState.joyAxes.setSize(1);
  handler->currentState.joyAxes[0].value = 19456;  // reads 0.5
  handler->currentState.mouse.x = 10;              // 500 pixels per second
  config->Tick(0.02f, 1, 2);
  EXPECT_FLOAT_EQ(aim->value, 0.75f);  // 0.5 ^ 2 * 3
  EXPECT_FLOAT_EQ(look->value, 250.0f);
  EXPECT_TRUE(look->mouseMoved);
  // Mouse movement starts no ramp, so the start time is still infinite after a large value.
  EXPECT_TRUE(std::isinf(look->response.rampStartTime));
}

TEST_F(ControlTick, TheTwoDimensionalStickClampsDiagonalsToTheUnitCircle) {
  ASSERT_NE(RegisterOverworld(), nullptr);
  // Two keys give the vector (1, 1) of length 1.4142; dividing by that length leaves 0.7071 on
  // each axis, so a diagonal is no faster than a straight line.
  PollKeys({kW, kD});
  config->Tick(1.0f / 60, 1, 2);
  EXPECT_NEAR(Value("Overworld", "MoveNorth"), 0.7071f, 1e-4f);
  EXPECT_NEAR(Value("Overworld", "MoveEast"), 0.7071f, 1e-4f);
  EXPECT_FLOAT_EQ(Value("Overworld", "MoveSouth"), 0.0f);
  EXPECT_FLOAT_EQ(Value("Overworld", "MoveWest"), 0.0f);

  // A stick half way north: only north, at its own length.
  config->AddInputForControl(N("Overworld"), N("MoveNorth"), NDefinedInput::Axis(AxisCode_JoyFirst + 1, -1));
  PollKeys({});
  handler->currentState.joyAxes.setSize(2);
  handler->currentState.joyAxes[1].value = -19456;
  config->Tick(1.0f / 60, 2, 2);
  EXPECT_FLOAT_EQ(Value("Overworld", "MoveNorth"), 0.5f);
  for (const char* other : {"MoveSouth", "MoveEast", "MoveWest"})
    EXPECT_FLOAT_EQ(Value("Overworld", other), 0.0f);

  // The 2-D pass runs on game steps only.
  PollKeys({kS});
  // S is held, but with mask 1 the stick is not worked out again, so MoveNorth keeps 0.5 from the
  // step before.
  config->Tick(1.0f / 60, 3, 1);
  EXPECT_FLOAT_EQ(Value("Overworld", "MoveNorth"), 0.5f);
}

TEST_F(ControlTick, TurningRoundRestartsTheStickRamp) {
  NControl2D* stick = RegisterOverworld();
  ASSERT_NE(stick, nullptr);
  // Both are lowered because currentCap already holds the default of 1; with startCap alone, the
  // two would disagree before the first step.
  stick->response.startCap = stick->response.currentCap = 0.5f;
  stick->response.rampThreshold = 0.5f;
  struct Step {
    std::initializer_list<int> keys;
    const char* control;
    float value;
  };
  // One ramp serves all four directions. The turn from west to north goes on from 0.625 and gives
  // 0.625 + 0.25 * (1 - 0.625) = 0.71875, where a restart would give 0.5.
  const Step kSteps[] = {
      {{kD}, "MoveEast", 0.5f},    // ramp starts at the start cap
      {{kD}, "MoveEast", 0.625f},  // 0.5 + 0.25 * (1 - 0.5)
      {{kA}, "MoveWest", 0.5f},    // reversed in one step: back to the start cap
      {{kA}, "MoveWest", 0.625f}, {{kW}, "MoveNorth", 0.71875f},  // a right-angle turn keeps the ramp
  };
  float now = 0;
  for (const Step& s : kSteps) {
    SCOPED_TRACE(now);
    PollKeys(s.keys);
    config->Tick(0.25f, now, 2);
    EXPECT_FLOAT_EQ(Value("Overworld", s.control), s.value);
    now += 0.25f;
  }
}

TEST_F(ControlTick, OtherMasksChangeNothing) {
  UseEngineControls();
  PollKeys({kReturn});
  config->primaryDevice = HLD_GameController;
  config->Tick(1.0f / 60, 1, 4);
  // 3 is not taken as 1 and 2 together: the mask must be exactly one of them, or the tick does
  // nothing, not even the check for the primary device.
  config->Tick(1.0f / 60, 1, 3);
  EXPECT_FLOAT_EQ(Value("Menus", "Accept"), 0.0f);
  EXPECT_EQ(config->primaryDevice, HLD_GameController);
  EXPECT_TRUE(game->deviceChanges.empty());
}

TEST_F(ControlTick, TheLastTouchedDeviceBecomesPrimaryAndTheGameIsToldOnce) {
  UseEngineControls();
  config->primaryDevice = HLD_GameController;
  // The same three keys stay held in every poll of this test, so after this first tick they are no
  // new touch, and later changes must come from the mouse or the controller.
  PollKeys({kReturn, kEscape, kQ});
  config->Tick(1.0f / 60, 1, 1);
  EXPECT_EQ(config->primaryDevice, HLD_KeyboardMouse);
  ASSERT_EQ(game->deviceChanges.size(), 1u);
  EXPECT_EQ(game->deviceChanges[0], std::make_pair(int32_t(HLD_GameController), int32_t(HLD_KeyboardMouse)));

  // Any stick or mouse movement is noticed through "DeviceRecognition".
  config->primaryDevice = HLD_GameController;
  PollKeys({kReturn, kEscape, kQ});
  handler->currentState.mouse.y = -3;
  config->Tick(1.0f / 60, 2, 1);
  EXPECT_EQ(config->primaryDevice, HLD_KeyboardMouse);
  EXPECT_EQ(game->deviceChanges.size(), 2u);

  // The slot is opened before the axis moves, so the controller counts as a device in use when the
  // tick looks for the last one touched.
  handler->controllerSlot = 0;
  PollKeys({kReturn, kEscape, kQ});
  handler->currentState.controllerAxes.setSize(6);
  handler->currentState.controllerAxes[2] = 32767;
  config->Tick(1.0f / 60, 3, 1);
  EXPECT_EQ(config->primaryDevice, HLD_GameController);
  EXPECT_EQ(game->deviceChanges.size(), 3u);

  // Nothing new: nobody is told.
  PollKeys({kReturn, kEscape, kQ});
  handler->currentState.controllerAxes.setSize(6);
  // The axis is still at its limit, but it has not moved since the last tick. A stick or key that
  // is merely held does not claim the device again.
  handler->currentState.controllerAxes[2] = 32767;
  config->Tick(1.0f / 60, 4, 1);
  EXPECT_EQ(game->deviceChanges.size(), 3u);
}

TEST_F(ControlTick, RepeatsComeOnThePressThenAfterTheDelayThenSteadily) {
  UseEngineControls();
  // 64 frames a second keeps the frame time exact: 0.35 s is passed on frame
  // 23 (22.4 frames), 0.075 s takes 5 frames (4.8).
  const float dt = 1.0f / 64;
  std::vector<int> repeats;
  for (int frame = 0; frame < 64; ++frame) {
    PollKeys({kS}, dt);
    config->Tick(dt, float(frame) * dt, 1);
    // IsRepeating changes state when a timed repeat fires: it sets the next time, so a second call
    // on the same frame returns false. The press on frame 0 is read from the edge and gives true
    // each time. Code with several readers should ask once a frame and share the answer.
    if (config->IsRepeating(N("Menus"), N("NavDown"))) repeats.push_back(frame);
    if (frame == 0) {
      EXPECT_TRUE(config->IsRepeating(N("Menus"), N("NavDown")));  // the press edge again
    }
    if (frame == 23) {
      EXPECT_FALSE(config->IsRepeating(N("Menus"), N("NavDown")));  // re-armed just now
    }
  }
  // After frame 23 the repeats come exactly 5 frames apart, so the wait is counted from the frame
  // that fired. Counted from the ideal times, 22.4 plus steps of 4.8, a repeat would fall on frame
  // 37 and not 38.
  EXPECT_EQ(repeats, (std::vector<int>{0, 23, 28, 33, 38, 43, 48, 53, 58, 63}));
}

TEST_F(ControlTick, RecordingChannelsCarryValuesOutAndBack) {
  UseEngineControls();
  config->RegisterGroup(N("Gameplay"), true, true, false, false);
  for (const char* name : {"Jump", "Fire"}) config->RegisterControl(N("Gameplay"), N(name), false);
  NUtilVector<NHashedString> excluded;
  for (const char* name : {"General", "Utility", "Menus", "VisOnly"}) excluded.push(N(name));

  NUtilVector<RecChannel> channels;
  // A leftover entry is put in first. The size of 5 below, three controls of "GameTimeSubs" and
  // two of "Gameplay", shows that the header export empties the list before filling it.
  channels.push(RecChannel());
  config->ExportRecordableDataHeader(channels, excluded);
  // "GameTimeSubs" (index 4) and "Gameplay" (index 5).
  ASSERT_EQ(channels.size(), 5u);
  const int32_t expected[5][2] = {{4, 0}, {4, 1}, {4, 2}, {5, 0}, {5, 1}};
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(channels[i].groupIndex, expected[i][0]);
    EXPECT_EQ(channels[i].controlIndex, expected[i][1]);
  }

  NNamedControl* jump = Control("Gameplay", "Jump");
  jump->previousValue = 0.25f;
  jump->value = 1.0f;
  config->ExportRecordableDataFrameDelta(channels);
  float value = 0;
  // The four bytes are copied into a float, which reads the value by its bits and not through a
  // numeric conversion.
  std::memcpy(&value, &channels[3].value, 4);
  EXPECT_FLOAT_EQ(value, 1.0f);
  // The delta is the value minus the previous value, 1.0 - 0.25 = 0.75, and is 0 for the untouched
  // Fire.
  EXPECT_FLOAT_EQ(channels[3].delta, 0.75f);
  EXPECT_FLOAT_EQ(channels[4].delta, 0.0f);

  // Played back over an idle device: the recorded press is an edge.
  PollKeys({});
  // Two idle ticks are needed: the first brings the value to 0 but leaves 1 as the previous value,
  // and the second clears that too. Otherwise the import could not be told apart from a press
  // still held.
  config->Tick(1.0f / 60, 1, 2);
  config->Tick(1.0f / 60, 2, 2);
  EXPECT_FALSE(config->IsDown(N("Gameplay"), N("Jump"), 0.5f));
  config->ImportRecordableDataFrame(channels);
  EXPECT_TRUE(config->IsDownEdge(N("Gameplay"), N("Jump"), 0.5f));
  // A channel of another configuration is passed over.
  channels[0].groupIndex = 99;
  channels[1].controlIndex = -1;
  config->ImportRecordableDataFrame(channels);
  config->ExportRecordableDataFrameDelta(channels);
}

}  // namespace
