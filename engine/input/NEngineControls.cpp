/*
 * Registers the engine's control groups and gives each of their controls its default inputs. Both
 * steps run from tables: CreateControls walks a local array of groups, registering each group and
 * then its controls, and SetUpDefaultControlBindings hands one list of rows to AddDefaultBindings.
 * The two tables are joined only by group and control names, so a name spelled differently in one
 * of them still compiles; change both together.
 */
#include "engine/input/NEngineControls.h"

#include <initializer_list>
#include <utility>

#include "engine/core/NLogger.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NDefaultBindings.h"

namespace {

struct GroupDef {
  const char* name;
  bool blockable, clearable, perFrame, hidden;
  // An initializer_list does not own its elements. They live as long as the kGroups array
  // initialised with them, so a GroupDef copied out of CreateControls would be left with a
  // dangling list.
  std::initializer_list<std::pair<const char*, bool>> controls;  // name, hidden
};

}  // namespace

void NEngineControls::CreateControls(NControlConfig& config) {
  NLog("CreateControls");
  // The four flags are positional: blockable, clearable, perFrame, hidden. Only General is
  // blockable, only Utility is clearable, and only GameTimeSubs is not perFrame.
  const GroupDef kGroups[] = {
      {"General", true, false, true, false, {{"Pause", false}}},
      {"Utility", false, true, true, false, {{"OpenConsole", false}, {"DeviceRecognition", true}}},
      {"Menus",
       false,
       false,
       true,
       false,
       {{"NavUp", false},
        {"NavDown", false},
        {"NavLeft", false},
        {"NavRight", false},
        {"NavNext", false},
        {"Accept", false},
        {"Cancel", false},
        {"Click", false},
        {"PrevTab", false},
        {"NextTab", false},
        {"PageUp", false},
        {"PageDown", false}}},
      {"VisOnly", false, false, true, true, {{"PressStart", true}}},
      {"GameTimeSubs", false, false, false, true, {{"Accept", true}, {"Cancel", true}, {"Click", true}}},
  };
  for (const GroupDef& g : kGroups) {
    const NHashedString group(g.name);
    config.RegisterGroup(group, g.blockable, g.clearable, g.perFrame, g.hidden);
    // Here hidden is the control's own flag, separate from g.hidden: DeviceRecognition is hidden
    // inside Utility, which is not. The group goes along with the name because Accept, Cancel and
    // Click exist in both Menus and GameTimeSubs.
    for (const auto& [name, hidden] : g.controls) config.RegisterControl(group, NHashedString(name), hidden);
  }
}

