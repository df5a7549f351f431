#pragma once
// One complete reading of the input devices. The input handler keeps two, the
// latest poll's and the one before, and everything downstream reads values
// out of them instead of asking SDL: values are stored raw, and dead zones,
// curves and scales are applied by whoever reads them.

#include <cstdint>

#include "engine/core/NUtilVector.h"

// The kind of device a user is working with, as prompts and the cursor care.
enum EHighLevelDevice : int32_t {
  HLD_None = 0,
  HLD_KeyboardMouse = 1,
  HLD_GameController = 2,
  HLD_Joystick = 3,
};

struct VELMMouseState {
  int32_t x = 0;  // motion since the previous poll, pixels
  int32_t y = 0;
  uint32_t buttons = 0;  // SDL's button mask

  // The mask bit of a button by index, non-zero while held. Indices 0, 1 and 2
  // are left, right and middle (SDL numbers right and middle the other way
  // round); n above that is SDL's bit n. An index no mask bit can hold reads
  // as released.
  uint32_t rgbButtons(int index) const {
    if (index < 0 || index > 31) return 0;
    if (index == 1) return buttons & 4u;
    if (index == 2) return buttons & 2u;
    return buttons & (1u << index);
  }
};

struct VELMJoyAxisState {
  int16_t value = 0;  // SDL's raw range, -32768 .. 32767
};
struct VELMJoyButtonState {
  uint8_t value = 0;  // 1 held
};
struct VELMJoyHatState {
  uint8_t value = 0;  // SDL's hat bits: 1 up, 2 right, 4 down, 8 left
};
struct VELMJoyBallState {
  int32_t x = 0;  // motion since the last read
  int32_t y = 0;
};

struct CompleteInputState {
  // Non-zero while held, by SDL scancode.
  uint8_t keys[256] = {};
  // Text editing's repeating key and the time to its next repeat; the poll
  // counts the delay down to 0.
  uint8_t repeatKey = 0;
  float repeatDelay = 0;
  VELMMouseState mouse;
  // The raw joystick, empty unless one is open and no game controller is.
  NUtilVector<VELMJoyAxisState> joyAxes;
  NUtilVector<VELMJoyButtonState> joyButtons;
  NUtilVector<VELMJoyHatState> joyHats;
  NUtilVector<VELMJoyBallState> joyBalls;
  // The game controller in SDL's order (6 axes: sticks then triggers; 15
  // buttons), empty unless a game controller is in use.
  NUtilVector<int16_t> controllerAxes;
  NUtilVector<uint8_t> controllerButtons;
};
