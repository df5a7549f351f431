/*
 * Turns SDL's devices into two input snapshots, one for the latest poll and one for the poll
 * before it. Between polls an event watch queues key changes, key presses and mouse buttons; poll
 * then copies the current snapshot to the previous one and merges the queues with SDL's own device
 * state. Key changes go through TakeKeyChanges, and KeepKeysAsOfPress can hand the later ones back
 * to the queue. The text-editing functions compare the two snapshots, so their answers hold for
 * the latest poll. The rumble functions only keep lists of waves timed against rumbleClock.
 */
#include "engine/input/NInputHandler.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>

#include <algorithm>
#include <cstring>

NInputHandler* NInputHandler::Instance = nullptr;
SDL_Joystick* NInputHandler::sJoystick = nullptr;
SDL_GameController* NInputHandler::sGameController = nullptr;

NInputHandler* NInputHandler::GetInstance() {
  if (!Instance) Instance = new NInputHandler;
  return Instance;
}

void NInputHandler::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

NInputHandler::~NInputHandler() {
  // SDL holds this handler's raw pointer with the watch, so the watch has to go before the object
  // does, or the next event would reach freed memory.
  if (watching) SDL_DelEventWatch(&NInputHandler::WatchPresses, this);
}

int NInputHandler::WatchPresses(void* handler, SDL_Event* event) {
  auto* self = static_cast<NInputHandler*>(handler);
  // SDL's own auto-repeat downs are left out, so a held key counts as one press.
  if ((event->type == SDL_KEYDOWN && !event->key.repeat) || event->type == SDL_KEYUP) {
    const int code = int(event->key.keysym.scancode);
    // The number rises for an event that finds the lists full too. A press and its key change
    // share one number, which lets KeepKeysAsOfPress compare across the two lists.
    const uint32_t serial = ++self->keySerial;
    if (code >= 0 && code < 256 && self->keyChangeCount < kMaxKeyChanges)
      self->keyChanges[self->keyChangeCount++] = {uint8_t(code), uint8_t(event->type == SDL_KEYDOWN),
                                                  self->pollCount, serial};
    if (event->type == SDL_KEYDOWN && code >= 0 && code < 256 && self->pressesSincePollCount < kMaxPollPresses)
      self->pressesSincePoll[self->pressesSincePollCount++] = {uint8_t(code), uint16_t(event->key.keysym.mod),
                                                               serial};
  } else if (event->type == SDL_MOUSEBUTTONDOWN && event->button.button >= 1 && event->button.button <= 32) {
    // SDL_BUTTON(n) is 1 << (n - 1), so the range 1 to 32 keeps the shift inside the 32-bit mask;
    // button 3 gives 4.
    self->mouseButtonsSincePoll |= SDL_BUTTON(event->button.button);
  }
  return 0;
}

namespace {
// A device count SDL could not give counts as none.
unsigned Count(int n) { return n > 0 ? unsigned(n) : 0u; }
}  // namespace

