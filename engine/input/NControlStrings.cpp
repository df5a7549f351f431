// Names of the inputs bound to controls, as prompts show them.
#include <string>

#include "engine/app/NConfigFile.h"
#include "engine/core/NText.h"
#include "engine/entity/NLocInterface.h"
#include "engine/input/NControlConfig.h"

NDefinedInput NControlConfig::GetBestInputForControl(NHashedString group, NHashedString control) const {
  const NInputControl* inputs = GetControl(group, control);
  return inputs ? inputs->GetBestInput(primaryDevice) : NDefinedInput();
}

NString NControlConfig::GetStringForControl(bool& isPad, NHashedString group, NHashedString control) const {
  const NInputControl* inputs = GetControl(group, control);
  if (!inputs) return NString();

  // A demonstration machine shows one kind of device whatever is touched.
  static const NHashedString demoMode("DemoMode");
  static const NHashedString demoDevice("DemoModeHLD");
  EHighLevelDevice device = primaryDevice;
  const NConfigFile* settings = NConfigFile::GetInstance();
  if (settings->GetVariableValue_Bool(gNullStr, demoMode)) {
    const int32_t forced = settings->GetVariableValue_Int(gNullStr, demoDevice);
    // Only a positive number replaces the device; zero or below keeps the primary one. The cast
    // checks nothing, so the setting must hold a valid EHighLevelDevice number.
    if (forced > 0) device = EHighLevelDevice(forced);
  }

  const NDefinedInput input = inputs->GetBestInput(device);
  NHashedString section, key;
  // Runs before the localisation check, so the caller's isPad is updated even when no string table
  // exists and the text comes back empty.
  input.GetDisplayString(section, key, isPad);
  static const NHashedString table("Input");
  NLocInterface* loc = NLocInterface::Instance;
  return loc ? loc->GetString(table, section, key) : NString();
}

NString NControlConfig::GetInputStateString(bool&) const {
  std::string out;
  for (const NControlGroup* g : groups) {
    // A name may have no text, and passing null to %s is undefined, hence the empty string below.
    const char* groupName = g->name.getString();
    for (const NNamedControl* c : g->controls) {
      const char* controlName = c->name.getString();
      // Takes the value straight from the control, so a blocked group shows its real numbers where
      // GetValue would give 0.
      out += Text("%s.%s: %.4f (", groupName ? groupName : "", controlName ? controlName : "", double(c->value));
      out += ")\n";
    }
  }
  return NString(out.c_str());
}
