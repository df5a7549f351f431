#pragma once
// The engine's colour-filter settings: a spinner for the filter type and
// sliders for the strength of its correction and of its simulation, each
// written to the "Accessibility" settings at once (the final pass reads them
// every frame), and Back. While the menu is on top it shows the calibration
// picture, so the player can judge the colours.

#include <cstdint>

#include "engine/core/NString.h"
#include "engine/ui/NGameMenu.h"

class NMesh;

class NDefaultAccessibilityMenu : public NGameMenu {
 public:
  // The widgets' indices: Back, the two slider rows (name label, value
  // label, slider each), the spinner.
  static constexpr int kBackIndex = 0, kCorrectionIndex = 3, kSimulationIndex = 6, kSpinnerIndex = 7;
  // The rows' heights: the spinner's a row above the correction slider's.
  static constexpr float kCorrectionRowY = 635.6f;
  static constexpr float kSpinnerRowY = 599.2f;  // 635.6 - 36.4

  NDefaultAccessibilityMenu();
  // Takes the picture's quad out of its group and frees it.
  ~NDefaultAccessibilityMenu() override;
  void Handle(const EMenuMessage& message, void* parameter) override;

  // With the spinner selected: steps the type, stores it (its setting wraps
  // it into 0 to 4) and shows the stored type.
  void TrySpin_Mode(int direction);
  // Leaves; nothing to confirm.
  void TryConfirmChanges();

  int32_t Mode = 0;
  NMesh* CalibrationQuad = nullptr;  // owned

 private:
  // "< Colour filter: None >" for the current type.
  NString ModeText() const;
};
