/*
 * Turns device snapshots into control values. The kind of an input decides how its code and extra
 * bits are read; GetState_Inner looks the input up in the snapshot it is given, applies the curve
 * for that device and picks the bound half of an axis. NInputControl sums these readings over its
 * list and, for the current snapshot, compares each with the previous one to record when and on
 * which device a change happened. GetBestInput later chooses among the inputs by those recorded
 * times.
 */
#include "engine/input/NDefinedInput.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/input/NInputHandler.h"

NHashedString NDefinedInput::KeyboardSectionString("Keyboard");
NHashedString NDefinedInput::MouseSectionString("Mouse");
NHashedString NDefinedInput::JoystickSectionString("Joystick");
NHashedString NDefinedInput::XboxSectionString("Xbox");

// Indexed by SDL's hat bits: up 1, right 2, down 4, left 8. Right-up is 1 + 2 = 3; rows that
// combine opposite directions, such as 5 for up and down, read as centred. Diagonals have length
// 1, like the straight directions.
const float VELMHatValues[16][2] = {
    {0, 0},                    // centred
    {0, 1},                    // up
    {1, 0},                    // right
    {0.707107f, 0.707107f},    // right-up
    {0, -1},                   // down
    {0, 0},                    //
    {0.707107f, -0.707107f},   // right-down
    {0, 0},                    //
    {-1, 0},                   // left
    {-0.707107f, 0.707107f},   // left-up
    {0, 0},                    //
    {0, 0},                    //
    {-0.707107f, -0.707107f},  // left-down
    {0, 0},                    //
    {0, 0},                    //
    {0, 0},                    //
};

namespace {

// Names of the axis codes 1 .. 39 and the section each belongs to.
struct AxisName {
  const char* name;
  int section;  // 0 mouse, 1 joystick, 2 controller
};
// The axis code is the index, so rows must stay in the order of the AxisCode_ values. Row 0 has a
// null name, which GetString avoids by accepting codes from 1 up.
const AxisName kAxisNames[AxisCode_Last + 1] = {
    {nullptr, 0},                                                                     // 0: none
    {"MouseX", 0},         {"MouseY", 0},       {"MouseZ", 0},                        // 1-3
    {"JoyPosX", 1},        {"JoyPosY", 1},      {"JoyPosZ", 1},                       // 4-6
    {"JoyPosRotX", 1},     {"JoyPosRotY", 1},   {"JoyPosRotZ", 1},                    // 7-9
    {"JoyPosSlider", 1},                                                              // 10
    {"JoyVelX", 1},        {"JoyVelY", 1},      {"JoyVelZ", 1},                       // 11-13
    {"JoyVelRotX", 1},     {"JoyVelRotY", 1},   {"JoyVelRotZ", 1},                    // 14-16
    {"JoyVelSlider", 1},                                                              // 17
    {"JoyAccX", 1},        {"JoyAccY", 1},      {"JoyAccZ", 1},                       // 18-20
    {"JoyAccRotX", 1},     {"JoyAccRotY", 1},   {"JoyAccRotZ", 1},                    // 21-23
    {"JoyAccSlider", 1},                                                              // 24
    {"JoyForceX", 1},      {"JoyForceY", 1},    {"JoyForceZ", 1},                     // 25-27
    {"JoyForceRotX", 1},   {"JoyForceRotY", 1}, {"JoyForceRotZ", 1},                  // 28-30
    {"JoyForceSlider", 1},                                                            // 31
    {"JoyPOVHatX", 1},     {"JoyPOVHatY", 1},                                         // 32-33
    {"XboxLSX", 2},        {"XboxLSY", 2},      {"XboxRSX", 2},      {"XboxRSY", 2},  // 34-37
    {"XboxLT", 2},         {"XboxRT", 2},                                             // 38-39
};

NHashedString SectionOf(int section) {
  switch (section) {
    case 0:
      return NDefinedInput::MouseSectionString;
    case 1:
      return NDefinedInput::JoystickSectionString;
    default:
      return NDefinedInput::XboxSectionString;
  }
}

float ButtonValue(bool held) { return held ? 1.0f : 0.0f; }

}  // namespace

