/*
 * Declares the game's input actions and gives them their default keys, buttons and axes.
 * CreateControls registers the groups and their controls; SetUpDefaultControlBindings then refers
 * to them by the same group and control names. Nothing but the spelling links the two, so a
 * renamed control has to be changed in both. The engine's part runs last when controls are created
 * and first when they are bound.
 */
#include <initializer_list>

#include "engine/input/NControlConfig.h"
#include "engine/input/NDefaultBindings.h"
#include "game/frame/VorlikGame.h"

namespace {

NHashedString ControlsHash(const char* text) { return NHashedString(text); }

}  // namespace

void VorlikGame::CreateControls() {
  NControlConfig& config = *NControlConfig::GetInstance();
  struct Group {
    const char* name;
    // An initializer_list does not own its elements. The arrays behind these lists last as long as
    // kGroups, so a list must not be kept beyond this function.
    std::initializer_list<const char*> controls;
  };
  // A control added here has no default input from the game until a row for it is added in
  // SetUpDefaultControlBindings.
  const Group kGroups[] = {
      {"Gameplay", {"MoveLeft", "MoveRight", "Enter", "JumpDown", "Jump", "Interact", "AltWeapon", "Bomb", "Status"}},
      {"Overworld", {"MoveWest", "MoveEast", "MoveNorth", "MoveSouth"}},
      {"GameUtil", {"QuickSave", "QuickLoad"}},
  };
  for (const Group& group : kGroups) {
    const NHashedString name = ControlsHash(group.name);
    // The group is registered ahead of its controls, since each RegisterControl call refers to it
    // by name.
    config.RegisterGroup(name, true, true, false, false);
    for (const char* control : group.controls) config.RegisterControl(name, ControlsHash(control), false);
  }
  // Up climbs into doors and jumps alike, so the two may share an input.
  NUtilVector<NHashedString> shared;
  // The defaults give Jump and Enter separate inputs, so this rule comes into play when a player
  // binds both to one, such as the up arrow.
  shared.push(ControlsHash("Jump"));
  shared.push(ControlsHash("Enter"));
  config.RegisterMutualInputRule(ControlsHash("Gameplay"), shared);
  // The order here is north, south, east, west, not the west, east, north, south of the group
  // list. Swapping two names would turn a direction round.
  config.RegisterControl2D(ControlsHash("Overworld"), ControlsHash("MoveNorth"), ControlsHash("MoveSouth"),
                           ControlsHash("MoveEast"), ControlsHash("MoveWest"));
  // The engine's groups after the game's, so the binding menus list ours first.
  NBaseGame::CreateControls();
}

