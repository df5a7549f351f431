/*
 * Runs the title screen from menu messages: the constructor builds the picture and buttons, the
 * opening and covering messages show and hide the picture, and each frame message on the top menu
 * advances the fade and draws the name. Buttons are told apart by name. Quitting takes two steps:
 * the question's Yes only sets a flag, and the game is told to quit when this menu is uncovered.
 */
#include "engine/ui/NDefaultTitleScreenMenu.h"

#include "engine/app/NBaseGame.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"

using menu_build::DemoMode;
using menu_build::MenuText;
using menu_build::Place;

NDefaultTitleScreenMenu::NDefaultTitleScreenMenu(bool) {
  TitleMesh = nullptr;
  QuitConfirmed = false;
  SetUpMenu();
  FadeTimer = kFadeSeconds;
}

NDefaultTitleScreenMenu::~NDefaultTitleScreenMenu() { menu_build::DeletePictureQuad(TitleMesh); }

void NDefaultTitleScreenMenu::SetUpMenu() {
  NBaseGame* game = menu_build::Game();
  // The game answers two separate questions with similar names: DrawTexturalTitle asks for the
  // picture made here, DrawTextualTitle for the project name drawn as text each frame.
  if (game && game->DrawTexturalTitle()) TitleMesh = menu_build::NewPictureQuad(new NDefaultTitleScreenMaterial());
  KeepOpenOnCancel = true;
  const bool demo = DemoMode();
  const struct {
    const char* key;
    float y;
    bool present;
  } kButtons[] = {{"NewGame", 520, true}, {"Options", 576, !demo}, {"Exit", 632, !demo}};
  for (const auto& b : kButtons) {
    if (!b.present) continue;
    NMenuButton* button = Place(new NMenuButton(), MenuText("TitleMenu", b.key), Pin_Center, 512, b.y, 1);
    button->Name = NHashedString(b.key);
    AddButton(button);
  }
  AddEncompassingUnderlay(NVec2(kUnderlayMarginX, kUnderlayMarginY));
}

bool NDefaultTitleScreenMenu::FilterScroll(MenuNavigation navigation, MenuState state) {
  if (state == MenuState_FadingIn && navigation == MenuNav_Forward) return !KeepPosition;
  return false;
}

float NDefaultTitleScreenMenu::FadeValue(float timer) {
  // Written as a negated test so that zero, negative and NaN timers all give the finished value of
  // 1.
  if (!(timer > 0)) return 1.0f;
  const float h = timer / kFadeSeconds;
  // At 1.5 seconds left h is 1 and the result 0; at 0.75, h is 0.5 and the result 1 - 0.125 * 4 =
  // 0.5; at 0.375 it is already about 0.9.
  return 1.0f - h * h * h * (h * (h * 6.0f - 15.0f) + 10.0f);
}

void NDefaultTitleScreenMenu::StepFade() {
  NBaseGame* game = menu_build::Game();
  if (!game) return;
  // The timer is never rewound here, so the fade runs once per menu object; after that the value
  // is held at 1 on every frame.
  if (FadeTimer < 0) {
    game->screenFade = 1.0f;
    return;
  }
  FadeTimer -= game->engineDelta;
  game->screenFade = FadeValue(FadeTimer);
}

void NDefaultTitleScreenMenu::DrawTextualTitle() {
  NBaseGame* game = menu_build::Game();
  if (!game || !game->DrawTextualTitle()) return;
  NFont* font = game->GetDefaultMenuFont();
  if (!font || font->GetLineHeight() <= 0) return;
  const char* text = game->GetProjectName();
  const int32_t length = NString::StrLen(text);
  const float s = 56.0f / float(font->GetLineHeight());
  float width = 0, height = 0;
  font->MeasureText_Legacy(text, length, width, height, s, s, 0, 0, 1, false);
  // Also keeps the division below from dividing by zero.
  if (!(width > 0)) return;
  // The name spans 768 units from x 128.
  const float k = 768.0f / width;
  const NColor8 colour = NMenuMgr::GetInstance()->Color;
  font->DrawShadowedText_Legacy(text, length, 128, 192 - 0.5f * height, s * k, s * k, colour, colour, false, 0, 0, 1,
                                4, 4);
}

void NDefaultTitleScreenMenu::Handle(const EMenuMessage& message, void* parameter) {
  static const NHashedString newGame("NewGame"), options("Options"), exitName("Exit");
  NGameMenu::Handle(message, parameter);
  NBaseGame* game = menu_build::Game();
  NMenuMgr* mgr = NMenuMgr::GetInstance();
  switch (message) {
    case MenuMsg_Accept: {
      NMenuButton* chosen = Selected();
      if (!chosen || !game) break;
      if (chosen->Name == newGame) {
        // The game may refuse by returning false, and then the title stays open and nothing is
        // reset.
        if (game->OnNewGameStart()) {
          mgr->CloseAll(MenuNav_Forward);
          game->ResetGame(false);
        }
      } else if (chosen->Name == options) {
        if (NGameMenu* menu = game->GetOptionsMenu()) mgr->OpenMenu(menu, MenuNav_Forward);
      } else if (chosen->Name == exitName) {
        menu_build::AskConfirmation(false, MenuText("TitleMenu", "ConfirmExit"), this, &OnConfirmedQuit, nullptr);
      }
      break;
    }
    case MenuMsg_Opened:
      if (game) game->OnTitleScreenOpened(this);
      menu_build::ShowPictureQuad(TitleMesh, true);
      break;
    case MenuMsg_Closing:
    case MenuMsg_Covered:
      menu_build::ShowPictureQuad(TitleMesh, false);
      break;
    case MenuMsg_Uncovered:
      menu_build::ShowPictureQuad(TitleMesh, true);
      // This message also arrives when the options menu closes, and then the flag is false and
      // only the picture comes back. It is cleared before quitting so that one Yes quits once.
      if (QuitConfirmed) {
        QuitConfirmed = false;
        if (game) game->QuitGame();
      }
      break;
    case MenuMsg_Frame:
      // While another menu is on top the fade timer stands still and the name is not drawn.
      if (mgr->TopMenu() == this) {
        StepFade();
        DrawTextualTitle();
      }
      break;
    default:
      break;
  }
}

void NDefaultTitleScreenMenu::OnConfirmedQuit(NGameMenu* menu) {
  // A menu of another class sets no flag, but the menus are closed all the same.
  if (auto* title = dynamic_cast<NDefaultTitleScreenMenu*>(menu)) title->QuitConfirmed = true;
  NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
}
