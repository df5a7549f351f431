#pragma once
// The device side of input: one process-wide object that reads the keyboard,
// the mouse and one raw joystick or game controller through SDL once per
// frame into two snapshots (this poll's and the one before). It also lists
// the attached joysticks at start-up, recognises Microsoft and Sony pads by
// the vendor and product in SDL's GUID, and keeps exactly one of them open.

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_joystick.h>
#include <SDL2/SDL_video.h>

#include <cstdint>

#include "engine/core/NHashedString.h"
#include "engine/core/NUtilMap.h"
#include "engine/core/NUtilVector.h"
#include "engine/input/NInputState.h"

struct NDefinedInput;

// One attached joystick as enumeration found it.
struct AvailableEnumedJoystick {
  NHashedString name = gEmptyStr;
  // 0, 1, 2 ... for Microsoft-type pads in enumeration order, which open as
  // game controllers; -1 for everything else, which opens as a raw joystick.
  int32_t xboxIndex = -1;
  NHashedString glyphSetName = NHashedString("gen");
  NHashedString model = gEmptyStr;
  // "<vendor><product>_<xbox index or ff>", stable across runs.
  NHashedString id = gEmptyStr;
  // SDL's identity of the device: the index it had when listed and its
  // instance id. Opening goes to this device, whatever its place in the list
  // (a device that failed to open is left out and shifts the later entries).
  int32_t deviceIndex = -1;
  SDL_JoystickID instanceId = -1;
};

using JoystickEnumResult = NUtilVector<AvailableEnumedJoystick>;

class NInputHandler {
 public:
  // Rumble bookkeeping only: nothing drives a motor from it.
  struct NRumbleWave {
    float start = 0;
    float leftStrength = 0;
    float leftAttackEnd = 0;
    float leftHoldEnd = 0;
    float leftReleaseEnd = 0;
    float rightStrength = 0;
    float rightAttackEnd = 0;
    float rightHoldEnd = 0;
    float rightReleaseEnd = 0;
  };

  static NInputHandler* Instance;
  // The open device; at most one of the two.
  static SDL_Joystick* sJoystick;
  static SDL_GameController* sGameController;

  static NInputHandler* GetInstance();
  // Deletes the handler; the open SDL device stays open until SDL shuts down
  // or another selection closes it.
  static void DestroyInstance();

  NInputHandler() = default;
  ~NInputHandler();
  NInputHandler(const NInputHandler&) = delete;
  NInputHandler& operator=(const NInputHandler&) = delete;

  // ---- Polling ----
  // Moves the current snapshot to the previous one and reads the devices.
  // At a low frame rate a key can change more than once between two polls,
  // so each poll takes at most one change of a key from the key events SDL
  // reported, in their order, and leaves the rest to the next poll: a quick
  // tap reads as held for one poll, and a key let go and pressed again reads
  // as up in one poll and down in the next. A mouse button pressed since the
  // previous poll reads as held in this one even when it was let go before
  // it. The device argument is not used.
  void poll(float delta, EHighLevelDevice primary);
  // Whether key changes SDL reported are still waiting for a later poll: the
  // readings the next polls give then stem from presses already made.
  bool HoldsKeyChanges() const { return keyChangeCount > 0; }
  // The polls begun since the handler was made. A key change SDL reports
  // after the n-th poll began reaches a poll from the (n+1)-th on.
  uint32_t PollCount() const { return pollCount; }
  // Whether a change of the key that SDL reported before the given poll
  // began still waits for a later poll: with the poll a step read, whether
  // a press made before that step is still to reach a reading.
  bool HoldsKeyChangeFrom(int scancode, uint32_t beforePoll) const;
  // Relative mouse mode, then the cursor shown unless hideCursor.
  void ChangeCooperativeLevel(SDL_Window* window, bool relative, bool flag, bool hideCursor);

  // ---- Devices ----
  // Sets the mouse mode and cursor, then lists the joysticks; always true.
  bool InitInputDevices(SDL_Window* window, void* nativeWindow, bool relativeMouse, bool flag);
  JoystickEnumResult EnumJoysticks();
  // Recognises the device from SDL's 16 GUID bytes and fills the entry.
  void ConfigureDeviceFromGUID(const unsigned char* guid, AvailableEnumedJoystick& entry);
  // Opens the entry at index, closing whatever was open; an index outside the
  // list only closes.
  void CreateAvailableEnumedJoystick(SDL_Window* window, int index);
  void SelectPreferredJoystick(SDL_Window* window);
  // Opens the first entry whose id equals id ignoring case; notFound is set
  // (never cleared) when none does. A null or empty id does nothing.
  void SelectJoystickByGUID(SDL_Window* window, const char* id, bool& notFound);
  void SelectJoystickByName(SDL_Window* window, const char* name);
  void UnassignJoystick();
  // The selected entry's name (empty) and id (the null name) when none.
  NHashedString GetSelectedJoystickName() const;
  NHashedString GetSelectedJoystickGUID() const;
  // Opens a device while listing; tests replace it to make a device fail.
  static SDL_Joystick* (*EnumOpen)(int deviceIndex);

  // ---- Rebinding ----
  // The input newly pressed or pushed between the two snapshots, with a
  // change time of 0; false (out untouched) when there is none.
  bool GetAnyChangedInput(NDefinedInput& out) const;

