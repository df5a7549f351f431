#pragma once
// The engine's place for a game's own options: only Back here. It leaves the
// way the video menu does: with changes pending (a derived menu sets the
// flag) it asks Yes/No/Cancel first, and Yes or No leave while Cancel stays.

#include "engine/ui/NGameMenu.h"

class NDefaultGameOptionsMenu : public NGameMenu {
 public:
  NDefaultGameOptionsMenu();
  ~NDefaultGameOptionsMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;

  // Closes at once with nothing pending, else asks.
  void TryConfirmChanges();
  // Both only close the top menu; after the question's own close that
  // leaves this menu. Neither writes anything.
  static void OnAcceptedChanges(NGameMenu* menu);
  static void OnRejectedChanges(NGameMenu* menu);

  bool ChangesPending = false;
};