// For raw 19456 the travel is 19456 - 8192 = 11264 out of 22528, giving 0.5; -32768 is cut to
// 30720 and gives -1.0. Subtracting the dead zone lets the result grow from 0 at its edge instead
// of jumping.
float StickCurve(int32_t raw) {
  const int32_t magnitude = raw < 0 ? -raw : raw;
  if (magnitude <= kStickDeadZone) return 0.0f;
  const float sign = raw >= 0 ? 1.0f : -1.0f;
  const int32_t travel = (magnitude < kStickFull ? magnitude : kStickFull) - kStickDeadZone;
  return sign * float(travel) * (1.0f / float(kStickFull - kStickDeadZone));
}

// Negative values fall under the dead zone test and give 0. Raw 19532 lies 11308 into a span of
// 22616 and gives 0.5.
float TriggerCurve(int32_t raw) {
  if (raw <= kTriggerDeadZone) return 0.0f;
  if (raw >= kTriggerFull) return 1.0f;
  return float(raw - kTriggerDeadZone) * (1.0f / float(kTriggerFull - kTriggerDeadZone));
}

// The inverse of CodeOfJoystickAxis: codes come in sevens, six axes and then a slider. Code 11 is
// 7 past the first, so group 1, place 0, raw axis 6; code 10 has place 6, a slider, and gives -1.
int JoystickAxisOfCode(int32_t code) {
  if (code < AxisCode_JoyFirst || code >= AxisCode_JoyPOVHatX) return -1;
  const int group = (code - AxisCode_JoyFirst) / 7;
  const int place = (code - AxisCode_JoyFirst) % 7;
  return place == 6 ? -1 : group * 6 + place;
}

NDefinedInput NDefinedInput::Button(int32_t code, int32_t index) {
  NDefinedInput input;
  input.kind = InputKind_Button;
  input.code = code;
  // The index goes into extra as raw bits, where Axis puts a float instead. Only kind tells the
  // two apart, so Index and Direction must be called on the matching kind.
  std::memcpy(&input.extra, &index, sizeof(index));
  return input;
}

NDefinedInput NDefinedInput::Axis(int32_t code, float direction) {
  NDefinedInput input;
  input.kind = InputKind_Axis;
  input.code = code;
  std::memcpy(&input.extra, &direction, sizeof(direction));
  return input;
}

int32_t NDefinedInput::Index() const {
  int32_t index;
  std::memcpy(&index, &extra, sizeof(index));
  return index;
}

float NDefinedInput::Direction() const {
  float direction;
  std::memcpy(&direction, &extra, sizeof(direction));
  return direction;
}