void NInputHandler::poll(float delta, EHighLevelDevice /*primary*/) {
  // Counted before the queues are read: a change stamped n was reported after poll n began, which
  // is what HoldsKeyChangeFrom relies on.
  ++pollCount;
  invFrameDelta = delta > 0 ? 1.0f / delta : 0.0f;
  // The copy comes before the first read. currentState keeps its keys, which TakeKeyChanges starts
  // from, and its repeat key and delay.
  previousState = currentState;
  CompleteInputState& s = currentState;
  if (!watching) {
    SDL_AddEventWatch(&NInputHandler::WatchPresses, this);
    watching = true;
  }

  int mx = 0, my = 0;
  // SDL gives the motion since the last such call, so another call between polls would take part
  // of this one's.
  s.mouse.buttons = SDL_GetRelativeMouseState(&mx, &my) | mouseButtonsSincePoll;
  mouseButtonsSincePoll = 0;
  s.mouse.x = mx;
  s.mouse.y = my;

  // The whole list moves over each poll, even when a key's changes have to wait. A key tapped
  // twice gives two presses here, while its reading goes down, up, down, up over four polls.
  std::copy(pressesSincePoll, pressesSincePoll + pressesSincePollCount, pollPresses);
  pollPressCount = pressesSincePollCount;
  pressesSincePollCount = 0;

  int keyCount = 0;
  const Uint8* keys = SDL_GetKeyboardState(&keyCount);
  // Without a key array the count is 0, and keys with no queued change read as up.
  TakeKeyChanges(keys, keys ? std::min(keyCount, 256) : 0);

  if (sJoystick && controllerSlot < 0) {
    s.joyAxes.setSize(Count(SDL_JoystickNumAxes(sJoystick)));
    s.joyButtons.setSize(Count(SDL_JoystickNumButtons(sJoystick)));
    s.joyHats.setSize(Count(SDL_JoystickNumHats(sJoystick)));
    s.joyBalls.setSize(Count(SDL_JoystickNumBalls(sJoystick)));
    for (unsigned i = 0; i < s.joyAxes.size(); ++i)
      s.joyAxes[i].value = SDL_JoystickGetAxis(sJoystick, int(i));
    for (unsigned i = 0; i < s.joyButtons.size(); ++i)
      s.joyButtons[i].value = SDL_JoystickGetButton(sJoystick, int(i));
    for (unsigned i = 0; i < s.joyHats.size(); ++i)
      s.joyHats[i].value = SDL_JoystickGetHat(sJoystick, int(i));
    for (unsigned i = 0; i < s.joyBalls.size(); ++i) {
      int bx = 0, by = 0;
      SDL_JoystickGetBall(sJoystick, int(i), &bx, &by);
      s.joyBalls[i].x = bx;
      s.joyBalls[i].y = by;
    }
  } else {
    // Emptied so that readings of a joystick no longer in use do not linger.
    s.joyAxes.setSize(0);
    s.joyButtons.setSize(0);
    s.joyHats.setSize(0);
    s.joyBalls.setSize(0);
  }

  if (controllerSlot >= 0) {
    // A controller that failed to open reads as one with nothing pressed.
    s.controllerAxes.setSize(SDL_CONTROLLER_AXIS_MAX);
    s.controllerButtons.setSize(SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1);
    for (unsigned i = 0; i < s.controllerAxes.size(); ++i)
      s.controllerAxes[i] = SDL_GameControllerGetAxis(sGameController, SDL_GameControllerAxis(i));
    for (unsigned i = 0; i < s.controllerButtons.size(); ++i)
      s.controllerButtons[i] = SDL_GameControllerGetButton(sGameController, SDL_GameControllerButton(i));
  } else {
    s.controllerAxes.setSize(0);
    s.controllerButtons.setSize(0);
  }

  // Stops at 0, where TextKeyRepeats may fire. With steps of 0.016 a delay of 0.05 takes four
  // polls: 0.034, 0.018, 0.002, 0.
  s.repeatDelay = std::max(0.0f, s.repeatDelay - delta);
}

// For a key that was up and reported down, up, down, this poll takes the first down and leaves up
// and down queued; the next takes the up, the one after it the last down.
void NInputHandler::TakeKeyChanges(const uint8_t* sdlKeys, int sdlKeyCount) {
  // The keys still hold the previous poll's reading here.
  uint8_t* keys = currentState.keys;
  bool taken[256] = {};
  std::memset(keyPressOrder, 0, sizeof(keyPressOrder));
  uint8_t presses = 0;
  int left = 0;
  takenChangeCount = 0;
  for (int i = 0; i < keyChangeCount; ++i) {
    const KeyChange change = keyChanges[i];
    if (taken[change.scancode]) {
      // This key already changed in this poll: the next poll takes it.
      keyChanges[left++] = change;
      continue;
    }
    // A change that matches the reading is dropped without using up the key's one change for this
    // poll.
    if ((keys[change.scancode] != 0) == (change.down != 0)) continue;
    takenChanges[takenChangeCount++] = {change, keys[change.scancode]};
    keys[change.scancode] = change.down;
    taken[change.scancode] = true;
    if (change.down && presses < 255) keyPressOrder[change.scancode] = ++presses;
  }
  keyChangeCount = left;
  // A key with changes still queued was taken above, so SDL's state, which already shows its last
  // change, cannot overtake them.
  for (int k = 0; k < 256; ++k)
    if (!taken[k]) keys[k] = k < sdlKeyCount && sdlKeys[k] ? 1 : 0;
}

