#pragma once
// The engine's one table of named controls. Controls live in named groups and
// each owns a list of bound inputs; the tick turns those inputs into one value
// per control, and everything else asks about controls only by group and
// control name: down, up, edges, repeats and values. Rebinding strips an
// input from the other controls of its group (unless a mutual input rule
// pairs them), so an input is bound once per group. The bindings persist in
// "ControlBindings.bnd".
//
// Bindings file (little-endian, no padding): magic "xbnd" (the reader turns
// away only the old ".bnd"), u32 version 3, "velm", i32 group count; per
// group a u32 name length (with its zero byte), the name and zero, i32
// control count; per control the same name record, i32 input count and 12
// bytes per input (kind, code, extra).

#include <cmath>
#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/input/NDefinedInput.h"

// How a control's raw value becomes its value: a power curve under a cap that
// may ramp up while the control stays held.
struct NControlResponse {
  float responsePower = 1.0f;
  float startCap = 1.0f;
  // A ramp starts when the raw value first exceeds this.
  float rampThreshold = 1.0f;
  // Seconds after the start during which the cap stays at the start cap.
  float rampDelay = 0;
  // Share per second by which the cap follows the raw value.
  float rampRate = 1.0f;
  float currentCap = 1.0f;
  // Infinity while no ramp runs.
  float rampStartTime = INFINITY;

  void ResetRamp();
  // Starts a ramp or lets the cap rise toward raw (it never falls while held).
  void Ramp(float raw, float dt, float now);
  // min(cap, raw ^ power).
  float Shape(float raw) const;
};

struct NNamedControl {
  NControlResponse response;
  bool hidden = false;
  NHashedString name;
  NInputControl inputs;
  // Factor for a value taken straight from the raw value (nothing held, or a
  // mouse axis), and for a shaped value.
  float directScale = 1.0f;
  float shapedScale = 1.0f;
  float value = 0;
  float previousValue = 0;
  // Sum of the bound inputs' values at the last tick.
  float rawValue = 0;
  bool down = false;
  bool mouseMoved = false;
  // Counted down by the tick, armed by IsRepeating.
  float repeatTimer = 0;
};

struct NControlGroup {
  NControlGroup() = default;
  ~NControlGroup();
  NControlGroup(const NControlGroup&) = delete;
  NControlGroup& operator=(const NControlGroup&) = delete;

  bool hidden = false;
  NHashedString name;
  NUtilVector<NNamedControl*> controls;  // owned
  // Queries answer false or 0 while an input-blocking subroutine runs.
  bool blockable = false;
  // ClearAll removes this group's bindings.
  bool clearable = false;
  // Ticked once per rendered frame (mask 1) instead of once per game step (mask 2).
  bool perFrame = false;
};

// Four direction controls of one group read as one 2-D stick: diagonals are
// clamped to the unit circle and share one ramp.
struct NControl2D {
  NControlResponse response;
  NHashedString group;
  NHashedString first;   // negative end of axis U
  NHashedString second;  // positive end of axis U
  NHashedString third;   // positive end of axis V
  NHashedString fourth;  // negative end of axis V
  // The last unit direction: V, then U.
  float lastDirection[2] = {0, 0};
  // A turn whose dot product with the last direction falls below this
  // restarts the ramp.
  float reversalThreshold = -0.1f;
};

// Controls of one group that may hold the same input at once.
struct NMutualInputRule {
  NHashedString group;
  NUtilVector<NHashedString> names;
};

// One recordable control, for the input recorder.
struct RecChannel {
  int32_t groupIndex = 0;
  int32_t controlIndex = 0;
  float delta = 0;
  uint32_t value = 0;  // the control's value as float bits
  int32_t cursor = 0;  // the recorder's playback position
};

class NFramePresses;

// A control read for the presses a frame holds (NControlConfig::ReadPresses):
// the reader's own number for a press of it, whether it presses again while
// held, and the modifiers (SDL's KMOD_ bits) under which a key of it is no
// press (Alt+Return switches the window mode).
struct NPressTest {
  int32_t press = 0;
  NHashedString group;
  NHashedString control;
  bool repeats = false;
  uint16_t refusedModifiers = 0;
};

class NControlConfig {
 public:
  static NControlConfig* Instance;
  static NControlConfig* GetInstance();
  static void DestroyInstance();

  NControlConfig();
  ~NControlConfig();
  NControlConfig(const NControlConfig&) = delete;
  NControlConfig& operator=(const NControlConfig&) = delete;

  // ---- Registration ----
  // Null when the name is taken.
  NControlGroup* RegisterGroup(NHashedString name, bool blockable, bool clearable, bool perFrame,
                               bool hidden);
  // Null when the group is missing or already has the name.
  NNamedControl* RegisterControl(NHashedString group, NHashedString name, bool hidden);
  // Null unless the group and all four controls exist (register them first).
  NControl2D* RegisterControl2D(NHashedString group, NHashedString first, NHashedString second,
                                NHashedString third, NHashedString fourth);
  // Null when the group is missing.
  NMutualInputRule* RegisterMutualInputRule(NHashedString group, const NUtilVector<NHashedString>& names);

