#include "engine/ui/NDefaultTextEntryMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/ui/NLocMgr.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuSlider.h"
#include "engine/ui/NMenuTextEntry.h"

namespace {
NHashedString H(const char* text) { return NHashedString(text); }

NString MenuText(const char* section, const char* key) {
  return NLocMgr::GetInstance()->GetString(H("Menus"), H(section), H(key));
}

// Centred at (x, y) in the game's menu font.
template <typename Widget>
Widget* Place(Widget* widget, NFont* font, const NString& text, float x, float y, float scale) {
  widget->SetFont(font);
  widget->SetScale(scale);
  widget->SetText(text);
  widget->SetLocation(Pin_Center, x, y);
  return widget;
}
}  // namespace

NDefaultTextEntryMenu::NDefaultTextEntryMenu(bool allowCancel) : AllowCancel(allowCancel) {
  KeepOpenOnCancel = true;
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  NFont* font = game ? game->GetDefaultMenuFont() : nullptr;

  AddButton(
      Place(new NMenuButton(), font, MenuText("TextEntryMenu", "Accept"), allowCancel ? 256 : 512, 440, 1));
  if (allowCancel)
    AddButton(Place(new NMenuButton(), font, MenuText("TextEntryMenu", "Cancel"), 768, 440, 1));
  HeaderLabel = Place(new NMenuLabel(), font, NString(), 512, 216, 0.75f);
  AddButton(HeaderLabel);
  TextEntry = Place(new NMenuTextEntry(), font, NString("Text Entry"), 512, 328, 1);
  AddButton(TextEntry);
  TestSlider =
      AddSlider(256, 384, 1, 1, 1, gNullStr, H("FOV"), MenuText("AudioMenu", "VolumeSFX"),
                MenuText("AudioMenu", "VolumeSFXDesc"), HeaderLabel, NString("%.0f"), NString("%.0f"));
  // Bound to nothing.
  NConfigSlider* free = new NConfigSlider();
  free->SetFont(font);
  free->SetScale(1);
  free->SetLocation(Pin_Center, 512, 664);
  free->SetCachedValue(free->Min);  // the knob on the bar from the start
  AddButton(free);
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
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
