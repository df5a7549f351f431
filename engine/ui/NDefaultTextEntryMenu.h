#pragma once
// The engine's menu around a one-line text field: a header, the field, an
// Accept button and, when allowed, a Cancel button. It also carries a
// settings row bound to "FOV" and a free slider, which make it the engine's
// widget test menu ("uitest"). Accept (or Cancel when allowed) closes it; the
// entered text stays in the field. No backdrop is drawn behind it.

#include "engine/core/NString.h"
#include "engine/ui/NGameMenu.h"

class NConfigSlider;
class NMenuLabel;
class NMenuTextEntry;

class NDefaultTextEntryMenu : public NGameMenu {
 public:
  explicit NDefaultTextEntryMenu(bool allowCancel);

  void SetHeaderText(const NString& text);
  void Handle(const EMenuMessage& message, void* parameter) override;
  void MoveSelection(EMoveDirection direction) override { NGameMenu::MoveSelection(direction); }
  void OverrideBackdropOpacity(float& opacity) override { opacity = 0; }

  NMenuLabel* HeaderLabel = nullptr;
  NMenuTextEntry* TextEntry = nullptr;
  NConfigSlider* TestSlider = nullptr;
  bool AllowCancel = false;
};
