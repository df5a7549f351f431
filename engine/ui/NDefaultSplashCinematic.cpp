#include "engine/ui/NDefaultSplashCinematic.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/NString.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/ui/NGameMenu.h"
#include "engine/ui/NMenuMgr.h"

NDefaultSplashCinematic::NDefaultSplashCinematic() {
  Name = NHashedString("Intro Splash Cinematic");
  Duration = 0.0f;
  Elapsed = 0.0f;
  SkipDelay = 0.0f;
  SkipPromptTime = 0.0f;
  BlockInput = false;
  TickFlags = kTickMaskGame;
  Priority = 0;
}

void NDefaultSplashCinematic::Init() { NTimedSubroutine::Init(); }

bool NDefaultSplashCinematic::Update(float time, float delta) { return NTimedSubroutine::Update(time, delta); }

void NDefaultSplashCinematic::Deinit(bool forced) {
  NTimedSubroutine::Deinit(forced);
  NBaseGame* game = NBaseGame::GetInstance();
  HandOver(game ? game->QuickStart() : 0);
}

void NDefaultSplashCinematic::HandOver(int quickStart) {
  NBaseGame* game = NBaseGame::GetInstance();
  if (!game) return;
  if (quickStart == 2) {
    game->OnNewGameStart();
    return;
  }
  if (NSubroutine* next = game->GetPreTitleSubroutine()) {
    // Inside the manager's update this start is held back to its end.
    NSubroutineMgr::GetInstance()->RunSubroutine(next, gNullStr, -1);
    return;
  }
  NGameMenu* menu = game->GetTitleScreenMenu(false);
  if (!menu) return;
  if (quickStart == 1) {
    // Two silent accepts walk the title past its press-start screen into a
    // new game; the menu itself is never shown.
    for (int i = 0; i < 2; ++i) {
      menu->AcceptSoundSkips += 1;
      menu->Handle(MenuMsg_Accept, nullptr);
    }
    delete menu;
    return;
  }
  menu->FadeSkips += 1;
  NMenuMgr::GetInstance()->OpenMenu(menu, MenuNav_Forward);
}
