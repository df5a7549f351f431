// Reading bindings out of synthetic snapshots: curves, halves, devices, names.
#include "engine/input/NDefinedInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/input/InputTestSupport.h"

using input_test::InputTest;

namespace {

// Checks how a single input turns a device snapshot into a value, then how a set of inputs
// combines such values. The tests fill handler->currentState by hand, or through PollKeys, and
// read it back with GetState_Inner, mostly through Read. The handler's controllerSlot decides
// whether controller or raw joystick data counts, so it has to be set along with the snapshot.
// Further tests cover names, devices and binding equality, which need no snapshot, and the change
// times that pick a set's best input.
class DefinedInput : public InputTest {
 protected:
  // The input's value in the current snapshot.
  float Read(const NDefinedInput& input) {
    float value = 0;
    bool down = false, moved = false;
    input.GetState_Inner(&handler->currentState, value, down, moved);
    // Holds for each value read through this helper: an input is down exactly when its value is
    // not zero, with no further threshold at this level.
    EXPECT_EQ(down, value != 0);
    return value;
  }
  // Slot 0 makes the controller the device in use. Axes 0, 1 and 4 are what the XboxLSX, XboxLSY
  // and XboxLT codes read; the others are cleared so that no value is left from an earlier case.
  void UseController(int16_t lx, int16_t ly, int16_t lt) {
    handler->controllerSlot = 0;
    auto& axes = handler->currentState.controllerAxes;
    axes.setSize(6);
    for (unsigned i = 0; i < 6; ++i) axes[i] = 0;
    axes[0] = lx;
    axes[1] = ly;
    axes[4] = lt;
  }
  void UseJoystickAxis(int16_t raw) {
    // A slot of -1 means no controller is in use, which is what lets the raw joystick axes count.
    handler->controllerSlot = -1;
    handler->currentState.joyAxes.setSize(1);
    handler->currentState.joyAxes[0].value = raw;
  }
};

TEST_F(DefinedInput, StickCurveHasAQuarterDeadAndIsFullBeforeTheEnd) {
  struct Case {
    int16_t raw;
    float direction;
    float expected;
  };
  // The ramp runs from 8192 to 30720, so 19456 is (19456 - 8192) / 22528 = 0.5. A direction reads
  // only its own half of the axis, and direction 0 reads nothing. -32768 has no positive
  // counterpart in 16 bits, yet must still give a full 1.0.
  const Case kCases[] = {
      {8192, 1, 0.0f},    {-8192, -1, 0.0f}, {30720, 1, 1.0f}, {32767, 1, 1.0f},
      {-32768, -1, 1.0f}, {-32768, 1, 0.0f}, {19456, 1, 0.5f}, {-19456, -1, 0.5f},
      {32767, -1, 0.0f},  {0, 1, 0.0f},      {19456, 0, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.raw << " dir " << c.direction);
    UseJoystickAxis(c.raw);
    EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_JoyFirst, c.direction)), c.expected);
    UseController(c.raw, 0, 0);
    EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_XboxLSX, c.direction)), c.expected);
  }
  // Just past the dead zone a small positive value.
  UseJoystickAxis(8193);
  // One step into the ramp is 1 / 22528, about 0.00004: the value starts from zero at the edge of
  // the dead zone instead of jumping to 8193 / 32767, about 0.25.
  const float tiny = Read(NDefinedInput::Axis(AxisCode_JoyFirst, 1));
  EXPECT_GT(tiny, 0.0f);
  EXPECT_LT(tiny, 0.001f);
}

TEST_F(DefinedInput, VerticalSticksReadUpAsPositive) {
  // SDL reports a stick pushed up as negative, so the sign is turned round for this axis. Turning
  // -32768 round gives 32768, which does not fit in 16 bits, so the extreme is tested.
  UseController(0, -32768, 0);
  EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_XboxLSY, 1)), 1.0f);
  EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_XboxLSY, -1)), 0.0f);
  UseController(0, 32767, 0);
  EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_XboxLSY, -1)), 1.0f);
}

