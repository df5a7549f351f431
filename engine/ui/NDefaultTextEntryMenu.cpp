#include "engine/ui/NDefaultTextEntryMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuSlider.h"
#include "engine/ui/NMenuTextEntry.h"

using menu_build::MenuText;
using menu_build::Place;

namespace {
NHashedString H(const char* text) { return NHashedString(text); }
}  // namespace

NDefaultTextEntryMenu::NDefaultTextEntryMenu(bool allowCancel) : AllowCancel(allowCancel) {
  KeepOpenOnCancel = true;
  AddButton(
      Place(new NMenuButton(), MenuText("TextEntryMenu", "Accept"), Pin_Center, allowCancel ? 256 : 512, 440, 1));
  if (allowCancel)
    AddButton(Place(new NMenuButton(), MenuText("TextEntryMenu", "Cancel"), Pin_Center, 768, 440, 1));
  HeaderLabel = Place(new NMenuLabel(), NString(), Pin_Center, 512, 216, 0.75f);
  AddButton(HeaderLabel);
  TextEntry = Place(new NMenuTextEntry(), NString("Text Entry"), Pin_Center, 512, 328, 1);
  AddButton(TextEntry);
  TestSlider =
      AddSlider(256, 384, 1, 1, 1, gNullStr, H("FOV"), MenuText("AudioMenu", "VolumeSFX"),
                MenuText("AudioMenu", "VolumeSFXDesc"), HeaderLabel, NString("%.0f"), NString("%.0f"));
  // Bound to nothing.
  NConfigSlider* free = new NConfigSlider();
  free->SetFont(menu_build::MenuFont());
  free->SetScale(1);
  free->SetLocation(Pin_Center, 512, 664);
  free->SetCachedValue(free->Min);  // the knob on the bar from the start
  AddButton(free);
  // The slider row reaches further left than right and the free slider lies
  // low: the panel is grown to stand in the middle of the screen.
  menu_build::CentreInMenuSpace(AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY)));
}

void NDefaultTextEntryMenu::SetHeaderText(const NString& text) {
  if (HeaderLabel) HeaderLabel->SetText(text);
}

void NDefaultTextEntryMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  const bool close =
      (message == MenuMsg_Accept && (SelectedIndex == 0 || (SelectedIndex == 1 && AllowCancel))) ||
      (message == MenuMsg_Cancel && AllowCancel);
  if (close) NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}