// Each control registered by CreateControls has one row here. Order within a row matters, because
// GetBestInput settles equal change times in favour of the earlier input: W stands before the up
// arrow, so it is the keyboard's answer for NavUp until a change time decides otherwise.
void NEngineControls::SetUpDefaultControlBindings(NControlConfig& config) {
  NLog("SetUpDefaultControlBindings");
  using namespace default_bindings;
  // Up is the plus half for the controller stick and the hat but the minus half for JoyPosY,
  // because GetState_Inner negates only the controller's Y axes. A push up to raw -19456 becomes
  // 0.5 through AxisPlus on XboxLSY, and the same raw value on a joystick reads -0.5, which
  // AxisMinus turns into 0.5. The triggers are bound by their plus half alone, as their curve
  // never goes below 0.
  AddDefaultBindings(
      config,
      {
          // Every stick, hat and mouse axis, both halves, so that any
          // movement of any device is seen.
          {"Utility",
           "DeviceRecognition",
           {AxisPlus(AxisCode_MouseX),      AxisMinus(AxisCode_MouseX),     AxisPlus(AxisCode_MouseY),
            AxisMinus(AxisCode_MouseY),     AxisPlus(AxisCode_XboxLSX),     AxisMinus(AxisCode_XboxLSX),
            AxisPlus(AxisCode_XboxLSY),     AxisMinus(AxisCode_XboxLSY),    AxisPlus(AxisCode_XboxRSX),
            AxisMinus(AxisCode_XboxRSX),    AxisPlus(AxisCode_XboxRSY),     AxisMinus(AxisCode_XboxRSY),
            AxisPlus(AxisCode_JoyPosX),     AxisMinus(AxisCode_JoyPosX),    AxisPlus(AxisCode_JoyPosY),
            AxisMinus(AxisCode_JoyPosY),    AxisPlus(AxisCode_JoyVelX),     AxisMinus(AxisCode_JoyVelX),
            AxisPlus(AxisCode_JoyVelY),     AxisMinus(AxisCode_JoyVelY),    AxisPlus(AxisCode_JoyAccX),
            AxisMinus(AxisCode_JoyAccX),    AxisPlus(AxisCode_JoyAccY),     AxisMinus(AxisCode_JoyAccY),
            AxisPlus(AxisCode_JoyPosRotX),  AxisMinus(AxisCode_JoyPosRotX), AxisPlus(AxisCode_JoyPosRotY),
            AxisMinus(AxisCode_JoyPosRotY), AxisPlus(AxisCode_JoyVelRotX),  AxisMinus(AxisCode_JoyVelRotX),
            AxisPlus(AxisCode_JoyVelRotY),  AxisMinus(AxisCode_JoyVelRotY), AxisPlus(AxisCode_JoyAccRotX),
            AxisMinus(AxisCode_JoyAccRotX), AxisPlus(AxisCode_JoyAccRotY),  AxisMinus(AxisCode_JoyAccRotY),
            AxisPlus(AxisCode_JoyPOVHatX),  AxisMinus(AxisCode_JoyPOVHatX), AxisPlus(AxisCode_JoyPOVHatY),
            AxisMinus(AxisCode_JoyPOVHatY)}},
          {"General", "Pause", {Key(SDL_SCANCODE_ESCAPE), Pad(SDL_CONTROLLER_BUTTON_START), Joy(9)}},
          // SDL leaves LANG5 unnamed.
          {"Utility", "OpenConsole", {Key(SDL_SCANCODE_GRAVE), Key(SDL_SCANCODE_LANG5)}},
          {"Menus",
           "NavUp",
           {Key(SDL_SCANCODE_W), Key(SDL_SCANCODE_UP), Key(SDL_SCANCODE_KP_8),
            Pad(SDL_CONTROLLER_BUTTON_DPAD_UP), AxisPlus(AxisCode_XboxLSY), AxisPlus(AxisCode_JoyPOVHatY),
            AxisMinus(AxisCode_JoyPosY)}},
          {"Menus",
           "NavDown",
           {Key(SDL_SCANCODE_S), Key(SDL_SCANCODE_DOWN), Key(SDL_SCANCODE_KP_2),
            Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), AxisMinus(AxisCode_XboxLSY), AxisMinus(AxisCode_JoyPOVHatY),
            AxisPlus(AxisCode_JoyPosY)}},
          {"Menus",
           "NavLeft",
           {Key(SDL_SCANCODE_A), Key(SDL_SCANCODE_LEFT), Key(SDL_SCANCODE_KP_4),
            Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), AxisMinus(AxisCode_XboxLSX), AxisMinus(AxisCode_JoyPOVHatX),
            AxisMinus(AxisCode_JoyPosX)}},
          {"Menus",
           "NavRight",
           {Key(SDL_SCANCODE_D), Key(SDL_SCANCODE_RIGHT), Key(SDL_SCANCODE_KP_6),
            Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), AxisPlus(AxisCode_XboxLSX), AxisPlus(AxisCode_JoyPOVHatX),
            AxisPlus(AxisCode_JoyPosX)}},
          {"Menus", "NavNext", {Key(SDL_SCANCODE_TAB)}},
          {"Menus",
           "Accept",
           {Key(SDL_SCANCODE_RETURN), Key(SDL_SCANCODE_KP_ENTER), Pad(SDL_CONTROLLER_BUTTON_A),
            Pad(SDL_CONTROLLER_BUTTON_START), Joy(1), Joy(9)}},
          {"Menus", "PrevTab", {Key(SDL_SCANCODE_Q), Pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), Joy(4)}},
          {"Menus", "NextTab", {Key(SDL_SCANCODE_E), Pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), Joy(5)}},
          {"Menus", "PageUp", {Key(SDL_SCANCODE_PAGEUP), AxisPlus(AxisCode_XboxLT), Joy(6)}},
          {"Menus", "PageDown", {Key(SDL_SCANCODE_PAGEDOWN), AxisPlus(AxisCode_XboxRT), Joy(7)}},
          {"VisOnly", "PressStart", {Key(SDL_SCANCODE_RETURN), Pad(SDL_CONTROLLER_BUTTON_A), Joy(1)}},
          {"Menus", "Cancel", {Key(SDL_SCANCODE_ESCAPE), Pad(SDL_CONTROLLER_BUTTON_B), Joy(2)}},
          {"Menus", "Click", {Mouse(0), Mouse(1), Mouse(2)}},
          {"GameTimeSubs",
           "Accept",
           {Key(SDL_SCANCODE_RETURN), Key(SDL_SCANCODE_KP_ENTER), Pad(SDL_CONTROLLER_BUTTON_A),
            Pad(SDL_CONTROLLER_BUTTON_START), Joy(1), Joy(9)}},
          {"GameTimeSubs", "Cancel", {Key(SDL_SCANCODE_ESCAPE), Pad(SDL_CONTROLLER_BUTTON_B), Joy(2)}},
          {"GameTimeSubs", "Click", {Mouse(0), Mouse(1), Mouse(2)}},
      });
}