// SDL's triggers run 0 .. 32767: the ramp covers the same share of the travel
// an 8-bit trigger's 64 .. 240 did, instead of the first 240 steps.
TEST_F(DefinedInput, TriggerRampSpansTheTravelOnSDLsScale) {
  struct Case {
    int16_t raw;
    float expected;
  };
  // The ramp's ends are 64 / 255 and 240 / 255 of 32767, about 8224 and 30840. Halfway is 8224 +
  // 11308 = 19532. A raw 240 must still be dead, and a slightly negative reading gives 0.
  const Case kCases[] = {{0, 0.0f},     {240, 0.0f},   {8224, 0.0f}, {19532, 0.5f},
                         {30840, 1.0f}, {32767, 1.0f}, {-5, 0.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.raw);
    UseController(0, 0, c.raw);
    EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_XboxLT, 1)), c.expected);
  }
  UseController(0, 0, 13878);  // a quarter of the ramp in
  EXPECT_NEAR(Read(NDefinedInput::Axis(AxisCode_XboxLT, 1)), 0.25f, 1e-4f);
}

TEST_F(DefinedInput, HatReadsTheFirstHatWithDiagonals) {
  struct Case {
    uint8_t hat;
    float x, y;
  };
  const float d = 0.707107f;
  // The hat is a bit mask: 1 up, 2 right, 4 down, 8 left. So 6 is right and down, giving (d, -d).
  // Opposite directions together (5, 15) read as centred, and so does 200, although its left bit
  // is set: the value is matched whole, not bit by bit.
  const Case kCases[] = {{0, 0, 0},  {1, 0, 1},  {2, 1, 0},    {3, d, d}, {4, 0, -1}, {6, d, -d},
                         {8, -1, 0}, {9, -d, d}, {12, -d, -d}, {5, 0, 0}, {15, 0, 0}, {200, 0, 0}};
  handler->controllerSlot = -1;
  handler->currentState.joyHats.setSize(2);
  handler->currentState.joyHats[1].value = 1;  // only the first hat is read
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.hat));
    handler->currentState.joyHats[0].value = c.hat;
    // Each direction reports its half as a positive number and the other half as 0, so x = -1
    // reads 0 for +1 and 1 for -1.
    EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_JoyPOVHatX, 1)), c.x > 0 ? c.x : 0);
    EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_JoyPOVHatX, -1)), c.x < 0 ? -c.x : 0);
    EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_JoyPOVHatY, 1)), c.y > 0 ? c.y : 0);
    EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_JoyPOVHatY, -1)), c.y < 0 ? -c.y : 0);
  }
}