void NInputHandler::KeepKeysAsOfPress(int place) {
  if (place < 1 || place > pollPressCount) return;
  // This press's own change may still be queued; comparing numbers works all the same.
  const uint32_t pressed = pollPresses[place - 1].serial;
  // The waiting changes, and so the taken ones, are in the order made: the
  // changes after the press are the last ones taken. A key changes once a
  // poll, so each gets back the reading it had before its change.
  int kept = takenChangeCount;
  while (kept > 0 && takenChanges[kept - 1].change.serial > pressed) --kept;
  if (kept == takenChangeCount) return;
  KeyChange undone[kMaxKeyChanges];
  for (int i = kept; i < takenChangeCount; ++i) {
    const TakenChange& taken = takenChanges[i];
    currentState.keys[taken.change.scancode] = taken.before;
    // The undone presses had the highest places, so the places of the remaining keys still run
    // without a gap.
    keyPressOrder[taken.change.scancode] = 0;
    undone[i - kept] = taken.change;
  }
  // They wait before the changes already waiting that were made after them;
  // both lists come from one list of at most kMaxKeyChanges.
  KeyChange merged[kMaxKeyChanges];
  // TakeKeyChanges needs the queue oldest first. If the poll took changes 5, 6 and 8 while 7
  // waits, keeping up to press 5 undoes 6 and 8 and queues 6, 7, 8.
  const int count =
      int(std::merge(undone, undone + (takenChangeCount - kept), keyChanges, keyChanges + keyChangeCount,
                     merged, [](const KeyChange& a, const KeyChange& b) { return a.serial < b.serial; }) -
          merged);
  std::copy(merged, merged + count, keyChanges);
  keyChangeCount = count;
  // A second call in the same poll with an earlier place then undoes only what is still taken.
  takenChangeCount = kept;
}

bool NInputHandler::HoldsKeyChangeFrom(int scancode, uint32_t beforePoll) const {
  // With beforePoll 7, a waiting change stamped 6 counts and one stamped 7 does not.
  for (int i = 0; i < keyChangeCount; ++i)
    if (keyChanges[i].scancode == scancode && keyChanges[i].poll < beforePoll) return true;
  return false;
}

void NInputHandler::ChangeCooperativeLevel(SDL_Window* /*window*/, bool relative, bool /*flag*/,
                                           bool hideCursor) {
  SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(hideCursor ? SDL_DISABLE : SDL_ENABLE);
}

void NInputHandler::TextKeyPressed(int scancode, bool repeats) {
  // A key that does not repeat leaves the record alone, so an earlier repeating key that is still
  // down goes on repeating.
  if (!repeats || scancode < 0 || scancode > 255) return;
  currentState.repeatKey = uint8_t(scancode);
  currentState.repeatDelay = kTextRepeatFirst;
}

bool NInputHandler::TextKeyActs(int scancode, bool repeats) {
  if (scancode < 0 || scancode > 255 || !currentState.keys[scancode]) return false;
  if (!previousState.keys[scancode]) {
    TextKeyPressed(scancode, repeats);
    return true;
  }
  return repeats && TextKeyRepeats(scancode);
}

bool NInputHandler::TextKeyRepeats(int scancode) {
  if (scancode < 0 || scancode > 255) return false;
  CompleteInputState& now = currentState;
  // Down at the poll before too: a key let go and pressed again repeats
  // only once its new press has taken the record afresh.
  if (!now.keys[scancode] || !previousState.keys[scancode] || now.repeatKey != scancode || now.repeatDelay > 0)
    return false;
  // Set afresh rather than added to what was left over, so a long frame gives one repeat, not
  // several.
  now.repeatDelay = kTextRepeatNext;
  return true;
}

unsigned char NInputHandler::GetTranslatedChar(unsigned char key, bool shift, bool capsLock) const {
  // The column is 0 plain, 1 shift, 2 caps lock, 3 both.
  return transChars[key][(shift ? 1 : 0) + (capsLock ? 2 : 0)];
}