// A control may have several rows, one or more for each kind of device, and they are meant to add
// up: Jump has three keys, a controller button and a joystick button. Gameplay and Overworld reuse
// the same inputs, so the up arrow is Enter in one and MoveNorth in the other. Scancodes name key
// positions, not letters, so the W, A, S, D cluster keeps its shape on other keyboard layouts.
// QuickSave and QuickLoad have keyboard defaults alone.
void VorlikGame::SetUpDefaultControlBindings() {
  // The engine's defaults go in before the game's rows are added.
  NBaseGame::SetUpDefaultControlBindings();
  using namespace default_bindings;
  // Keyboard, then controller, then joystick, each control by control. The
  // controller's stick Y and the hats read positive upward, the raw
  // joystick's Y positive downward.
  AddDefaultBindings(
      *NControlConfig::GetInstance(),
      {
          {"Gameplay", "MoveLeft", {Key(SDL_SCANCODE_LEFT), Key(SDL_SCANCODE_KP_4), Key(SDL_SCANCODE_A)}},
          {"Gameplay", "MoveRight", {Key(SDL_SCANCODE_RIGHT), Key(SDL_SCANCODE_KP_6), Key(SDL_SCANCODE_D)}},
          {"Gameplay", "JumpDown", {Key(SDL_SCANCODE_DOWN), Key(SDL_SCANCODE_KP_2), Key(SDL_SCANCODE_S)}},
          {"Gameplay", "Jump", {Key(SDL_SCANCODE_X), Key(SDL_SCANCODE_Z), Key(SDL_SCANCODE_SPACE)}},
          {"Gameplay", "Interact", {Key(SDL_SCANCODE_E)}},
          {"Gameplay", "Enter", {Key(SDL_SCANCODE_UP), Key(SDL_SCANCODE_KP_8), Key(SDL_SCANCODE_W)}},
          {"Gameplay", "Status", {Key(SDL_SCANCODE_TAB)}},
          {"Gameplay", "Bomb", {Key(SDL_SCANCODE_Q)}},
          {"Gameplay", "AltWeapon", {Key(SDL_SCANCODE_C)}},

          {"Gameplay", "MoveLeft", {AxisMinus(AxisCode_XboxLSX), Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT)}},
          {"Gameplay", "MoveRight", {AxisPlus(AxisCode_XboxLSX), Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)}},
          {"Gameplay", "JumpDown", {AxisMinus(AxisCode_XboxLSY), Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)}},
          {"Gameplay", "Jump", {Pad(SDL_CONTROLLER_BUTTON_A)}},
          {"Gameplay", "Interact", {Pad(SDL_CONTROLLER_BUTTON_X)}},
          {"Gameplay", "Enter", {AxisPlus(AxisCode_XboxLSY), Pad(SDL_CONTROLLER_BUTTON_DPAD_UP)}},
          {"Gameplay", "Status", {Pad(SDL_CONTROLLER_BUTTON_BACK)}},
          {"Gameplay", "Bomb", {Pad(SDL_CONTROLLER_BUTTON_B)}},
          {"Gameplay", "AltWeapon", {Pad(SDL_CONTROLLER_BUTTON_Y)}},

          {"Gameplay", "MoveLeft", {AxisMinus(AxisCode_JoyPOVHatX), AxisMinus(AxisCode_JoyPosX)}},
          {"Gameplay", "MoveRight", {AxisPlus(AxisCode_JoyPOVHatX), AxisPlus(AxisCode_JoyPosX)}},
          {"Gameplay", "JumpDown", {AxisMinus(AxisCode_JoyPOVHatY), AxisPlus(AxisCode_JoyPosY)}},
          {"Gameplay", "Jump", {Joy(1)}},
          {"Gameplay", "Interact", {Joy(0)}},
          {"Gameplay", "Enter", {AxisPlus(AxisCode_JoyPOVHatY), AxisMinus(AxisCode_JoyPosY)}},
          {"Gameplay", "Status", {Joy(8)}},
          {"Gameplay", "Bomb", {Joy(2)}},
          {"Gameplay", "AltWeapon", {Joy(3)}},

          {"Overworld", "MoveWest", {Key(SDL_SCANCODE_LEFT), Key(SDL_SCANCODE_KP_4), Key(SDL_SCANCODE_A)}},
          {"Overworld", "MoveEast", {Key(SDL_SCANCODE_RIGHT), Key(SDL_SCANCODE_KP_6), Key(SDL_SCANCODE_D)}},
          {"Overworld", "MoveSouth", {Key(SDL_SCANCODE_DOWN), Key(SDL_SCANCODE_KP_2), Key(SDL_SCANCODE_S)}},
          {"Overworld", "MoveNorth", {Key(SDL_SCANCODE_UP), Key(SDL_SCANCODE_KP_8), Key(SDL_SCANCODE_W)}},
          {"Overworld", "MoveWest", {AxisMinus(AxisCode_XboxLSX)}},
          {"Overworld", "MoveEast", {AxisPlus(AxisCode_XboxLSX)}},
          {"Overworld", "MoveSouth", {AxisMinus(AxisCode_XboxLSY)}},
          {"Overworld", "MoveNorth", {AxisPlus(AxisCode_XboxLSY)}},
          {"Overworld", "MoveWest", {Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT)}},
          {"Overworld", "MoveEast", {Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)}},
          {"Overworld", "MoveSouth", {Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)}},
          {"Overworld", "MoveNorth", {Pad(SDL_CONTROLLER_BUTTON_DPAD_UP)}},
          {"Overworld", "MoveWest", {AxisMinus(AxisCode_JoyPOVHatX), AxisMinus(AxisCode_JoyPosX)}},
          {"Overworld", "MoveEast", {AxisPlus(AxisCode_JoyPOVHatX), AxisPlus(AxisCode_JoyPosX)}},
          {"Overworld", "MoveSouth", {AxisMinus(AxisCode_JoyPOVHatY), AxisPlus(AxisCode_JoyPosY)}},
          {"Overworld", "MoveNorth", {AxisPlus(AxisCode_JoyPOVHatY), AxisMinus(AxisCode_JoyPosY)}},

          {"GameUtil", "QuickSave", {Key(SDL_SCANCODE_F5)}},
          {"GameUtil", "QuickLoad", {Key(SDL_SCANCODE_F8)}},
      });
}