TEST_F(DefinedInput, ButtonsReadOnlyFromTheOpenKindOfDevice) {
  // One snapshot has buttons held on all four devices at once, so a case can read 0 only because
  // of its index, its code or the slot.
  CompleteInputState& s = handler->currentState;
  s.keys[40] = 1;
  s.mouse.buttons = 4;  // SDL's right button
  s.joyButtons.setSize(3);
  s.joyButtons[2].value = 1;
  s.controllerButtons.setSize(15);
  s.controllerButtons[0] = 1;
  struct Case {
    const char* what;
    NDefinedInput input;
    int32_t slot;
    float expected;
  };
  // The bad indexes are chosen to land on something held if they wrapped: 296 - 256 and -216 + 256
  // are both 40, the held key, while 34 and -30 are both 2 modulo 32, the bit of the held right
  // button.
  const Case kCases[] = {
      {"held key", NDefinedInput::Button(ButtonCode_Key, 40), -1, 1},
      {"key past 255", NDefinedInput::Button(ButtonCode_Key, 296), -1, 0},
      {"negative key", NDefinedInput::Button(ButtonCode_Key, -216), -1, 0},
      {"right mouse is index 1", NDefinedInput::Button(ButtonCode_Mouse, 1), -1, 1},
      {"middle mouse is index 2", NDefinedInput::Button(ButtonCode_Mouse, 2), -1, 0},
      {"mouse index past the mask", NDefinedInput::Button(ButtonCode_Mouse, 34), -1, 0},
      {"negative mouse index", NDefinedInput::Button(ButtonCode_Mouse, -30), -1, 0},
      {"joystick button", NDefinedInput::Button(ButtonCode_Joystick, 2), -1, 1},
      {"joystick button past the count", NDefinedInput::Button(ButtonCode_Joystick, 3), -1, 0},
      {"joystick button while a controller is in use", NDefinedInput::Button(ButtonCode_Joystick, 2), 0, 0},
      {"controller button", NDefinedInput::Button(ButtonCode_Controller, 0), 0, 1},
      {"controller button with a raw joystick", NDefinedInput::Button(ButtonCode_Controller, 0), -1, 0},
      {"controller button past the count", NDefinedInput::Button(ButtonCode_Controller, 15), 0, 0},
      {"unknown button code", NDefinedInput::Button(7, 0), -1, 0},
      {"unknown kind", NDefinedInput{5, 1, 40, 0}, -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The slot belongs to the case: the same joystick button reads 1 with slot -1 and 0 with slot
    // 0.
    handler->controllerSlot = c.slot;
    EXPECT_FLOAT_EQ(Read(c.input), c.expected);
  }
}

TEST_F(DefinedInput, MouseButtonMaskSwapsRightAndMiddle) {
  VELMMouseState m;
  struct Case {
    uint32_t mask;
    int index;
    bool held;
  };
  // SDL's mask has middle at bit 1 and right at bit 2, while the index has right at 1 and middle
  // at 2; the other buttons keep their bit number. The last two cases set the whole mask, so only
  // a range check on the index can make them read as not held.
  const Case kCases[] = {{1, 0, true},
                         {4, 1, true},
                         {2, 1, false},
                         {2, 2, true},
                         {8, 3, true},
                         {16, 4, true},
                         {1u << 31, 31, true},
                         {0xFFFFFFFFu, 32, false},
                         {0xFFFFFFFFu, -1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    m.buttons = c.mask;
    EXPECT_EQ(m.rgbButtons(c.index) != 0, c.held);
  }
}

TEST_F(DefinedInput, MouseAxesArePixelsPerSecondScaled) {
  handler->currentState.mouse.x = -6;
  handler->currentState.mouse.y = 3;
  handler->invFrameDelta = 50;  // a 0.02 s frame
  handler->mouseScale = 0.5f;
  float value = 0;
  bool down = false, moved = false;
  // -6 pixels * 50 per second * 0.5 = -150, which direction -1 turns into 150. It is called
  // directly because Read drops the moved flag.
  NDefinedInput::Axis(AxisCode_MouseX, -1).GetState_Inner(&handler->currentState, value, down, moved);
  EXPECT_FLOAT_EQ(value, 150.0f);
  EXPECT_TRUE(moved);
  EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_MouseY, 1)), 75.0f);
  // The start-up polls have a delta of 0: no motion reads.
  handler->invFrameDelta = 0;
  // Both still hold the first call's results, so without the reset a call that left them untouched
  // would look like motion.
  moved = false;
  value = 0;
  NDefinedInput::Axis(AxisCode_MouseX, -1).GetState_Inner(&handler->currentState, value, down, moved);
  EXPECT_FLOAT_EQ(value, 0.0f);
  EXPECT_FALSE(moved);
  // The wheel axis reads nothing.
  EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(AxisCode_MouseZ, 1)), 0.0f);
}

TEST_F(DefinedInput, RawJoystickAxesFillTheCodesInGroupsOfSixSkippingSliders) {
  struct Case {
    int32_t code;
    int axis;
  };
  // Each group of six axes is followed by one slider code that maps to no axis, so code = 4 + axis
  // + axis / 6 in whole numbers: axis 12 gives 4 + 12 + 2 = 18, and 10, 17, 24 and 31 are skipped.
  const Case kCases[] = {{3, -1},  {4, 0},   {9, 5},   {10, -1}, {11, 6},  {16, 11}, {17, -1},
                         {18, 12}, {24, -1}, {25, 18}, {30, 23}, {31, -1}, {32, -1}, {0, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(JoystickAxisOfCode(c.code), c.axis);
    // -1 is the answer for a code without an axis, so there is nothing to convert back.
    if (c.axis >= 0) {
      EXPECT_EQ(CodeOfJoystickAxis(c.axis), c.code);
    }
  }
  handler->controllerSlot = -1;
  handler->currentState.joyAxes.setSize(13);
  handler->currentState.joyAxes[12].value = 32767;
  EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(18, 1)), 1.0f);
  EXPECT_FLOAT_EQ(Read(NDefinedInput::Axis(19, 1)), 0.0f);  // axis 13 does not exist
}

