#include "engine/input/NEngineControls.h"

#include <initializer_list>
#include <utility>

#include "engine/core/NLogger.h"
#include "engine/input/NControlConfig.h"

namespace {

struct GroupDef {
  const char* name;
  bool blockable, clearable, perFrame, hidden;
  std::initializer_list<std::pair<const char*, bool>> controls;  // name, hidden
};

// One default input: 'k' key (SDL scancode), 'm' mouse button, 'j' joystick
// button, 'c' controller button, '+' or '-' the half of an axis code.
struct InputDef {
  char what;
  int number;
};

struct BindingDef {
  const char* group;
  const char* control;
  std::initializer_list<InputDef> inputs;
};

NDefinedInput Make(const InputDef& d) {
  switch (d.what) {
    case 'k':
      return NDefinedInput::Button(ButtonCode_Key, d.number);
    case 'm':
      return NDefinedInput::Button(ButtonCode_Mouse, d.number);
    case 'j':
      return NDefinedInput::Button(ButtonCode_Joystick, d.number);
    case 'c':
      return NDefinedInput::Button(ButtonCode_Controller, d.number);
    default:
      return NDefinedInput::Axis(d.number, d.what == '+' ? 1.0f : -1.0f);
  }
}

}  // namespace

void NEngineControls::CreateControls(NControlConfig& config) {
  NLog("CreateControls");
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
    for (const auto& [name, hidden] : g.controls) config.RegisterControl(group, NHashedString(name), hidden);
  }
}

void NEngineControls::SetUpDefaultControlBindings(NControlConfig& config) {
  NLog("SetUpDefaultControlBindings");
  const BindingDef kBindings[] = {
      {"Utility",
       "DeviceRecognition",
       {{'+', 1},  {'-', 1},  {'+', 2},  {'-', 2},  {'+', 34}, {'-', 34}, {'+', 35}, {'-', 35},
        {'+', 36}, {'-', 36}, {'+', 37}, {'-', 37}, {'+', 4},  {'-', 4},  {'+', 5},  {'-', 5},
        {'+', 11}, {'-', 11}, {'+', 12}, {'-', 12}, {'+', 18}, {'-', 18}, {'+', 19}, {'-', 19},
        {'+', 7},  {'-', 7},  {'+', 8},  {'-', 8},  {'+', 14}, {'-', 14}, {'+', 15}, {'-', 15},
        {'+', 21}, {'-', 21}, {'+', 22}, {'-', 22}, {'+', 32}, {'-', 32}, {'+', 33}, {'-', 33}}},
      {"General", "Pause", {{'k', 41}, {'c', 6}, {'j', 9}}},
      // The grave accent, and SDL's unnamed LANG5 key.
      {"Utility", "OpenConsole", {{'k', 53}, {'k', 148}}},
      {"Menus", "NavUp", {{'k', 26}, {'k', 82}, {'k', 96}, {'c', 11}, {'+', 35}, {'+', 33}, {'-', 5}}},
      {"Menus", "NavDown", {{'k', 22}, {'k', 81}, {'k', 90}, {'c', 12}, {'-', 35}, {'-', 33}, {'+', 5}}},
      {"Menus", "NavLeft", {{'k', 4}, {'k', 80}, {'k', 92}, {'c', 13}, {'-', 34}, {'-', 32}, {'-', 4}}},
      {"Menus", "NavRight", {{'k', 7}, {'k', 79}, {'k', 94}, {'c', 14}, {'+', 34}, {'+', 32}, {'+', 4}}},
      {"Menus", "NavNext", {{'k', 43}}},
      {"Menus", "Accept", {{'k', 40}, {'k', 88}, {'c', 0}, {'c', 6}, {'j', 1}, {'j', 9}}},
      {"Menus", "PrevTab", {{'k', 20}, {'c', 9}, {'j', 4}}},
      {"Menus", "NextTab", {{'k', 8}, {'c', 10}, {'j', 5}}},
      {"Menus", "PageUp", {{'k', 75}, {'+', 38}, {'j', 6}}},
      {"Menus", "PageDown", {{'k', 78}, {'+', 39}, {'j', 7}}},
      {"VisOnly", "PressStart", {{'k', 40}, {'c', 0}, {'j', 1}}},
      {"Menus", "Cancel", {{'k', 41}, {'c', 1}, {'j', 2}}},
      {"Menus", "Click", {{'m', 0}, {'m', 1}, {'m', 2}}},
      {"GameTimeSubs", "Accept", {{'k', 40}, {'k', 88}, {'c', 0}, {'c', 6}, {'j', 1}, {'j', 9}}},
      {"GameTimeSubs", "Cancel", {{'k', 41}, {'c', 1}, {'j', 2}}},
      {"GameTimeSubs", "Click", {{'m', 0}, {'m', 1}, {'m', 2}}},
  };
  for (const BindingDef& b : kBindings) {
    const NHashedString group(b.group), control(b.control);
    for (const InputDef& d : b.inputs) config.AddInputForControl(group, control, Make(d));
  }
}
