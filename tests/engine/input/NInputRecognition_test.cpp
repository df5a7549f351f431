// Which input a rebinding takes from two synthetic snapshots.
#include <gtest/gtest.h>

#include <functional>

#include "engine/input/NDefinedInput.h"
#include "tests/engine/input/InputTestSupport.h"

using input_test::InputTest;

namespace {

// Fills both snapshots by hand and never polls, so each case decides exactly what counts as held
// before and what is new.
class InputRecognition : public InputTest {
 protected:
  // The cases write only the entries they need, so they rely on setSize leaving the others at
  // zero. Axes 0 to 3 are the sticks and 4 and 5 the triggers, in SDL's game controller order.
  static void Controller(CompleteInputState& s) {
    s.controllerAxes.setSize(6);
    s.controllerButtons.setSize(15);
  }
  // The counts are parameters so that the earlier snapshot can have fewer axes or buttons than the
  // later one.
  static void Joystick(CompleteInputState& s, unsigned axes, unsigned buttons, unsigned hats) {
    s.joyAxes.setSize(axes);
    s.joyButtons.setSize(buttons);
    s.joyHats.setSize(hats);
  }
};

// Kind 1 is a button and is checked by index; kind 2 is an axis and is checked by direction. The
// field that does not apply is left at 0 and not compared.
struct Expect {
  bool found;
  int32_t kind, code;
  int32_t index;    // buttons
  float direction;  // axes
};

// Several rows change two inputs at once to pin down which wins: mouse motion over a click, a
// click over a key, a stick over a key, a key over a controller button, a trigger over a stick,
// and a hat over a joystick button.
TEST_F(InputRecognition, TakesTheFirstNewInputByTheDeviceRules) {
  using S = CompleteInputState;
  struct Case {
    const char* what;
    // Written to controllerSlot: 0 makes the controller vectors count, -1 the raw joystick ones.
    int32_t slot;
    std::function<void(S& before, S& now)> set;
    Expect expect;
  };
  // Horizontal mouse motion must exceed 10 pixels: -11 gives direction -1, while 10 gives nothing.
  const Case kCases[] = {
      {"a key pressed", -1, [](S&, S& n) { n.keys[40] = 1; }, {true, 1, 1, 40, 0}},
      {"the lowest of two keys", -1, [](S&, S& n) { n.keys[80] = n.keys[41] = 1; }, {true, 1, 1, 41, 0}},
      {"a key held since before", -1, [](S& b, S& n) { b.keys[40] = n.keys[40] = 1; }, {false, 0, 0, 0, 0}},
      {"a key released", -1, [](S& b, S&) { b.keys[40] = 1; }, {false, 0, 0, 0, 0}},
      {"mouse 11 pixels left", -1, [](S&, S& n) { n.mouse.x = -11; }, {true, 2, 1, 0, -1}},
      {"mouse 10 pixels right", -1, [](S&, S& n) { n.mouse.x = 10; }, {false, 0, 0, 0, 0}},
      {"mouse moved down a lot", -1, [](S&, S& n) { n.mouse.y = 300; }, {false, 0, 0, 0, 0}},
      {"mouse motion before a click",
       -1,
       [](S&, S& n) {
         n.mouse.x = 20;
         n.mouse.buttons = 1;
       },
       {true, 2, 1, 0, 1}},
      {"right mouse button is index 1", -1, [](S&, S& n) { n.mouse.buttons = 4 | 8; }, {true, 1, 2, 1, 0}},
      {"a click before a key",
       -1,
       [](S&, S& n) {
         // SDL's mask has middle as 2 and right as 4, but the expected indices are 2 for middle
         // and 1 for right, so the index is not simply the bit position.
         n.mouse.buttons = 2;
         n.keys[4] = 1;
       },
       {true, 1, 2, 2, 0}},
      {"a stick crossing half travel beats a key",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         n.keys[40] = 1;
         n.controllerAxes[0] = 20000;
       },
       {true, 2, 34, 0, 1}},
      {"a key beats a controller button",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         n.keys[40] = 1;
         n.controllerButtons[0] = 1;
       },
       {true, 1, 1, 40, 0}},
      {"left stick fully up binds the positive half",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         // SDL reports stick up as negative, so the sign is turned round for vertical axes: -32768
         // gives direction 1, under code 34 + 1 = 35.
         n.controllerAxes[1] = -32768;
       },
       {true, 2, 35, 0, 1}},
      {"right stick down binds the negative half",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         n.controllerAxes[3] = 32767;
       },
       {true, 2, 37, 0, -1}},
      {"a stick already past half",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         b.controllerAxes[0] = n.controllerAxes[0] = -30000;
       },
       {false, 0, 0, 0, 0}},
      {"a trigger pulled out of its dead zone",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         // An axis value scales to 255 as value * 255 / 32767. 60 still counts as inside the dead
         // zone, so reaching 100 is a new pull.
         b.controllerAxes[4] = 7710;   // 60 of 255
         n.controllerAxes[4] = 12850;  // 100 of 255
       },
       {true, 2, 38, 0, 1}},
      {"a trigger already past its dead zone",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         // 9000 is about 70 of 255, already outside the dead zone, so pulling further to the end
         // is no new input.
         b.controllerAxes[5] = 9000;
         n.controllerAxes[5] = 32767;
       },
       {false, 0, 0, 0, 0}},
      {"a trigger resting a little open",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         n.controllerAxes[4] = 240;
       },
       {false, 0, 0, 0, 0}},
      {"the right trigger before the sticks",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         n.controllerAxes[5] = 32767;
         n.controllerAxes[0] = 32767;
       },
       {true, 2, 39, 0, 1}},
      {"the lowest controller button",
       0,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         n.controllerButtons[6] = n.controllerButtons[11] = 1;
       },
       {true, 1, 4, 6, 0}},
      {"a controller button the previous poll lacked",
       0,
       [](S&, S& n) {
         // Only the later snapshot gets controller vectors; a button missing from the earlier one
         // counts as released there.
         Controller(n);
         n.controllerButtons[14] = 1;
       },
       {true, 1, 4, 14, 0}},
      {"joystick axis 7 pushed",
       -1,
       [](S& b, S& n) {
         Joystick(b, 8, 0, 0);
         Joystick(n, 8, 0, 0);
         n.joyAxes[7].value = -17000;
       },
       {true, 2, 12, 0, -1}},
      {"a joystick axis the previous poll lacked",
       -1,
       [](S& b, S& n) {
         Joystick(b, 1, 0, 0);
         Joystick(n, 2, 0, 0);
         // Unlike a controller button, an axis the earlier snapshot lacks is not taken, even at
         // full travel.
         n.joyAxes[1].value = 32767;
       },
       {false, 0, 0, 0, 0}},
      {"a hat from centred to left-down takes x first",
       -1,
       [](S& b, S& n) {
         Joystick(b, 0, 0, 1);
         Joystick(n, 0, 0, 1);
         // SDL's hat bits are up 1, right 2, down 4 and left 8, so 12 is left and down together; x
         // is reported as code 32 and y as 33.
         n.joyHats[0].value = 12;
       },
       {true, 2, 32, 0, -1}},
      {"a hat from right to right-up takes y",
       -1,
       [](S& b, S& n) {
         Joystick(b, 0, 0, 1);
         Joystick(n, 0, 0, 1);
         b.joyHats[0].value = 2;
         // Right stays set from 2 to 3 and only up is added, so x has not changed and y is taken.
         n.joyHats[0].value = 3;
       },
       {true, 2, 33, 0, 1}},
      {"a hat before a joystick button",
       -1,
       [](S& b, S& n) {
         Joystick(b, 0, 4, 1);
         Joystick(n, 0, 4, 1);
         n.joyHats[0].value = 4;
         n.joyButtons[0].value = 1;
       },
       {true, 2, 33, 0, -1}},
      {"the lowest joystick button both polls hold",
       -1,
       [](S& b, S& n) {
         Joystick(b, 0, 3, 0);
         Joystick(n, 0, 5, 0);
         // Button 4 lies past the three buttons of the earlier snapshot, while button 2 is in
         // both.
         n.joyButtons[2].value = n.joyButtons[4].value = 1;
       },
       {true, 1, 3, 2, 0}},
      {"controller inputs while a raw joystick is in use",
       -1,
       [](S& b, S& n) {
         Controller(b);
         Controller(n);
         n.controllerButtons[0] = 1;
         n.controllerAxes[0] = 32767;
       },
       {false, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Fresh snapshots keep keys and vector sizes of one case from leaking into the next.
    handler->previousState = CompleteInputState();
    handler->currentState = CompleteInputState();
    handler->controllerSlot = c.slot;
    c.set(handler->previousState, handler->currentState);
    // Values no case expects, so a miss can be seen to leave the caller's input alone and a hit to
    // overwrite it, with lastChangeTime back at 0.
    NDefinedInput out = NDefinedInput::Button(99, 99);
    out.lastChangeTime = 7;
    const bool found = handler->GetAnyChangedInput(out);
    ASSERT_EQ(found, c.expect.found);
    if (!found) {
      EXPECT_EQ(out.code, 99);  // untouched
      EXPECT_FLOAT_EQ(out.lastChangeTime, 7);
      continue;
    }
    EXPECT_EQ(out.kind, c.expect.kind);
    EXPECT_EQ(out.code, c.expect.code);
    if (out.kind == InputKind_Button)
      EXPECT_EQ(out.Index(), c.expect.index);
    else
      EXPECT_FLOAT_EQ(out.Direction(), c.expect.direction);
    EXPECT_FLOAT_EQ(out.lastChangeTime, 0);
  }
}

}  // namespace
