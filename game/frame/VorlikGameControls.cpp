#include <initializer_list>

#include "engine/input/NControlConfig.h"
#include "game/frame/VorlikGame.h"

namespace {

NHashedString ControlsHash(const char* text) { return NHashedString(text); }

NDefinedInput Key(int scancode) { return NDefinedInput::Button(ButtonCode_Key, scancode); }
NDefinedInput Pad(int button) { return NDefinedInput::Button(ButtonCode_Controller, button); }
NDefinedInput Joy(int button) { return NDefinedInput::Button(ButtonCode_Joystick, button); }
NDefinedInput Axis(int32_t code, float direction) { return NDefinedInput::Axis(code, direction); }

// The raw joystick's X and Y axes; its Y reads positive downward, while the
// controller's stick Y and the hats read positive upward.
constexpr int32_t kJoyX = AxisCode_JoyFirst;
constexpr int32_t kJoyY = AxisCode_JoyFirst + 1;

struct Binding {
  const char* control;
  std::initializer_list<NDefinedInput> inputs;
};

void Bind(NControlConfig& config, const char* group, std::initializer_list<Binding> bindings) {
  const NHashedString g = ControlsHash(group);
  for (const Binding& b : bindings)
    for (const NDefinedInput& input : b.inputs) config.AddInputForControl(g, ControlsHash(b.control), input);
}

}  // namespace

void VorlikGame::CreateControls() {
  NControlConfig& config = *NControlConfig::GetInstance();
  struct Group {
    const char* name;
    std::initializer_list<const char*> controls;
  };
  const Group kGroups[] = {
      {"Gameplay", {"MoveLeft", "MoveRight", "Enter", "JumpDown", "Jump", "Interact", "AltWeapon", "Bomb", "Status"}},
      {"Overworld", {"MoveWest", "MoveEast", "MoveNorth", "MoveSouth"}},
      {"GameUtil", {"QuickSave", "QuickLoad"}},
  };
  for (const Group& group : kGroups) {
    const NHashedString name = ControlsHash(group.name);
    config.RegisterGroup(name, true, true, false, false);
    for (const char* control : group.controls) config.RegisterControl(name, ControlsHash(control), false);
  }
  // Up climbs into doors and jumps alike, so the two may share an input.
  NUtilVector<NHashedString> shared;
  shared.push(ControlsHash("Jump"));
  shared.push(ControlsHash("Enter"));
  config.RegisterMutualInputRule(ControlsHash("Gameplay"), shared);
  config.RegisterControl2D(ControlsHash("Overworld"), ControlsHash("MoveNorth"), ControlsHash("MoveSouth"),
                           ControlsHash("MoveEast"), ControlsHash("MoveWest"));
  // The engine's groups after the game's, so the binding menus list ours first.
  NBaseGame::CreateControls();
}

void VorlikGame::SetUpDefaultControlBindings() {
  NBaseGame::SetUpDefaultControlBindings();
  NControlConfig& config = *NControlConfig::GetInstance();
  // Keyboard, then controller, then joystick, each control by control.
  Bind(config, "Gameplay",
       {{"MoveLeft", {Key(80), Key(92), Key(4)}},
        {"MoveRight", {Key(79), Key(94), Key(7)}},
        {"JumpDown", {Key(81), Key(90), Key(22)}},
        {"Jump", {Key(27), Key(29), Key(44)}},
        {"Interact", {Key(8)}},
        {"Enter", {Key(82), Key(96), Key(26)}},
        {"Status", {Key(43)}},
        {"Bomb", {Key(20)}},
        {"AltWeapon", {Key(6)}}});
  Bind(config, "Gameplay",
       {{"MoveLeft", {Axis(AxisCode_XboxLSX, -1), Pad(13)}},
        {"MoveRight", {Axis(AxisCode_XboxLSX, 1), Pad(14)}},
        {"JumpDown", {Axis(AxisCode_XboxLSY, -1), Pad(12)}},
        {"Jump", {Pad(0)}},
        {"Interact", {Pad(2)}},
        {"Enter", {Axis(AxisCode_XboxLSY, 1), Pad(11)}},
        {"Status", {Pad(4)}},
        {"Bomb", {Pad(1)}},
        {"AltWeapon", {Pad(3)}}});
  Bind(config, "Gameplay",
       {{"MoveLeft", {Axis(AxisCode_JoyPOVHatX, -1), Axis(kJoyX, -1)}},
        {"MoveRight", {Axis(AxisCode_JoyPOVHatX, 1), Axis(kJoyX, 1)}},
        {"JumpDown", {Axis(AxisCode_JoyPOVHatY, -1), Axis(kJoyY, 1)}},
        {"Jump", {Joy(1)}},
        {"Interact", {Joy(0)}},
        {"Enter", {Axis(AxisCode_JoyPOVHatY, 1), Axis(kJoyY, -1)}},
        {"Status", {Joy(8)}},
        {"Bomb", {Joy(2)}},
        {"AltWeapon", {Joy(3)}}});

  Bind(config, "Overworld",
       {{"MoveWest", {Key(80), Key(92), Key(4)}},
        {"MoveEast", {Key(79), Key(94), Key(7)}},
        {"MoveSouth", {Key(81), Key(90), Key(22)}},
        {"MoveNorth", {Key(82), Key(96), Key(26)}},
        {"MoveWest", {Axis(AxisCode_XboxLSX, -1)}},
        {"MoveEast", {Axis(AxisCode_XboxLSX, 1)}},
        {"MoveSouth", {Axis(AxisCode_XboxLSY, -1)}},
        {"MoveNorth", {Axis(AxisCode_XboxLSY, 1)}},
        {"MoveWest", {Pad(13)}},
        {"MoveEast", {Pad(14)}},
        {"MoveSouth", {Pad(12)}},
        {"MoveNorth", {Pad(11)}},
        {"MoveWest", {Axis(AxisCode_JoyPOVHatX, -1), Axis(kJoyX, -1)}},
        {"MoveEast", {Axis(AxisCode_JoyPOVHatX, 1), Axis(kJoyX, 1)}},
        {"MoveSouth", {Axis(AxisCode_JoyPOVHatY, -1), Axis(kJoyY, 1)}},
        {"MoveNorth", {Axis(AxisCode_JoyPOVHatY, 1), Axis(kJoyY, -1)}}});

  Bind(config, "GameUtil", {{"QuickSave", {Key(62)}}, {"QuickLoad", {Key(65)}}});
}
