#pragma once
// Bindings. An NDefinedInput is one key, mouse button, joystick or controller
// button, or one half of an axis; an NInputControl is the list of them that
// one named control reads. Both read their values out of the input handler's
// snapshots, apply the stick and trigger curves, and name themselves for
// display and the string tables.

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilVector.h"
#include "engine/input/NInputState.h"

// Kinds and codes of NDefinedInput.
enum : int32_t {
  InputKind_Button = 1,
  InputKind_Axis = 2,

  ButtonCode_Key = 1,
  ButtonCode_Mouse = 2,
  ButtonCode_Joystick = 3,
  ButtonCode_Controller = 4,

  AxisCode_MouseX = 1,
  AxisCode_MouseY = 2,
  AxisCode_MouseZ = 3,
  AxisCode_JoyFirst = 4,  // JoyPosX; the raw joystick's axes run to 31
  // Raw joystick axes by name (CodeOfJoystickAxis of 0, 1, 3, 4, 6, 7, 9, 10,
  // 12, 13, 15 and 16).
  AxisCode_JoyPosX = 4,
  AxisCode_JoyPosY = 5,
  AxisCode_JoyPosRotX = 7,
  AxisCode_JoyPosRotY = 8,
  AxisCode_JoyVelX = 11,
  AxisCode_JoyVelY = 12,
  AxisCode_JoyVelRotX = 14,
  AxisCode_JoyVelRotY = 15,
  AxisCode_JoyAccX = 18,
  AxisCode_JoyAccY = 19,
  AxisCode_JoyAccRotX = 21,
  AxisCode_JoyAccRotY = 22,
  AxisCode_JoyPOVHatX = 32,
  AxisCode_JoyPOVHatY = 33,
  AxisCode_XboxLSX = 34,
  AxisCode_XboxLSY = 35,
  AxisCode_XboxRSX = 36,
  AxisCode_XboxRSY = 37,
  AxisCode_XboxLT = 38,
  AxisCode_XboxRT = 39,
  AxisCode_Last = 39,
};

// Stick and trigger response, on SDL's raw scales.
constexpr int32_t kStickDeadZone = 8192;
constexpr int32_t kStickFull = 30720;
// SDL reports a trigger on 0 .. 32767, 128.5 steps for each step of an 8-bit
// trigger; the curve keeps its 8-bit shape (dead to 64, full from 240).
constexpr int32_t kTriggerDeadZone = 8224;
constexpr int32_t kTriggerFull = 30840;

// The stick curve of a raw axis value: 0 up to the dead zone, then linear to
// +-1.0 at kStickFull and beyond.
float StickCurve(int32_t raw);
// The trigger curve of a raw trigger value: 0 to 1.0.
float TriggerCurve(int32_t raw);
// The raw joystick axis a joystick axis code reads, or -1 (sliders, other codes).
int JoystickAxisOfCode(int32_t code);
// The axis code of raw joystick axis a (0 .. 23): sliders are skipped.
inline int32_t CodeOfJoystickAxis(int a) { return AxisCode_JoyFirst + a + a / 6; }

// (x, y) of every SDL hat value; up and right are positive.
extern const float VELMHatValues[16][2];

struct NDefinedInput {
  int32_t kind = 0;
  int32_t code = 0;
  // A button's index (int) or an axis half's direction (float), by kind.
  uint32_t extra = 0;
  // When the input last changed while it was active; not stored in files.
  float lastChangeTime = 0;

  static NDefinedInput Button(int32_t code, int32_t index);
  static NDefinedInput Axis(int32_t code, float direction);
  int32_t Index() const;
  float Direction() const;

  // Reads this input out of the snapshot into value and ORs the held and
  // mouse-motion flags. Uses the handler's controller slot, inverse frame
  // delta and mouse scale (the handler is made if needed).
  void GetState_Inner(const CompleteInputState* state, float& value, bool& down, bool& mouseMoved) const;
  EHighLevelDevice GetHighLevelDevice() const;
  // Where this input's press falls among the presses of the latest poll (1
  // first); 0 when it was not pressed in it or its place is not known: only
  // keys are told apart, as only their changes come with SDL's events.
  int PressOrder() const;
  // For a key: whether a change of it that SDL reported before the given
  // poll began still waits in the input handler for a later poll
  // (NInputHandler::HoldsKeyChangeFrom). Other inputs have no such changes.
  bool KeyChangeWaitsFrom(uint32_t beforePoll) const;
  // The input's name ("VELM_Key40", "XboxLSY(-)", "Bad axis 0"); section
  // becomes its string-table section, or is left alone for bad inputs.
  NHashedString GetString(NHashedString& section) const;
  // key = GetString(section); isPad is set (never cleared) for joystick and
  // controller inputs.
  void GetDisplayString(NHashedString& section, NHashedString& key, bool& isPad) const;
  // The same binding: kinds equal and, for a button, equal code and index; for
  // an axis, equal code and directions of the same sign. Times are ignored.
  bool IsSameBinding(const NDefinedInput& other) const;

  static NHashedString KeyboardSectionString;
  static NHashedString MouseSectionString;
  static NHashedString JoystickSectionString;
  static NHashedString XboxSectionString;
};

class NInputControl {
 public:
  // The sum of the inputs' values in the previous or the current snapshot
  // (not clamped). Reading the current one, an input whose value is non-zero
  // and differs from the previous snapshot's sets device to its device and
  // its change time to now; the last such input wins.
  float GetState(bool previous, bool& down, bool& mouseMoved, EHighLevelDevice& device, float now);
  // Current sum minus previous sum.
  float GetDelta();
  // The earliest press order among the inputs (NDefinedInput::PressOrder);
  // 0 when none has one.
  int PressOrder() const;
  // Whether any of the inputs has a change waiting (NDefinedInput::KeyChangeWaitsFrom).
  bool KeyChangeWaitsFrom(uint32_t beforePoll) const;
  // The input of that device changed most recently; the first input when none
  // is of that device; all zeros for an empty list.
  NDefinedInput GetBestInput(EHighLevelDevice device) const;

  NUtilVector<NDefinedInput> inputs;
};
