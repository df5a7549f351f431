/*
 * Builds the about screen and acts on its accepted button. The constructor names the site button,
 * and Handle uses that name to tell it from the others: the site button opens the address, any
 * other selected button closes the menu. Both the caption and the opened address come from
 * SiteURL.
 */
#include "engine/ui/NDefaultAboutMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::MenuText;
using menu_build::Place;

// Empty when there is no game object.
NString NDefaultAboutMenu::SiteURL() {
  NBaseGame* game = menu_build::Game();
  return NString(game ? game->GetAuthorSite() : "");
}

NDefaultAboutMenu::NDefaultAboutMenu() {
  AddButton(Place(new NMenuButton(), MenuText("AboutMenu", "Back"), Pin_Center, 512, 576, 1));
  AddButton(Place(new NMenuLabel(), MenuText("AboutMenu", "PlaceholderText"), Pin_Center, 512, 192, 1));
  NMenuButton* site = Place(new NMenuButton(), SiteURL(), Pin_Center, 512, 256, 1);
  site->Name = NHashedString("SiteButton");
  AddButton(site);
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

void NDefaultAboutMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString siteButton("SiteButton");
  // The base class sees every message first, before the early returns below.
  NGameMenu::Handle(message, parameter);
  if (message != MenuMsg_Accept) return;
  NMenuButton* chosen = Selected();
  if (!chosen) return;
  if (chosen->Name == siteButton) {
    if (NBaseGame* game = menu_build::Game()) game->OpenURL(SiteURL());
    return;
  }
  NMenuMgr::GetInstance()->CloseMenu(MenuNav_Back);
}