  // ---- Presses in the order made ----
  // Every key press SDL reported after the poll before this one and before
  // this one, oldest first, a key pressed twice counted twice, with the
  // modifiers held with it (SDL's KMOD_ bits). Readers that act once on
  // each press (the menus, the slot screen) go by this list, while the
  // snapshots take one change of a key a poll for play. A poll keeps its
  // first kMaxPollPresses presses.
  struct PressedKey {
    uint8_t scancode = 0;
    uint16_t modifiers = 0;
    uint32_t serial = 0;  // the key event's number, as its change has it
  };
  static constexpr int kMaxPollPresses = 32;
  int PollPressCount() const { return pollPressCount; }
  const PressedKey& PollPress(int i) const { return pollPresses[i]; }
  // The latest poll's reading of the keys goes back to how they stood just
  // after the press at place (1 first) in its list: every key change made
  // after that press and taken by the poll is undone and waits, in its
  // order, for the next poll. A press that opens a menu over play keeps
  // what follows it in its frame from play; the list of presses stays
  // whole for the menu. A place outside the list does nothing.
  void KeepKeysAsOfPress(int place);

  // ---- Text editing ----
  // The one key repeat every text editor shares: a key acts when it is
  // pressed (TextKeyPressed, taking the repeat record when it repeats) and,
  // while it stays down, again each time the record is its own and its
  // delay has run out (TextKeyRepeats); the poll counts the delay down. An
  // editor that takes presses as
  // they come (the console) tells each one; TextKeyActs reads them from the
  // snapshots instead: a key down now and not before is pressed.
  static constexpr float kTextRepeatFirst = 0.25f;
  static constexpr float kTextRepeatNext = 0.05f;
  void TextKeyPressed(int scancode, bool repeats);
  bool TextKeyRepeats(int scancode);
  bool TextKeyActs(int scancode, bool repeats);

  // ---- Characters and glyphs ----
  // Typed text arrives through SDL's text events, so the table stays empty.
  void InitTransChars() {}
  unsigned char GetTranslatedChar(unsigned char key, bool shift, bool capsLock) const;
  // The generic glyph-set names "Xbox", "Gen" and "PS" become the open
  // device's glyph set, so button pictures follow the pad in use.
  void OverrideGlyphSetName(NHashedString& name) const;

  // Nothing to do on this platform.
  void toggleXInput(bool) {}
  void UpdateControllerAttachedState() {}
  void Unacquire() {}

  // ---- Rumble ----
  void playRumble(float leftStrength, float leftAttack, float leftHold, float leftRelease,
                  float rightStrength, float rightAttack, float rightHold, float rightRelease);
  void holdRumble(NHashedString name, float leftStrength, float leftAttack, float rightStrength,
                  float rightAttack);
  void releaseRumble(NHashedString name, float leftHold, float leftRelease, float rightHold,
                     float rightRelease);
  void stopRumble() { rumbleWaves.clear(); }
  void updateRumble();
  void pauseRumble(bool paused) { rumblePaused = paused; }

  // ---- State ----
  // Numbers the Microsoft-type pads of one enumeration.
  int32_t xboxDeviceCounter = 0;
  // The open game controller's Xbox index, or -1: every reader chooses the
  // controller vectors (0 or more) or the raw joystick's (negative) by it.
  int32_t controllerSlot = -1;
  JoystickEnumResult joysticks;
  int32_t selectedIndex = -1;
  CompleteInputState currentState;
  CompleteInputState previousState;
  NUtilVector<NRumbleWave> rumbleWaves;
  NUtilMap<NRumbleWave, NHashedString> heldRumbleWaves;
  float rumbleClock = 0;
  bool rumblePaused = false;
  // Mouse motion multiplier, from the "MouseScalar" setting.
  float mouseScale = 1.0f;
  // 1 / the latest poll's delta, or 0 for a delta of 0.
  float invFrameDelta = 0;
  unsigned char transChars[256][4] = {};
  // Where each key's press falls among the presses the latest poll took, by
  // scancode: 1 for the first key SDL reported going down, 2 for the next;
  // 0 for a key that did not go down in that poll, or went down with no
  // event seen (held since before the handler watched).
  uint8_t keyPressOrder[256] = {};
  // Mouse buttons SDL reported pressed since the last poll, as a mask; the
  // next poll adds them to its reading and clears them.
  uint32_t mouseButtonsSincePoll = 0;

 private:
  // SDL's event watch, taken at the first poll (SDL is running by then)
  // and given back with the handler: notes key changes and button presses
  // as SDL queues them.
  static int WatchPresses(void* handler, SDL_Event* event);
  bool watching = false;
  // Key changes SDL reported and no poll has taken yet, oldest first. A
  // change that finds the list full is not kept; SDL's key state stands in
  // for it.
  struct KeyChange {
    uint8_t scancode = 0;
    uint8_t down = 0;
    uint32_t poll = 0;    // the poll count when SDL reported it
    uint32_t serial = 0;  // key events numbered as SDL reported them
  };
  static constexpr int kMaxKeyChanges = 64;
  KeyChange keyChanges[kMaxKeyChanges] = {};
  int keyChangeCount = 0;
  uint32_t keySerial = 0;
  // The changes the latest poll took, in order, each with its key's reading
  // before it, so that KeepKeysAsOfPress can undo them.
  struct TakenChange {
    KeyChange change;
    uint8_t before = 0;
  };
  TakenChange takenChanges[kMaxKeyChanges] = {};
  int takenChangeCount = 0;
  // The presses since the latest poll, and the latest poll's.
  PressedKey pressesSincePoll[kMaxPollPresses] = {};
  int pressesSincePollCount = 0;
  PressedKey pollPresses[kMaxPollPresses] = {};
  int pollPressCount = 0;
  uint32_t pollCount = 0;
  // The poll's reading of the keys: one reported change of each key, in
  // order, and SDL's key state for a key with none.
  void TakeKeyChanges(const uint8_t* sdlKeys, int sdlKeyCount);
  // Closes the open device, if any.
  static void CloseDevices();
};
