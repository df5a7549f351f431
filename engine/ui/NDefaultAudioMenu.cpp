/*
 * Builds the volume sliders from a small table and closes the menu when Back is accepted. The
 * sliders are bound to their settings by name, so Handle has no volume code.
 */
#include "engine/ui/NDefaultAudioMenu.h"

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;

NDefaultAudioMenu::NDefaultAudioMenu() {
  static const NHashedString audio("Audio");
  // Added first because Handle knows Back by index 0.
  AddButton(menu_build::Place(new NMenuButton(), MenuText("AudioMenu", "Back"), Pin_Center, 512, 576, 1));
  // Caption key and setting name can differ: the "VolumeBGM" row drives "MusicVolume".
  const struct {
    float y;
    const char* text;
    const char* variable;
  } kRows[] = {{256, "MasterVolume", "MasterVolume"}, {320, "VolumeBGM", "MusicVolume"}, {384, "VolumeSFX", "SoundVolume"}};
  for (const auto& row : kRows)
    AddSlider(332.8f, row.y, 0.5f, 0.8f, 1, audio, NHashedString(row.variable), MenuText("AudioMenu", row.text),
              NString(), nullptr, NString("%.2f"), NString("%.2f"));
  // Comes after the widgets, since the panel is fitted around them.
  menu_build::CentreWide(AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY)));
}

void NDefaultAudioMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  if (message == MenuMsg_Accept && SelectedIndex == 0) NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}
