/*
 * Builds the audio page from three volume sliders, a reverb spinner and Back, and turns menu
 * messages into setting changes. The sliders are handed the section and key of their variables,
 * while the reverb switch goes through vorlik_menus. Handle lets the base menu act first, then
 * spins or closes. No copy of the switch is kept here: each spin reads the stored value.
 */
#include "game/menus/VorlikAudioMenu.h"

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "game/menus/VorlikMenus.h"

namespace {
const char* const kReverbSpinner = "Spinner_Reverb";
const NHashedString& AudioSection() {
  static const NHashedString s("Audio");
  return s;
}
const NHashedString& ReverbKey() {
  static const NHashedString k("Reverb");
  return k;
}
}  // namespace

NString VorlikAudioMenu::SpinnerText(bool on) {
  return menu_build::SpinnerText(vorlik_menus::Text("VorlikMenus", "AudioMenu", "Reverb"),
                                 vorlik_menus::Text("VorlikMenus", "AudioMenu", on ? "On" : "Off"));
}

VorlikAudioMenu::VorlikAudioMenu() {
  // Back goes in first because Handle recognises it by SelectedIndex 0.
  AddButton(menu_build::Place(new NMenuButton(), vorlik_menus::Text("Menus", "AudioMenu", "Back"), Pin_Center,
                              512, 576, 1));
  KeepOpenOnCancel = true;
  const bool reverb = vorlik_menus::ReadSwitch(AudioSection(), ReverbKey());
  AddButton(vorlik_menus::NewSpinner(kReverbSpinner, SpinnerText(reverb), 512, 448));

  struct Row {
    const char* key;
    const char* label;
    float y;
  };
  // The key names the stored variable and the label names its text, and they differ for music and
  // sound. The 64-unit steps continue to the spinner at 448.
  const Row kRows[] = {{"MasterVolume", "MasterVolume", 256}, {"MusicVolume", "VolumeBGM", 320},
                       {"SoundVolume", "VolumeSFX", 384}};
  const NString format("%.2f");
  for (const Row& r : kRows)
    AddSlider(332.8f, r.y, 0.5f, 0.8f, 1.0f, AudioSection(), NHashedString(r.key),
              vorlik_menus::Text("Menus", "AudioMenu", r.label), NString(""), nullptr, format, format);
  menu_build::CentreWide(AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY)));
}

void VorlikAudioMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  if (message == MenuMsg_Left)
    TrySpin_Reverb(-1);
  else if (message == MenuMsg_Right)
    TrySpin_Reverb(1);
  else if ((message == MenuMsg_Accept && SelectedIndex == 0) || message == MenuMsg_Cancel)
    TryConfirmChanges();
}

// The direction is ignored: with two states, either way is a flip.
void VorlikAudioMenu::TrySpin_Reverb(int) {
  NMenuButton* selected = Selected();
  static const NHashedString spinner(kReverbSpinner);
  // Left and Right also arrive while a slider or Back is selected, so the name decides.
  if (!selected || selected->Name != spinner) return;
  vorlik_menus::WriteSwitch(AudioSection(), ReverbKey(), !vorlik_menus::ReadSwitch(AudioSection(), ReverbKey()));
  // The value is read back so the label shows what was stored, even when WriteSwitch left the
  // setting alone.
  selected->SetText(SpinnerText(vorlik_menus::ReadSwitch(AudioSection(), ReverbKey())));
}

void VorlikAudioMenu::TryConfirmChanges() { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }
