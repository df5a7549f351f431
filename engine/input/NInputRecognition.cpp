// Which input the user just pressed or pushed, for the binding menu.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/input/NDefinedInput.h"
#include "engine/input/NInputHandler.h"

namespace {

// More than half of a stick's travel to one side.
constexpr int32_t kHalfTravel = 16384;
// Mouse motion within one poll that counts as a deliberate push.
constexpr int32_t kMouseMotion = 10;
constexpr float kHatPushed = 0.01f;

float Sign(int32_t raw) { return raw > 0 ? 1.0f : -1.0f; }

bool Pushed(int32_t now, int32_t before) {
  return std::abs(now) > kHalfTravel && std::abs(before) <= kHalfTravel;
}

// A trigger reads non-zero past its dead zone; that is where a pull starts.
bool Pulled(int32_t now, int32_t before) { return now > kTriggerDeadZone && before <= kTriggerDeadZone; }

int16_t AxisOr0(const NUtilVector<int16_t>& axes, unsigned i) {
  return i < axes.size() ? axes[i] : int16_t(0);
}
bool ButtonOr0(const NUtilVector<uint8_t>& buttons, unsigned i) {
  return i < buttons.size() && buttons[i] != 0;
}

}  // namespace

bool NInputHandler::GetAnyChangedInput(NDefinedInput& out) const {
  const CompleteInputState& now = currentState;
  const CompleteInputState& before = previousState;

  // Keyboard and mouse: at most one candidate.
  NDefinedInput candidate;
  bool found = false;
  if (std::abs(now.mouse.x) > kMouseMotion) {
    candidate = NDefinedInput::Axis(AxisCode_MouseX, Sign(now.mouse.x));
    found = true;
  }
  for (int i = 0; !found && i < 8; ++i) {
    if (now.mouse.rgbButtons(i) && !before.mouse.rgbButtons(i)) {
      candidate = NDefinedInput::Button(ButtonCode_Mouse, i);
      found = true;
    }
  }
  for (int i = 0; !found && i < 256; ++i) {
    if (now.keys[i] && !before.keys[i]) {
      candidate = NDefinedInput::Button(ButtonCode_Key, i);
      found = true;
    }
  }

  // A device axis pushed in the same poll wins over the keyboard and mouse.
  if (controllerSlot >= 0) {
    if (now.controllerAxes.size() >= 6) {
      struct Axis {
        unsigned index;
        int32_t code;
        bool trigger;
        float flip;  // the vertical sticks read negated: up binds the positive half
      };
      const Axis kAxes[] = {{4, AxisCode_XboxLT, true, 1},   {5, AxisCode_XboxRT, true, 1},
                            {0, AxisCode_XboxLSX, false, 1}, {1, AxisCode_XboxLSY, false, -1},
                            {2, AxisCode_XboxRSX, false, 1}, {3, AxisCode_XboxRSY, false, -1}};
      for (const Axis& a : kAxes) {
        const int32_t current = now.controllerAxes[a.index];
        const int32_t previous = AxisOr0(before.controllerAxes, a.index);
        if (a.trigger ? Pulled(current, previous) : Pushed(current, previous)) {
          out = NDefinedInput::Axis(a.code, a.trigger ? 1.0f : Sign(current) * a.flip);
          return true;
        }
      }
    }
  } else {
    for (unsigned a = 0; a < 24 && a < now.joyAxes.size(); ++a) {
      if (a >= before.joyAxes.size()) continue;
      const int32_t current = now.joyAxes[a].value;
      if (Pushed(current, before.joyAxes[a].value)) {
        out = NDefinedInput::Axis(CodeOfJoystickAxis(int(a)), Sign(current));
        return true;
      }
    }
  }

  if (found) {
    out = candidate;
    return true;
  }

  if (controllerSlot >= 0) {
    for (unsigned b = 0; b < 15; ++b) {
      if (ButtonOr0(now.controllerButtons, b) && !ButtonOr0(before.controllerButtons, b)) {
        out = NDefinedInput::Button(ButtonCode_Controller, int32_t(b));
        return true;
      }
    }
    return false;
  }

  if (!now.joyHats.empty() && !before.joyHats.empty() && now.joyHats[0].value != 0) {
    auto component = [](uint8_t hat, int c) { return hat < 16 ? VELMHatValues[hat][c] : 0.0f; };
    const uint8_t h = now.joyHats[0].value, p = before.joyHats[0].value;
    for (int c = 0; c < 2; ++c) {
      const float current = component(h, c);
      if (std::fabs(current) > kHatPushed && std::fabs(component(p, c)) <= kHatPushed) {
        out = NDefinedInput::Axis(c == 0 ? AxisCode_JoyPOVHatX : AxisCode_JoyPOVHatY,
                                  current > 0 ? 1.0f : -1.0f);
        return true;
      }
    }
  }
  const unsigned buttons = std::min(now.joyButtons.size(), before.joyButtons.size());
  for (unsigned b = 0; b < buttons; ++b) {
    if (now.joyButtons[b].value && !before.joyButtons[b].value) {
      out = NDefinedInput::Button(ButtonCode_Joystick, int32_t(b));
      return true;
    }
  }
  return false;
}
