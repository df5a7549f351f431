/*
 * Puts four buttons in a centred column and answers an accepted one by opening the menu the game
 * supplies for it. The buttons are known only by index, so the constructor's table and the switch
 * in Handle must keep the same order.
 */
#include "engine/ui/NDefaultControlsTopMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;
using menu_build::Place;

NDefaultControlsTopMenu::NDefaultControlsTopMenu() {
  menu_build::RestartInput();
  const struct {
    const char* key;
    float y;
  } kButtons[] = {{"Bindings", 300}, {"Mouse", 356}, {"Joysticks", 412}, {"Back", 468}};
  // Indices follow the order of adding: "Bindings" becomes 0 and "Back" 3.
  for (const auto& b : kButtons)
    AddButton(Place(new NMenuButton(), MenuText("ControlsMenu", b.key), Pin_Center, 512, b.y, 1));
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

void NDefaultControlsTopMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  if (message != MenuMsg_Accept) return;
  NBaseGame* game = menu_build::Game();
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  NGameMenu* next = nullptr;
  switch (SelectedIndex) {
    case 0:
      next = game ? game->GetControlGroupsMenu() : nullptr;
      break;
    case 1:
      next = game ? game->GetMouseControlsMenu() : nullptr;
      break;
    case 2:
      next = game ? game->GetJoysticksMenu() : nullptr;
      break;
    case 3:
      mgr->CloseMenu(MenuNav_Back);
      return;
    default:
      return;
  }
  // Without a game, or when it returns no menu, accepting leaves this menu as it is.
  if (next) mgr->OpenMenu(next, MenuNav_Forward);
}
