/*
 * Shows one two-state spinner for the dialog box background, plus Back. The constructor loads the
 * stored switch into bOpaqueDialogBoxes, and each spin flips that copy, updates the label and
 * writes the setting. Handle passes messages to the base menu first, then routes them to the spin
 * or to closing the menu.
 */
#include "game/menus/VorlikGameOptionsMenu.h"

#include <cmath>

#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "game/menus/VorlikMenus.h"

namespace {
const char* const kDialogSpinner = "SpinnerButton_DIALOG";
const NHashedString& OpaqueKey() {
  static const NHashedString k("OpaqueDialogBoxes");
  return k;
}
}  // namespace

NString VorlikGameOptionsMenu::SpinnerText(bool opaque) {
  return menu_build::SpinnerText(
      vorlik_menus::Text("VorlikMenus", "GameOptions", "DialogBoxes"),
      vorlik_menus::Text("VorlikMenus", "GameOptions", opaque ? "DB_Black" : "DB_BackColor"));
}

VorlikGameOptionsMenu::VorlikGameOptionsMenu() {
  NMenuButton* back = menu_build::Place(
      new NMenuButton(), vorlik_menus::Text("Menus", "GameOptionsMenu", "Back"), Pin_Center, 512, 640, 1);
  // Handle treats index 0 as Back, so this button has to be added before the spinner.
  AddButton(back);
  KeepOpenOnCancel = true;
  // The setting sits under gNullStr instead of a named section; reads and writes must use the same
  // pair.
  bOpaqueDialogBoxes = vorlik_menus::ReadSwitch(gNullStr, OpaqueKey());
  NMenuButton* spinner = vorlik_menus::NewSpinner(kDialogSpinner, SpinnerText(bOpaqueDialogBoxes), 512, 384);
  AddButton(spinner);

  const NVec2 margin(kUnderlayMarginX, kUnderlayMarginY);
  NUtilVector<NMenuButton*> rest;
  rest.push(spinner);
  // The underlay may be null. When there is one, it is widened to at least 960: a width of 700
  // becomes 960, while 1000 stays.
  if (NMenuUnderlay* u = AddEncompassingUnderlay(rest, margin))
    u->SetDimensions(std::fmax(u->Bounds.width, 960.0f), u->Bounds.height);
  // Back stands 256 units below the spinner, so it has its own underlay.
  NUtilVector<NMenuButton*> backOnly;
  backOnly.push(back);
  AddEncompassingUnderlay(backOnly, margin);
}

void VorlikGameOptionsMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  // Left and Right do the same, since there are two states to flip between.
  if (message == MenuMsg_Left || message == MenuMsg_Right)
    TrySpin_DIALOG();
  else if (message == MenuMsg_Accept && SelectedIndex == 0)
    TryConfirmChanges();
  else if (message == MenuMsg_Cancel)
    NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}

void VorlikGameOptionsMenu::TrySpin_DIALOG() {
  NMenuButton* selected = Selected();
  static const NHashedString spinner(kDialogSpinner);
  // The key press may come while Back is selected, so only the named spinner reacts.
  if (!selected || selected->Name != spinner) return;
  bOpaqueDialogBoxes = !bOpaqueDialogBoxes;
  selected->SetText(SpinnerText(bOpaqueDialogBoxes));
  vorlik_menus::WriteSwitch(gNullStr, OpaqueKey(), bOpaqueDialogBoxes);
}

void VorlikGameOptionsMenu::TryConfirmChanges() { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }

void VorlikGameOptionsMenu::OnAcceptedChanges(NGameMenu* menu) {
  // A null or different menu fails the cast and writes nothing, but the close below still happens.
  if (auto* self = dynamic_cast<VorlikGameOptionsMenu*>(menu))
    vorlik_menus::WriteSwitch(gNullStr, OpaqueKey(), self->bOpaqueDialogBoxes);
  NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}

void VorlikGameOptionsMenu::OnRejectedChanges(NGameMenu*) { NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back); }
