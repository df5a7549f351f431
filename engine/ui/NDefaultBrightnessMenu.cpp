/*
 * Shows a calibration picture with a brightness slider below it, and closes when Back is accepted.
 * The picture's quad lives as long as the menu: the constructor makes it, Handle passes each
 * message on so its visibility follows the menu, and the destructor deletes it.
 */
#include "engine/ui/NDefaultBrightnessMenu.h"

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;

NDefaultBrightnessMenu::NDefaultBrightnessMenu() {
  static const NHashedString video("Video"), brightness("Brightness");
  CalibrationQuad = menu_build::NewCalibrationQuad();
  // Must stay the first widget: Handle takes index 0 for Back.
  AddButton(menu_build::Place(new NMenuButton(), MenuText("BrightnessMenu", "Back"), Pin_Center, 512, 672, 1));
  AddSlider(332.8f, 608, 0.5f, 0.8f, 1, video, brightness, MenuText("BrightnessMenu", "Brightness"), NString(),
            nullptr, NString("%+.2f"), NString("%+.2f"));
  menu_build::CentreWide(AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY)));
  // Needs the quad, so it can't move above the line that makes it.
  menu_build::AddCalibrationFrame(*this, CalibrationQuad);
}

NDefaultBrightnessMenu::~NDefaultBrightnessMenu() { menu_build::DeletePictureQuad(CalibrationQuad); }

void NDefaultBrightnessMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  menu_build::ShowPictureQuadWhileOnTop(CalibrationQuad, message);
  if (message == MenuMsg_Accept && SelectedIndex == 0) TryConfirmChanges();
}

void NDefaultBrightnessMenu::TryConfirmChanges() { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }
