#include "engine/ui/NDefaultAccessibilityMenu.h"

#include <cstdio>

#include "engine/app/NConfigFile.h"
#include "engine/app/NEngineSettings.h"
#include "engine/renderer/NMesh.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;

namespace {
NHashedString Accessibility() {
  static const NHashedString name("Accessibility");
  return name;
}
NHashedString ColorBlindType() {
  static const NHashedString name("ColorBlindType");
  return name;
}
NHashedString SpinnerName() {
  static const NHashedString name("Spinner_Mode");
  return name;
}
}  // namespace

NDefaultAccessibilityMenu::NDefaultAccessibilityMenu() {
  CalibrationQuad = menu_build::NewCalibrationQuad();
  // Two columns: the spinner and Back on the left, the sliders on the right.
  // The filters' names are long: the spinner has a row of its own, above the
  // sliders' rows, where it can run across the panel.
  AddButton(menu_build::Place(new NMenuButton(), MenuText("BrightnessMenu", "Back"), Pin_MiddleLeft, 128, 672,
                              0.65f));
  AddSlider(576, kCorrectionRowY, 0.5f, 0.5f, 1, Accessibility(), NHashedString("ColorBlindCorrection"),
            MenuText("AccessibilityMenu", "Correction"), NString(), nullptr, NString("%+.2f"), NString("%+.2f"));
  AddSlider(576, 672, 0.5f, 0.5f, 1, Accessibility(), NHashedString("ColorBlindSimulation"),
            MenuText("AccessibilityMenu", "Simulation"), NString(), nullptr, NString("%+.2f"), NString("%+.2f"));
  Mode = NConfigFile::GetInstance()->GetVariableValue_Int(Accessibility(), ColorBlindType());
  NMenuButton* spinner =
      menu_build::Place(new NMenuButton(), ModeText(), Pin_MiddleLeft, 128, kSpinnerRowY, 0.65f);
  spinner->Name = SpinnerName();
  spinner->ClickMode = ClickMode_HorizontalSpinner;
  AddButton(spinner);
  // The search by position would never leave Back and Correction: Back
  // shares the simulation slider's row, and left and right belong to the
  // sliders and the spinner. Up and down go round all four, top to bottom.
  auto link = [this](int index, int up, int down) {
    Buttons[unsigned(index)]->UpIndex = up;
    Buttons[unsigned(index)]->DownIndex = down;
  };
  link(kSpinnerIndex, kBackIndex, kCorrectionIndex);
  link(kCorrectionIndex, kSpinnerIndex, kSimulationIndex);
  link(kSimulationIndex, kCorrectionIndex, kBackIndex);
  link(kBackIndex, kSimulationIndex, kSpinnerIndex);
  Buttons[kBackIndex]->LeftIndex = Buttons[kBackIndex]->RightIndex = kSimulationIndex;
  menu_build::CentreWide(AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY)));
  menu_build::AddCalibrationFrame(*this, CalibrationQuad);
}

NDefaultAccessibilityMenu::~NDefaultAccessibilityMenu() { menu_build::DeletePictureQuad(CalibrationQuad); }

NString NDefaultAccessibilityMenu::ModeText() const {
  char key[24];
  std::snprintf(key, sizeof key, "Mode%d", int(Mode));
  return menu_build::SpinnerText(MenuText("AccessibilityMenu", "Mode"), MenuText("AccessibilityMenu", key));
}

void NDefaultAccessibilityMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  menu_build::ShowPictureQuadWhileOnTop(CalibrationQuad, message);
  NMenuButton* chosen = Selected();
  const bool onSpinner = chosen && chosen->Name == SpinnerName();
  switch (message) {
    case MenuMsg_Left:
      if (onSpinner) TrySpin_Mode(-1);
      break;
    case MenuMsg_Right:
      if (onSpinner) TrySpin_Mode(+1);
      break;
    case MenuMsg_Accept:
      if (onSpinner)
        TrySpin_Mode(+1);
      else if (SelectedIndex == 0)
        TryConfirmChanges();
      break;
    default:
      break;
  }
}

void NDefaultAccessibilityMenu::TrySpin_Mode(int direction) {
  NMenuButton* chosen = Selected();
  if (!chosen || chosen->Name != SpinnerName()) return;
  NConfigFile* config = NConfigFile::GetInstance();
  config->Access(Accessibility(), ColorBlindType()) = int32_t(Mode + direction);
  // The setting's callback has wrapped it (or will, once callbacks run);
  // the spinner shows the type it ends as.
  Mode = WrapColorBlindType(config->GetVariableValue_Int(Accessibility(), ColorBlindType()));
  chosen->SetText(ModeText());
}

void NDefaultAccessibilityMenu::TryConfirmChanges() { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }
