#pragma once
// What every test of the interface folder shares: names hashed from their
// text, the SDL scancodes the tests hold down, and typed text as SDL hands
// it over.

#include <SDL2/SDL_events.h>

#include <cstring>

#include "engine/core/NHashedString.h"

namespace ui_test {

inline NHashedString H(const char* text) { return NHashedString(text); }

// SDL scancodes.
constexpr int kA = 4, kB = 5, kC = 6, kV = 25, kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43,
              kGrave = 53, kHome = 74, kDelete = 76, kEnd = 77, kRight = 79, kLeft = 80, kDown = 81, kUp = 82,
              kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226;

inline SDL_TextInputEvent Typed(const char* text) {
  SDL_TextInputEvent e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text, text, sizeof e.text - 1);
  return e;
}

}  // namespace ui_test
