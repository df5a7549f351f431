/*
 * Counts down in the calculation tick and acts on the result in the commit tick, while the frame
 * message only refreshes the label from the same value. Leaving through Resume or Cancel closes
 * the menus without touching the game; running out resets it and opens a title screen.
 */
#include "game/menus/DemoIdleMenu.h"

#include <cmath>

#include "engine/core/NText.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikMenus.h"

namespace {

NString IdleText(const char* key) { return vorlik_menus::Text("VorlikMenus", "DemoIdleMenu", key); }

}  // namespace

DemoIdleMenu::DemoIdleMenu(bool noResume, float seconds) {
  // Zero or a negative time selects the default; the idle timer passes -1 for this.
  Countdown = seconds > 0.0f ? seconds : kDefaultCountdown;
  if (noResume) {
    KeepOpenOnCancel = true;
  } else {
    NMenuButton* resume = menu_build::Place(new NMenuButton(), IdleText("Prompt"), Pin_Center, 512, 480, 1);
    resume->Name = NHashedString("Resume");
    AddButton(resume);
  }
  CountdownLabel = menu_build::Place(new NMenuLabel(), CountdownText(Countdown), Pin_Center, 512, 400, 1);
  AddButton(CountdownLabel);
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

DemoIdleMenu::~DemoIdleMenu() = default;

NString DemoIdleMenu::CountdownText(float seconds) {
  // Truncation goes toward zero, so 15.99 shows 15 and the last 0.99 s show 0, as does a value
  // slightly below zero.
  const NString whole(Text("%d", int(std::trunc(seconds))));
  return IdleText("Countdown").Replace(NString("%d"), whole);
}

void DemoIdleMenu::Handle(const EMenuMessage& message, void* parameter) {
  NGameMenu::Handle(message, parameter);
  static const NHashedString kResume("Resume");
  switch (message) {
    case MenuMsg_Cancel:
      if (!KeepOpenOnCancel) NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
      break;
    case MenuMsg_Accept:
      // The selection may be null or, without Resume, some other widget, so Accept acts only on
      // the button of this name.
      if (const NMenuButton* selected = Selected(); selected && selected->Name == kResume)
        NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
      break;
    case MenuMsg_Frame:
      if (CountdownLabel) CountdownLabel->SetText(CountdownText(Countdown));
      break;
    default:
      break;
  }
}

void DemoIdleMenu::Tick_CalcUpdate(float delta, unsigned char mask) {
  if (mask & kTickMaskEngine) Countdown -= delta;
}

void DemoIdleMenu::Tick_CommitUpdate(float, unsigned char mask) {
  if (!(mask & kTickMaskEngine) || Countdown > 0.0f || Expired) return;
  // Set before the reset and the closing, so that no later commit tick can repeat them.
  Expired = true;
  VorlikGame* game = VorlikGame::Running();
  if (game) game->ResetGame(true);
  NMenuMgr* menus = NMenuMgr::GetInstance();
  menus->CloseAll(MenuNav_Back);
  // Opened after CloseAll, which would otherwise close the new title screen too. Without a running
  // game the menus are closed and nothing replaces them.
  if (NGameMenu* title = game ? game->GetTitleScreenMenu(false) : nullptr) menus->OpenMenu(title, MenuNav_Forward);
}
