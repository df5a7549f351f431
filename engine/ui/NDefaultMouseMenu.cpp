/*
 * Builds a button and a slider bound to a configuration value, so the only message acted on here
 * is an Accept on the button.
 */
#include "engine/ui/NDefaultMouseMenu.h"

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;

NDefaultMouseMenu::NDefaultMouseMenu() {
  static const NHashedString input("Input"), mouseScalar("MouseScalar");
  AddButton(menu_build::Place(new NMenuButton(), MenuText("MouseMenu", "Back"), Pin_Center, 512, 576, 1));
  AddSlider(332.8f, 320, 0.5f, 0.8f, 1, input, mouseScalar, MenuText("MouseMenu", "MouseSpeed"), NString(),
            nullptr, NString("%+.2f"), NString("%+.2f"));
  menu_build::CentreWide(AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY)));
}

void NDefaultMouseMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  // Back is index 0 because it is added first, although it is drawn below the slider; reordering
  // the constructor would break this test.
  if (message == MenuMsg_Accept && SelectedIndex == 0) NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}
