#pragma once
// The engine's entry to the input settings: the binding lists, the mouse
// speed, the joysticks and controllers, and Back. Building it restarts input,
// so the menus below list the devices attached now.

#include "engine/ui/NGameMenu.h"

class NDefaultControlsTopMenu : public NGameMenu {
 public:
  NDefaultControlsTopMenu();
  ~NDefaultControlsTopMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;
};