// A button whose device cannot be read leaves value as it came in, so callers start it at 0. The
// flags down and mouseMoved are only ever raised, which lets one pair gather over a whole list of
// inputs.
void NDefinedInput::GetState_Inner(const CompleteInputState* state, float& value, bool& down,
                                   bool& mouseMoved) const {
  const NInputHandler* handler = NInputHandler::GetInstance();
  // With a slot of 0 or more the controller codes read and the raw joystick codes do not;
  // otherwise it is the reverse. A control bound to both therefore never sums the two.
  const bool controller = handler->controllerSlot >= 0;
  const CompleteInputState& s = *state;

  if (kind == InputKind_Button) {
    const int32_t i = Index();
    switch (code) {
      case ButtonCode_Key:
        value = ButtonValue(i >= 0 && i < 256 && s.keys[i]);
        break;
      case ButtonCode_Mouse:
        value = ButtonValue(s.mouse.rgbButtons(i) != 0);
        break;
      case ButtonCode_Joystick:
        if (i < 0)
          value = 0;
        else if (!controller && unsigned(i) < s.joyButtons.size())
          value = ButtonValue(s.joyButtons[unsigned(i)].value != 0);
        break;
      case ButtonCode_Controller:
        if (i < 0)
          value = 0;
        else if (controller && unsigned(i) < s.controllerButtons.size())
          value = ButtonValue(s.controllerButtons[unsigned(i)] != 0);
        break;
      default:
        break;
    }
  } else if (kind == InputKind_Axis) {
    switch (code) {
      case AxisCode_MouseX:
      case AxisCode_MouseY: {
        const int32_t motion = code == AxisCode_MouseX ? s.mouse.x : s.mouse.y;
        // Motion becomes a speed: 10 units at an inverse delta of 60 and a scale of 0.01 give 6.0,
        // so mouse values are not limited to 1.
        value = float(motion) * handler->invFrameDelta * handler->mouseScale;
        // Raised before the direction picks a half, so motion to the left also marks an input
        // bound to the right half.
        mouseMoved = mouseMoved || value != 0;
        break;
      }
      case AxisCode_JoyPOVHatX:
      case AxisCode_JoyPOVHatY:
        if (!controller) {
          value = 0;
          if (!s.joyHats.empty()) {
            const uint8_t hat = s.joyHats[0].value;
            if (hat < 16) value = VELMHatValues[hat][code == AxisCode_JoyPOVHatX ? 0 : 1];
          }
        }
        break;
      case AxisCode_XboxLSX:
      case AxisCode_XboxLSY:
      case AxisCode_XboxRSX:
      case AxisCode_XboxRSY:
        // The four stick codes follow SDL's axis order, so subtracting the first gives the index 0
        // to 3; the triggers come after them at 4 and 5.
        if (controller && s.controllerAxes.size() >= 4) {
          int32_t raw = s.controllerAxes[unsigned(code - AxisCode_XboxLSX)];
          // Up reads positive.
          if (code == AxisCode_XboxLSY || code == AxisCode_XboxRSY) raw = -raw;
          value = StickCurve(raw);
        }
        break;
      case AxisCode_XboxLT:
      case AxisCode_XboxRT:
        if (controller && s.controllerAxes.size() >= 6)
          value = TriggerCurve(s.controllerAxes[code == AxisCode_XboxLT ? 4u : 5u]);
        break;
      default: {
        const int axis = JoystickAxisOfCode(code);
        if (axis >= 0 && !controller && unsigned(axis) < s.joyAxes.size())
          value = StickCurve(s.joyAxes[unsigned(axis)].value);
        break;
      }
    }
    // The direction picks one half and reads it as a positive magnitude.
    const float direction = Direction();
    // A reading of -0.5 gives 0.5 for direction -1 and 0 for direction 1, so opposite halves can
    // drive different controls.
    if (direction > 0)
      value = (value > 0 ? value : 0.0f) * direction;
    else
      value = (value < 0 ? value : 0.0f) * direction;
  }
  down = down || std::fabs(value) > 0;
}

int NDefinedInput::PressOrder() const {
  if (kind != InputKind_Button || code != ButtonCode_Key) return 0;
  // Reads Instance directly, so asking does not create the handler; without one the order is 0.
  const NInputHandler* handler = NInputHandler::Instance;
  const int32_t i = Index();
  return handler && i >= 0 && i < 256 ? handler->keyPressOrder[i] : 0;
}

bool NDefinedInput::KeyChangeWaitsFrom(uint32_t beforePoll) const {
  if (kind != InputKind_Button || code != ButtonCode_Key) return false;
  const NInputHandler* handler = NInputHandler::Instance;
  return handler && handler->HoldsKeyChangeFrom(Index(), beforePoll);
}

EHighLevelDevice NDefinedInput::GetHighLevelDevice() const {
  if (kind == InputKind_Button) {
    switch (code) {
      case ButtonCode_Key:
      case ButtonCode_Mouse:
        return HLD_KeyboardMouse;
      case ButtonCode_Joystick:
        return HLD_Joystick;
      case ButtonCode_Controller:
        return HLD_GameController;
      default:
        return HLD_None;
    }
  }
  if (kind == InputKind_Axis) {
    if (code >= AxisCode_MouseX && code <= AxisCode_MouseZ) return HLD_KeyboardMouse;
    if (code >= AxisCode_JoyFirst && code <= AxisCode_JoyPOVHatY) return HLD_Joystick;
    if (code >= AxisCode_XboxLSX && code <= AxisCode_XboxRT) return HLD_GameController;
  }
  return HLD_None;
}