  // ---- Lookup and enumeration ----
  NControlGroup* GetGroup(NHashedString name) const;
  NNamedControl* GetNamedControl(NHashedString group, NHashedString control) const;
  int FindGroupIndex(NHashedString group) const;
  int FindControlIndex(NHashedString group, NHashedString control) const;
  NInputControl* GetControl(NHashedString group, NHashedString control) const;
  // The null name when out of range.
  NHashedString GetGroupName(int index) const;
  NHashedString GetControlName(NHashedString group, int index) const;
  // The entry at index; the caller steps the index.
  bool GetNextGroup(NControlGroup*& out, int& index) const;
  bool GetNextControl(NHashedString group, NNamedControl*& out, int& index) const;
  int GetNumGroups() const { return int(groups.size()); }
  int GetNumControls(NHashedString group) const;
  int GetNumVisibleGroups() const;
  int GetNumVisibleControls(NHashedString group) const;
  bool AreAllControlsBoundInGroup(NHashedString group) const;

  // ---- Bindings ----
  // Strips the same binding from the group's other controls (mutual partners
  // keep theirs), then appends it to the control.
  void AddInputForControl(NHashedString group, NHashedString control, const NDefinedInput& input);
  void RemoveInputFromAnyControlsInGroup(NHashedString group, NHashedString control,
                                         const NDefinedInput& input);
  void RemoveAllInputsFromControlInGroup(NHashedString group, NHashedString control);
  void RemoveAllInputs(bool onlyClearable);
  void ClearAll() { RemoveAllInputs(true); }
  // Every binding removed, then the game object's defaults.
  void ResetToDefaults();

  // ---- Queries ----
  bool IsDown(NHashedString group, NHashedString control, float threshold) const;
  // Reads the previous value: true on the tick a control is pressed.
  bool IsUp(NHashedString group, NHashedString control, float threshold) const;
  bool IsDownEdge(NHashedString group, NHashedString control, float threshold) const;
  bool IsUpEdge(NHashedString group, NHashedString control, float threshold) const;
  // True on the press, 0.35 s later, then every 0.075 s while held and asked
  // each tick.
  bool IsRepeating(NHashedString group, NHashedString control);
  float GetValue(NHashedString group, NHashedString control) const;
  // The frame's presses of the tested controls, added to out in the order
  // they were made: every press of a key bound to one since the poll before
  // (a key pressed twice in a frame counts twice), at its place in the
  // poll's list (NInputHandler::PollPress, 1 first); before them, at place
  // 0, the presses only the snapshots show (a pad's button, a held control
  // repeating). A key's own down edge in the snapshots is no second press:
  // the list took it as it was made. A key bound to several tests of the
  // same press counts once. A blocked group gives nothing.
  void ReadPresses(const NPressTest* tests, int count, NFramePresses& out);
  // Whether a key bound to the control, in a blocked group too, has a change
  // that SDL reported before the given poll began still waiting in the input
  // handler (NInputHandler::HoldsKeyChangeFrom); false for a missing control.
  bool KeyChangeWaitsFrom(NHashedString group, NHashedString control, uint32_t beforePoll) const;
  bool AreAnyInputsActive() const;

  // ---- Device ----
  // Game controller when one is in use, else raw joystick when one is open,
  // else keyboard and mouse.
  void SetDefaultPrimaryDevice();

  // ---- Tick and recording channels ----
  // dt and now on the clock of the mask: 1 per-frame groups, 2 the others
  // and the 2-D controls; other masks do nothing.
  void Tick(float dt, float now, unsigned char mask);
  void ExportRecordableDataHeader(NUtilVector<RecChannel>& channels,
                                  const NUtilVector<NHashedString>& excludedGroups) const;
  void ExportRecordableDataFrameDelta(NUtilVector<RecChannel>& channels) const;
  void ImportRecordableDataFrame(const NUtilVector<RecChannel>& channels);

  // ---- Display strings ----
  // The control's best input for the primary device; all zeros when the
  // control is missing or has no input.
  NDefinedInput GetBestInputForControl(NHashedString group, NHashedString control) const;
  // The localised name (string table "Input") of the control's best input for
  // the primary device, or for the device "DemoModeHLD" names while
  // "DemoMode" is on. Empty when the control is missing. isPad is set (never
  // cleared) for joystick and controller inputs, whose names are glyph markup.
  NString GetStringForControl(bool& isPad, NHashedString group, NHashedString control) const;
  // Diagnostics: one line per control of every group, "group.control: value ()".
  NString GetInputStateString(bool& unused) const;

  // ---- Bindings file ----
  // Writes every group, control and binding; false (logged, the old file
  // kept) when the file could not be written whole.
  bool SaveControlFile(const char* path);
  // Applies the defaults, then every control the file lists. A missing file
  // is written from the defaults. A file of another format is ignored; a
  // damaged one is applied up to the damage. False when the file was not
  // applied whole.
  bool LoadControlFile(const char* path);

  NUtilVector<NControlGroup*> groups;    // owned
  NUtilVector<NControl2D*> controls2D;   // owned
  NUtilVector<NMutualInputRule*> rules;  // owned
  EHighLevelDevice primaryDevice = HLD_KeyboardMouse;

 private:
  // The control, or null when missing or its group is blocked now.
  NNamedControl* Queryable(NHashedString group, NHashedString control) const;
  bool ArePaired(NHashedString group, NHashedString a, NHashedString b) const;
  void Tick2D(NControl2D& c, float dt, float now);
};
