#pragma once
// The engine's display calibration: the calibration picture and one slider
// for the picture brightness (Video "Brightness"), written while it moves so
// the picture changes at once, and Back. The picture shows while the menu is
// on top. Nothing is asked on leaving.

#include "engine/ui/NGameMenu.h"

class NMesh;

class NDefaultBrightnessMenu : public NGameMenu {
 public:
  NDefaultBrightnessMenu();
  // Takes the picture's quad out of its group and frees it.
  ~NDefaultBrightnessMenu() override;
  void Handle(const EMenuMessage& message, void* parameter) override;
  // Leaves; nothing to confirm.
  void TryConfirmChanges();

  NMesh* CalibrationQuad = nullptr;  // owned
};