TEST_F(DefinedInput, NamesAndSections) {
  const NHashedString keep("Kept");
  struct Case {
    NDefinedInput input;
    const char* name;
    const char* section;
  };
  // Only the direction's sign reaches the name: -0.5 shows as (-), and 0 counts as (+). A code
  // without a name gives a "Bad" text and leaves the caller's section alone. A default-made input
  // is axis 0, so it is one of these.
  const Case kCases[] = {
      {NDefinedInput::Button(ButtonCode_Key, 40), "VELM_Key40", "Keyboard"},
      {NDefinedInput::Button(ButtonCode_Mouse, 2), "MB2", "Mouse"},
      {NDefinedInput::Button(ButtonCode_Joystick, 9), "JB9", "Joystick"},
      {NDefinedInput::Button(ButtonCode_Controller, 6), "VELM_XB6", "Xbox"},
      {NDefinedInput::Button(9, 1), "Bad button 9", "Kept"},
      {NDefinedInput::Axis(AxisCode_MouseX, 1), "MouseX(+)", "Mouse"},
      {NDefinedInput::Axis(AxisCode_XboxLSY, -1), "XboxLSY(-)", "Xbox"},
      {NDefinedInput::Axis(10, 0), "JoyPosSlider(+)", "Joystick"},
      {NDefinedInput::Axis(AxisCode_JoyPOVHatY, -0.5f), "JoyPOVHatY(-)", "Joystick"},
      {NDefinedInput::Axis(AxisCode_XboxRT, 1), "XboxRT(+)", "Xbox"},
      {NDefinedInput::Axis(0, 1), "Bad axis 0", "Kept"},
      {NDefinedInput::Axis(40, 1), "Bad axis 40", "Kept"},
      {NDefinedInput(), "Bad axis 0", "Kept"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // GetString writes the section through this reference, so each case starts again from the
    // marker text.
    NHashedString section = keep;
    EXPECT_STREQ(c.input.GetString(section).getString(), c.name);
    EXPECT_STREQ(section.getString(), c.section);
  }
}

TEST_F(DefinedInput, DevicesAndPadMarks) {
  struct Case {
    NDefinedInput input;
    EHighLevelDevice device;
    bool pad;
  };
  const Case kCases[] = {
      {NDefinedInput::Button(ButtonCode_Key, 4), HLD_KeyboardMouse, false},
      {NDefinedInput::Button(ButtonCode_Mouse, 0), HLD_KeyboardMouse, false},
      {NDefinedInput::Button(ButtonCode_Joystick, 0), HLD_Joystick, true},
      {NDefinedInput::Button(ButtonCode_Controller, 0), HLD_GameController, true},
      {NDefinedInput::Axis(AxisCode_MouseZ, 1), HLD_KeyboardMouse, false},
      {NDefinedInput::Axis(AxisCode_JoyFirst, 1), HLD_Joystick, true},
      {NDefinedInput::Axis(AxisCode_JoyPOVHatY, 1), HLD_Joystick, true},
      {NDefinedInput::Axis(AxisCode_XboxLSX, 1), HLD_GameController, true},
      {NDefinedInput::Axis(AxisCode_XboxRT, 1), HLD_GameController, true},
      {NDefinedInput::Axis(40, 1), HLD_None, false},
      {NDefinedInput::Button(0, 0), HLD_None, false},
  };
  for (const Case& c : kCases) {
    NHashedString ignored;
    SCOPED_TRACE(c.input.GetString(ignored).getString());
    EXPECT_EQ(c.input.GetHighLevelDevice(), c.device);
    NHashedString section, key;
    // The mark is only ever set: a keyboard input leaves it as it came.
    for (bool before : {false, true}) {
      bool pad = before;
      c.input.GetDisplayString(section, key, pad);
      // Callers can pass one flag through several inputs and learn whether at least one was a
      // pad's, provided they clear it first.
      EXPECT_EQ(pad, before || c.pad);
    }
  }
}

TEST_F(DefinedInput, SameBindingComparesKindCodeAndIndexOrDirectionSign) {
  struct Case {
    NDefinedInput a, b;
    bool same;
  };
  // The change time is a record of use and not part of the binding, so this must equal a fresh
  // input for key 40.
  NDefinedInput timed = NDefinedInput::Button(ButtonCode_Key, 40);
  timed.lastChangeTime = 12;
  // Axis directions compare by sign, with 0 distinct from both plus and minus. 0x3F800000 is the
  // bit pattern of 1.0f, so in that case just the kind tells axis from button. For an unknown
  // kind, code and index are ignored.
  const Case kCases[] = {
      {NDefinedInput::Button(ButtonCode_Key, 40), timed, true},
      {NDefinedInput::Button(ButtonCode_Key, 40), NDefinedInput::Button(ButtonCode_Key, 41), false},
      {NDefinedInput::Button(ButtonCode_Key, 1), NDefinedInput::Button(ButtonCode_Mouse, 1), false},
      {NDefinedInput::Axis(5, -1), NDefinedInput::Axis(5, -0.5f), true},
      {NDefinedInput::Axis(5, -1), NDefinedInput::Axis(5, 1), false},
      {NDefinedInput::Axis(5, 0), NDefinedInput::Axis(5, 1), false},
      {NDefinedInput::Axis(5, 1), NDefinedInput::Axis(4, 1), false},
      {NDefinedInput::Axis(5, 1), NDefinedInput::Button(5, 0x3F800000), false},
      {NDefinedInput{7, 1, 2, 0}, NDefinedInput{7, 3, 4, 0}, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.a.IsSameBinding(c.b), c.same);
    EXPECT_EQ(c.b.IsSameBinding(c.a), c.same);
  }
}

// ---- Sets of inputs ----

TEST_F(DefinedInput, ASetSumsItsInputsUnclamped) {
  // The same key bound twice counts twice, 1 + 1 = 2, so callers must not take 1 as the upper
  // limit.
  NInputControl set;
  set.inputs.push(NDefinedInput::Button(ButtonCode_Key, 40));
  set.inputs.push(NDefinedInput::Button(ButtonCode_Key, 40));
  PollKeys({40});
  // moved starts true to show that GetState clears it and does not merely leave it alone.
  bool down = false, moved = true;
  EHighLevelDevice device = HLD_None;
  EXPECT_FLOAT_EQ(set.GetState(false, down, moved, device, 1), 2.0f);
  EXPECT_TRUE(down);
  EXPECT_FALSE(moved);
  EXPECT_FLOAT_EQ(set.GetDelta(), 2.0f);
}

TEST_F(DefinedInput, OnlyAChangedActiveInputStampsItsTimeAndDevice) {
  NInputControl set;
  set.inputs.push(NDefinedInput::Button(ButtonCode_Key, 40));
  set.inputs.push(NDefinedInput::Axis(AxisCode_MouseX, 1));
  bool down = false, moved = false;
  // Starts as a device that is not in the set, so a write by GetState shows.
  EHighLevelDevice device = HLD_GameController;

  PollKeys({40});
  set.GetState(false, down, moved, device, 5);
  EXPECT_EQ(device, HLD_KeyboardMouse);
  EXPECT_FLOAT_EQ(set.inputs[0].lastChangeTime, 5);

  // Held: no change, no stamp; the device is left as it is.
  device = HLD_GameController;
  // The second poll puts key 40 in both the previous and the current snapshot, so nothing has
  // changed between them.
  PollKeys({40});
  set.GetState(false, down, moved, device, 6);
  EXPECT_EQ(device, HLD_GameController);
  EXPECT_FLOAT_EQ(set.inputs[0].lastChangeTime, 5);

  // Reading the previous snapshot never stamps.
  PollKeys({});
  // The key is up now but still down in the previous snapshot, so down is true although the two
  // snapshots differ.
  set.GetState(true, down, moved, device, 7);
  EXPECT_TRUE(down);
  EXPECT_EQ(device, HLD_GameController);
  EXPECT_FLOAT_EQ(set.inputs[0].lastChangeTime, 5);

  // A mouse moving at changing speed restamps every poll.
  for (int i = 1; i <= 3; ++i) {
    PollKeys({});
    // x is 1, 2, then 3, so each poll differs from the one before and stamps 11, 12 and 13.
    handler->currentState.mouse.x = i;
    set.GetState(false, down, moved, device, float(10 + i));
    EXPECT_TRUE(moved);
    EXPECT_FLOAT_EQ(set.inputs[1].lastChangeTime, float(10 + i));
  }
}

TEST_F(DefinedInput, BestInputIsTheDevicesLatestChange) {
  NInputControl set;
  // An empty set has no first input to fall back on and returns one of kind 0.
  EXPECT_EQ(set.GetBestInput(HLD_KeyboardMouse).kind, 0);
  NDefinedInput key = NDefinedInput::Button(ButtonCode_Key, 40);
  key.lastChangeTime = 5;
  NDefinedInput pad = NDefinedInput::Button(ButtonCode_Controller, 0);
  pad.lastChangeTime = 3;
  NDefinedInput key2 = NDefinedInput::Button(ButtonCode_Key, 88);
  key2.lastChangeTime = 5;
  // The push order matters: 40 and 88 share the time 5, and 40 wins only because it comes first.
  // The pad's older time 3 must not hide it from its own device.
  set.inputs.push(key);
  set.inputs.push(pad);
  set.inputs.push(key2);
  EXPECT_EQ(set.GetBestInput(HLD_GameController).code, ButtonCode_Controller);
  EXPECT_EQ(set.GetBestInput(HLD_KeyboardMouse).Index(), 40);  // ties keep the earlier one
  EXPECT_EQ(set.GetBestInput(HLD_Joystick).Index(), 40);       // none: the first
}

}  // namespace
