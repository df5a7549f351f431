#pragma once
// Key events as SDL's pump queues them between two frames. Pushed events
// reach the input handler's watch but leave SDL's key state alone, as a key
// pressed and let go between two polls does; PushKeyboardEvents sets the
// key state with them, for keys held on.

#include <SDL2/SDL.h>

#include <initializer_list>
#include <vector>

namespace trov_test {

struct KeyEvent {
  int scancode = 0;
  bool down = true;
  bool repeat = false;
};

inline SDL_Event MakeKeyEvent(const KeyEvent& key) {
  SDL_Event e;
  SDL_zero(e);
  e.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = key.down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = key.repeat ? 1 : 0;
  e.key.keysym.scancode = SDL_Scancode(key.scancode);
  return e;
}

// Down and up of each key in turn.
inline std::vector<KeyEvent> Taps(std::initializer_list<int> scancodes) {
  std::vector<KeyEvent> events;
  for (int code : scancodes) {
    events.push_back({code, true});
    events.push_back({code, false});
  }
  return events;
}

// Pushes the events in order. drain empties the queue afterwards, as a
// frame's pump does, for tests that run no frame loop.
inline void PushKeyEvents(const std::vector<KeyEvent>& events, bool drain) {
  for (const KeyEvent& key : events) {
    SDL_Event e = MakeKeyEvent(key);
    SDL_PushEvent(&e);
  }
  if (!drain) return;
  SDL_Event drained;
  while (SDL_PollEvent(&drained)) {
  }
}

// The events as a keyboard makes them: SDL's key state follows each one,
// as its pump sets it on reading the device, so a key pressed and not let
// go reads as held at later polls too. drain as for PushKeyEvents.
inline void PushKeyboardEvents(const std::vector<KeyEvent>& events, bool drain) {
  int count = 0;
  // The array SDL keeps its key state in; only its pump writes it otherwise.
  Uint8* state = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
  for (const KeyEvent& key : events) {
    if (state && key.scancode >= 0 && key.scancode < count) state[key.scancode] = key.down ? 1 : 0;
    PushKeyEvents({key}, false);
  }
  if (drain) PushKeyEvents({}, true);
}

// Every key up in SDL's key state, with no event: the keyboard as a test
// that pressed keys leaves it for the next.
inline void ClearKeyboardState() {
  int count = 0;
  Uint8* state = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
  for (int i = 0; state && i < count; ++i) state[i] = 0;
}

}  // namespace trov_test
