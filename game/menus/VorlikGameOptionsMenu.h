#pragma once
// The game's own options: one spinner for an opaque backdrop behind dialog
// boxes, stored the moment it is spun.

#include "engine/ui/NGameMenu.h"

class VorlikGameOptionsMenu : public NGameMenu {
 public:
  VorlikGameOptionsMenu();
  ~VorlikGameOptionsMenu() override = default;

  void Handle(const EMenuMessage& message, void* parameter) override;
  void TrySpin_DIALOG();
  void TryConfirmChanges();
  // The handlers a change confirmation would call: the given menu's copy is
  // written (accepted only), then the top menu closes.
  static void OnAcceptedChanges(NGameMenu* menu);
  static void OnRejectedChanges(NGameMenu* menu);

  static NString SpinnerText(bool opaque);

  bool bOpaqueDialogBoxes = false;
};
