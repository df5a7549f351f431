#pragma once
// The engine's two small questions asked for another menu. The confirmation
// offers Yes and No (and Cancel when asked for) and opens with the safe
// answer selected; the message box shows a message with OK. The asker sets
// the text, the callbacks and their argument (normally itself) and opens the
// dialog. A dialog queues its own close before it calls back, so a callback
// that closes the asker queues a second close behind it. No callback runs
// without an argument. Neither takes a press made before it showed at rest
// (the second of a double press): the question shows and waits. The text
// is shown in centred lines, broken where a line would make the panel wider
// than the menu space.

#include "engine/core/NString.h"
#include "engine/ui/NGameMenu.h"

class NMenuLabel;

using NMenuCallback = void (*)(NGameMenu*);

class NDefaultConfirmationMenu : public NGameMenu {
 public:
  // The flag offers Cancel as a third choice.
  explicit NDefaultConfirmationMenu(bool withCancel);
  ~NDefaultConfirmationMenu() override = default;

  // Shows the question and fits the panel to it; the buttons stay.
  void SetConfirmationText(const NString& text);
  void Handle(const EMenuMessage& message, void* parameter) override;

  NMenuCallback AcceptCallback = nullptr;
  // After No, and after cancel when there is no Cancel choice.
  NMenuCallback RejectCallback = nullptr;
  NMenuLabel* TextLabel = nullptr;  // a widget of this menu
  NGameMenu* CallbackArg = nullptr;
  bool WithCancel = false;
};

class NDefaultMessageBoxMenu : public NGameMenu {
 public:
  NDefaultMessageBoxMenu();
  ~NDefaultMessageBoxMenu() override = default;

  void SetConfirmationText(const NString& text);
  void Handle(const EMenuMessage& message, void* parameter) override;

  // After OK and after cancel alike.
  NMenuCallback ClosedCallback = nullptr;
  NMenuLabel* TextLabel = nullptr;
  NGameMenu* CallbackArg = nullptr;
};