NHashedString NDefinedInput::GetString(NHashedString& section) const {
  char name[64];
  if (kind == InputKind_Button) {
    const int32_t i = Index();
    switch (code) {
      case ButtonCode_Key:
        std::snprintf(name, sizeof(name), "VELM_Key%d", int(i));
        section = KeyboardSectionString;
        break;
      case ButtonCode_Mouse:
        std::snprintf(name, sizeof(name), "MB%d", int(i));
        section = MouseSectionString;
        break;
      case ButtonCode_Joystick:
        std::snprintf(name, sizeof(name), "JB%d", int(i));
        section = JoystickSectionString;
        break;
      case ButtonCode_Controller:
        std::snprintf(name, sizeof(name), "VELM_XB%d", int(i));
        section = XboxSectionString;
        break;
      default:
        std::snprintf(name, sizeof(name), "Bad button %d", int(code));
        break;
    }
  } else if (code >= 1 && code <= AxisCode_Last) {
    std::snprintf(name, sizeof(name), "%s%s", kAxisNames[code].name, Direction() >= 0 ? "(+)" : "(-)");
    section = SectionOf(kAxisNames[code].section);
  } else {
    // Kinds other than a button also end up here, so a default-made input with code 0 is named as
    // a bad axis.
    std::snprintf(name, sizeof(name), "Bad axis %d", int(code));
  }
  return NHashedString(name);
}

void NDefinedInput::GetDisplayString(NHashedString& section, NHashedString& key, bool& isPad) const {
  key = GetString(section);
  const bool padButton =
      kind == InputKind_Button && (code == ButtonCode_Joystick || code == ButtonCode_Controller);
  const bool padAxis = kind == InputKind_Axis && code >= AxisCode_JoyFirst && code <= AxisCode_Last;
  if (padButton || padAxis) isPad = true;
}

bool NDefinedInput::IsSameBinding(const NDefinedInput& other) const {
  if (kind != other.kind) return false;
  if (kind == InputKind_Button) return code == other.code && Index() == other.Index();
  if (kind == InputKind_Axis) {
    // Only the sign counts: directions 1.0 and 0.5 are the same binding, while 0 matches only 0.
    auto sign = [](float f) { return f > 0 ? 1.0f : (f < 0 ? -1.0f : 0.0f); };
    return code == other.code && sign(Direction()) == sign(other.Direction());
  }
  return true;
}

// ---- NInputControl ----

float NInputControl::GetState(bool previous, bool& down, bool& mouseMoved, EHighLevelDevice& device,
                              float now) {
  // The two flags start afresh, but device stays as the caller had it unless an input changed.
  down = false;
  mouseMoved = false;
  NInputHandler* handler = NInputHandler::GetInstance();
  const CompleteInputState* state = previous ? &handler->previousState : &handler->currentState;
  float sum = 0;
  for (NDefinedInput& input : inputs) {
    float v = 0;
    input.GetState_Inner(state, v, down, mouseMoved);
    sum += v;
    // A release reads 0 and so is not recorded as a change, nor is a key held over both snapshots,
    // 1 against 1. A stick going from 0.3 to 0.4 is.
    if (!previous && v != 0) {
      float before = 0;
      // Separate flags keep the previous snapshot's state out of the caller's down and mouseMoved.
      bool beforeDown = false, beforeMoved = false;
      input.GetState_Inner(&handler->previousState, before, beforeDown, beforeMoved);
      if (before != v) {
        device = input.GetHighLevelDevice();
        input.lastChangeTime = now;
      }
    }
  }
  return sum;
}

float NInputControl::GetDelta() {
  bool down = false, moved = false;
  EHighLevelDevice device = HLD_None;
  const float now = GetState(false, down, moved, device, 0);
  const float before = GetState(true, down, moved, device, 0);
  return now - before;
}

int NInputControl::PressOrder() const {
  int first = 0;
  for (const NDefinedInput& input : inputs) {
    const int order = input.PressOrder();
    // An order of 0 means unknown and must not win as the smallest: orders 0, 3, 2 give 2.
    if (order > 0 && (first == 0 || order < first)) first = order;
  }
  return first;
}

bool NInputControl::KeyChangeWaitsFrom(uint32_t beforePoll) const {
  for (const NDefinedInput& input : inputs)
    if (input.KeyChangeWaitsFrom(beforePoll)) return true;
  return false;
}

NDefinedInput NInputControl::GetBestInput(EHighLevelDevice device) const {
  if (inputs.empty()) return NDefinedInput();
  NDefinedInput best = inputs[0];
  // Below the initial change time of 0, so an input of the device that has never changed can still
  // replace the fallback inputs[0]. On equal times the strict comparison keeps the earlier input.
  float bestTime = -1.0f;
  for (const NDefinedInput& input : inputs) {
    if (input.GetHighLevelDevice() == device && input.lastChangeTime > bestTime) {
      best = input;
      bestTime = input.lastChangeTime;
    }
  }
  return best;
}
