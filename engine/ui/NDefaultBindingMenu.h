#pragma once
// Rebinds one control: a prompt naming it, then, frame after frame, the
// first input newly pressed or pushed is added to the control (and taken
// from the other controls of its group) and the menu closes. Escape leaves
// the bindings alone; Backspace removes every input of the control. While
// it is open the console's key does not open the console, so it can be
// bound too.
//
// Building it restarts input. The fresh handler starts from what was held
// at that moment, so the key or button that chose the control (still down
// for a few frames) is not taken as the new input.

#include "engine/core/NHashedString.h"
#include "engine/ui/NGameMenu.h"

class NDefaultBindingMenu : public NGameMenu {
 public:
  NDefaultBindingMenu(NHashedString group, NHashedString control);
  ~NDefaultBindingMenu() override;
  void Handle(const EMenuMessage& message, void* parameter) override;

  NHashedString GroupName = gNullStr;
  NHashedString ControlName = gNullStr;
  // Set once the menu has acted; its close is queued from then on.
  bool Done = false;

 private:
  void Capture();
};
