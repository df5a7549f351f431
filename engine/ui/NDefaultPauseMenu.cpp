/*
 * Builds a short column of named buttons and acts on an Accept by the button's name, since demo
 * mode leaves one out and shifts the indices after it. Resume and Options act at once, while Title
 * goes through a question whose Yes lands in OnConfirmedReset.
 */
#include "engine/ui/NDefaultPauseMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::DemoMode;
using menu_build::MenuText;
using menu_build::Place;

namespace {
// The name is both the text key and what Handle compares, so the two places must change together.
NMenuButton* PauseButton(const char* name, float y) {
  NMenuButton* b = Place(new NMenuButton(), MenuText("PauseMenu", name), Pin_Center, 512, y, 1);
  b->Name = NHashedString(name);
  return b;
}
}  // namespace

NDefaultPauseMenu::NDefaultPauseMenu() {
  const bool demo = DemoMode();
  AddButton(PauseButton("Resume", 328));
  if (!demo) AddButton(PauseButton("Options", 384));
  // Title moves up into the place of the missing Options, which keeps the 56-unit spacing: 328,
  // 384 in demo mode, otherwise 328, 384, 440.
  AddButton(PauseButton("Title", demo ? 384 : 440));
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

void NDefaultPauseMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString resume("Resume"), options("Options"), title("Title");
  NGameMenu::Handle(message, parameter);
  if (message != MenuMsg_Accept) return;
  NMenuButton* chosen = Selected();
  if (!chosen) return;
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  NBaseGame* game = menu_build::Game();
  if (chosen->Name == resume) {
    mgr->CloseMenu(MenuNav_Back);
  } else if (chosen->Name == options) {
    if (game) mgr->OpenMenu(game->GetOptionsMenu(), MenuNav_Forward);
  } else if (chosen->Name == title) {
    // No just closes the question. Its text sets its own line breaks ("\n").
    menu_build::AskConfirmation(false, NString::ResolveEscapeChars(MenuText("PauseMenu", "ConfirmReset")), this,
                                &OnConfirmedReset, nullptr);
  }
}

void NDefaultPauseMenu::OnConfirmedReset(NGameMenu*) {
  NBaseGame* game = menu_build::Game();
  if (!game) return;
  game->ResetGame(true);
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  // The old menus are closed before the title menu is opened, so that the new one is not among
  // those being closed.
  mgr->CloseAll(MenuNav_Back);
  if (DemoMode()) {
    mgr->OpenMenu(game->GetTitleScreenMenu(false), MenuNav_Forward);
  } else {
    // As if the title screen had always been there: no backdrop fade, no
    // slide and no fade-in.
    mgr->OpenMenu(game->GetTitleScreenMenu(true), MenuNav_Forward);
    mgr->FakeContinuity(true, true);
  }
}
