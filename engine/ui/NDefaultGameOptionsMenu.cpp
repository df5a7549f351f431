/*
 * Shows a single Back button and sends both accepting it and cancelling through TryConfirmChanges,
 * which closes the menu or asks first. Nothing here sets ChangesPending, so used on its own the
 * menu closes at once.
 */
#include "engine/ui/NDefaultGameOptionsMenu.h"

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;

NDefaultGameOptionsMenu::NDefaultGameOptionsMenu() {
  // Cancel is answered here, by the same road as Back.
  KeepOpenOnCancel = true;
  AddButton(
      menu_build::Place(new NMenuButton(), MenuText("GameOptionsMenu", "Back"), Pin_Center, 512, 576, 1));
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

void NDefaultGameOptionsMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  // Back is recognised by index 0, so it has to stay the first button added when a derived menu
  // brings its own.
  if ((message == MenuMsg_Accept && SelectedIndex == 0) || message == MenuMsg_Cancel) TryConfirmChanges();
}

void NDefaultGameOptionsMenu::TryConfirmChanges() {
  if (!ChangesPending) {
    NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
    return;
  }
  menu_build::AskConfirmation(true, MenuText("GameOptionsMenu", "ConfirmChanges"), this, &OnAcceptedChanges,
                              &OnRejectedChanges);
}

void NDefaultGameOptionsMenu::OnAcceptedChanges(NGameMenu*) { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }

void NDefaultGameOptionsMenu::OnRejectedChanges(NGameMenu*) { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }
