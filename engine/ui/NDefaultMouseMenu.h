#pragma once
// The engine's mouse settings: one slider for the mouse speed, writing
// Input "MouseScalar" while it moves, and Back. Nothing is asked on leaving.

#include "engine/ui/NGameMenu.h"

class NDefaultMouseMenu : public NGameMenu {
 public:
  NDefaultMouseMenu();
  ~NDefaultMouseMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;
};
