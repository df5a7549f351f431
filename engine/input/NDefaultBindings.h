#pragma once
// Default bindings written as tables: each row a group's control and the
// inputs added to it, in order. Keys and controller buttons go by SDL's own
// names for them; the engine's defaults and the game's are tables alike.

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <initializer_list>

#include "engine/input/NDefinedInput.h"

class NControlConfig;

struct NDefaultBinding {
  const char* group;
  const char* control;
  std::initializer_list<NDefinedInput> inputs;
};

// Adds every input of every row through AddInputForControl, in table order.
void AddDefaultBindings(NControlConfig& config, std::initializer_list<NDefaultBinding> table);

// The inputs of a table row.
namespace default_bindings {
inline NDefinedInput Key(SDL_Scancode key) { return NDefinedInput::Button(ButtonCode_Key, key); }
// 0 left, 1 right, 2 middle.
inline NDefinedInput Mouse(int32_t button) { return NDefinedInput::Button(ButtonCode_Mouse, button); }
inline NDefinedInput Pad(SDL_GameControllerButton button) {
  return NDefinedInput::Button(ButtonCode_Controller, button);
}
// A raw joystick's button by its index.
inline NDefinedInput Joy(int32_t button) { return NDefinedInput::Button(ButtonCode_Joystick, button); }
// The positive or the negative half of an axis (AxisCode_*).
inline NDefinedInput AxisPlus(int32_t code) { return NDefinedInput::Axis(code, 1.0f); }
inline NDefinedInput AxisMinus(int32_t code) { return NDefinedInput::Axis(code, -1.0f); }
}  // namespace default_bindings
