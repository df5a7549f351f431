#pragma once
// The screen settings: the CRT simulation switch, the tuner pages and a
// reset of all tuning behind a confirmation. It keeps the dark menu
// backdrop away so the picture being tuned stays in full view; the tuner's
// own pictures show only beside a tuner page, where no row covers them.

#include "engine/ui/NDefaultConfirmationMenu.h"
#include "engine/ui/NGameMenu.h"

class VorlikCRTMenu : public NGameMenu {
 public:
  VorlikCRTMenu();
  // Leaves the tuner's pictures hidden.
  ~VorlikCRTMenu() override;

  void Handle(const EMenuMessage& message, void* parameter) override;
  // Fades the backdrop out as it opens from the options menu and back in as
  // it returns there; none at any other time.
  void OverrideBackdropOpacity(float& opacity) override;

  // Flips the switch, stores it and enables the pages that need it.
  void TrySpin_CRT_SIM();
  void TryConfirmChanges();
  static void OnAcceptedChanges(NGameMenu* menu);
  static void OnRejectedChanges(NGameMenu* menu);
  // Every tuning value back to its default, the switch kept; callbacks held
  // until all are in place, then each run once in order.
  static void OnAcceptedReset(NGameMenu* owner);
  static void OnRejectedReset(NGameMenu* owner);

  static NString SpinnerText(bool on);

  NMenuButton* ShapeButton = nullptr;
  NMenuButton* ColorButton = nullptr;
  NMenuButton* LightingButton = nullptr;
  NMenuButton* PostButton = nullptr;
  NMenuButton* CameraButton = nullptr;  // null outside developer mode
  NMenuButton* ResetMenuButton = nullptr;
  bool bCRTSim = false;

 private:
  void UpdateEnabled();
  void OpenReset();
};

// A confirmation that draws no backdrop of its own.
class NoBackdropConfirmationMenu : public NDefaultConfirmationMenu {
 public:
  explicit NoBackdropConfirmationMenu(bool withCancel) : NDefaultConfirmationMenu(withCancel) {}
  ~NoBackdropConfirmationMenu() override = default;
  void OverrideBackdropOpacity(float& opacity) override { opacity = 0; }
};