void NInputHandler::OverrideGlyphSetName(NHashedString& name) const {
  static const NHashedString xbox("Xbox");
  static const NHashedString gen("Gen");
  static const NHashedString ps("PS");
  // Other names ask for a particular set and stay as they are; with no device selected the generic
  // name stays too.
  if (name != xbox && name != gen && name != ps) return;
  if (selectedIndex < 0 || unsigned(selectedIndex) >= joysticks.size()) return;
  name = joysticks[unsigned(selectedIndex)].glyphSetName;
}

// ---- Rumble ----

namespace {
// Held waves last a day unless released.
constexpr float kHeldRumbleSeconds = 86400.0f;
}  // namespace

// Phase ends are stored as absolute clock times, each built on the one before: at clock 10 an
// attack of 1, a hold of 2 and a release of 0.5 end at 11, 13 and 13.5.
void NInputHandler::playRumble(float leftStrength, float leftAttack, float leftHold, float leftRelease,
                               float rightStrength, float rightAttack, float rightHold, float rightRelease) {
  const float t = rumbleClock;
  NRumbleWave w;
  w.start = t;
  w.leftStrength = leftStrength;
  w.leftAttackEnd = t + leftAttack;
  w.leftHoldEnd = w.leftAttackEnd + leftHold;
  w.leftReleaseEnd = w.leftHoldEnd + leftRelease;
  w.rightStrength = rightStrength;
  w.rightAttackEnd = t + rightAttack;
  w.rightHoldEnd = w.rightAttackEnd + rightHold;
  w.rightReleaseEnd = w.rightHoldEnd + rightRelease;
  rumbleWaves.push(w);
}

void NInputHandler::holdRumble(NHashedString name, float leftStrength, float leftAttack, float rightStrength,
                               float rightAttack) {
  const float t = rumbleClock;
  NRumbleWave w;
  w.start = t;
  w.leftStrength = leftStrength;
  w.leftAttackEnd = t + leftAttack;
  // Hold and release end together, so the wave has no fade until releaseRumble sets one.
  w.leftHoldEnd = w.leftReleaseEnd = w.leftAttackEnd + kHeldRumbleSeconds;
  w.rightStrength = rightStrength;
  w.rightAttackEnd = t + rightAttack;
  w.rightHoldEnd = w.rightReleaseEnd = w.rightAttackEnd + kHeldRumbleSeconds;
  heldRumbleWaves.insert(w, name);
}

void NInputHandler::releaseRumble(NHashedString name, float leftHold, float leftRelease, float rightHold,
                                  float rightRelease) {
  const float t = rumbleClock;
  NRumbleWave& w = heldRumbleWaves[name];
  // Start and attack move to time 0, and the hold counts from now: at clock 10 a hold of 1 and a
  // release of 2 end at 11 and 13, after which updateRumble can drop the wave.
  w.start = 0;
  w.leftAttackEnd = 0;
  w.rightAttackEnd = 0;
  w.leftHoldEnd = t + leftHold;
  w.leftReleaseEnd = w.leftHoldEnd + leftRelease;
  w.rightHoldEnd = t + rightHold;
  w.rightReleaseEnd = w.rightHoldEnd + rightRelease;
}

void NInputHandler::updateRumble() {
  if (controllerSlot < 0) return;
  const float t = rumbleClock;
  // Both sides must be past their release; a wave with one side still running stays.
  auto finished = [t](const NRumbleWave& w) { return w.leftReleaseEnd < t && w.rightReleaseEnd < t; };
  // Running from the back keeps the indices still to be visited valid after an erase.
  for (unsigned i = rumbleWaves.size(); i-- > 0;)
    if (finished(rumbleWaves[i])) rumbleWaves.erase(i);
  // Names are gathered first so that the map does not change while it is being walked.
  NUtilVector<NHashedString> done;
  for (auto& node : heldRumbleWaves)
    if (finished(node.value)) done.push(node.key);
  for (const NHashedString& name : done) heldRumbleWaves.remove(name);
}
