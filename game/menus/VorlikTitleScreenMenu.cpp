/*
 * Drives the title screen, which switches between a "press start" prompt and a column of buttons.
 * Handle reacts to menu messages, and its frame message runs Frame, which advances the timers,
 * fades the palette, starts the attract loops and draws the texts. TransitionValue moves towards
 * zero: positive on the way to the buttons, negative on the way back to the prompt. The Override
 * methods and SetParam derive position, opacity and scale from it. Input is refused until the
 * fades have settled.
 */
#include "game/menus/VorlikTitleScreenMenu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/NLogger.h"
#include "engine/core/NText.h"
#include "engine/core/math/NMat4.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/present2d/NRenderableComponent.h"
#include "engine/present2d/NSubPalMgr.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/ui/NMenuBuild.h"
#include "engine/ui/NMenuButton.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NMenuQuads.h"
#include "engine/renderer/NRenderable.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/CampaignMenu.h"
#include "game/menus/CharSelMenu.h"
#include "game/menus/ThreeSlot.h"
#include "game/menus/VorlikMenus.h"

// The list and index are static, so a new title menu goes on with the rotation where the last one
// stopped.
NUtilVector<NString> VorlikTitleScreenMenu::AttractModeLoops;
int VorlikTitleScreenMenu::AttractModeLoopIndex = 0;
void (*VorlikTitleScreenMenu::StartAttractMode)(const NString&) = nullptr;

namespace {

// Timer remainders below this count as zero, so exact comparisons with 0 work.
constexpr float kSnap = 0.00001f;

NString TitleText(const char* key) { return vorlik_menus::Text("VorlikMenus", "VorlikTitleMenu", key); }

bool Switch(const char* key) { return vorlik_menus::ReadSwitch(gNullStr, NHashedString(key)); }

void SetPaletteFade(float fraction) { NSubPalMgr::GetInstance()->SetFadePct(fraction); }

// Without a game the delta is 0, and the timers simply stand still.
float FrameTime() {
  VorlikGame* game = VorlikGame::Running();
  return game ? game->engineDelta : 0.0f;
}

}  // namespace

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with no slope at either end. The input is not clamped, so
// callers must keep it between 0 and 1.
float VorlikTitleScreenMenu::Smootherstep(float x) { return x * x * x * (x * (6 * x - 15) + 10); }

// Reading also snaps a tiny remainder in the member itself to zero.
float VorlikTitleScreenMenu::Transition() {
  if (std::fabs(TransitionValue) < kSnap) TransitionValue = 0;
  return TransitionValue;
}

void VorlikTitleScreenMenu::PopulateAttractModeLoops() {
  // A list that is already filled is kept, and the index with it.
  if (!AttractModeLoops.empty()) return;
  AttractModeLoops.push(NString("SHIP_attr_vs1"));
  AttractModeLoopIndex = 0;
}

VorlikTitleScreenMenu::VorlikTitleScreenMenu(bool skipPressStart) {
  PopulateAttractModeLoops();
  Logo = NEntityFactory::BuildEntity<NEntity>(NHashedString("Logo.ndd"), NHandle(), 0);
  if (Logo) {
    if (NSpatialComponent* spatial = Logo->GetComponent<NSpatialComponent>()) {
      // The position is set before Init so that Init works with it.
      spatial->Game_Curr.Position = NVec3(128, 88, 0);
      spatial->Init();
    }
    // The logo stays hidden until the Opened message shows it.
    if (NRenderableComponent* renderable = Logo->GetComponent<NRenderableComponent>())
      renderable->SetVisibility(false);
    if (VorlikGame* game = VorlikGame::Running()) game->StopTitleTheme();
  }
  KeepOpenOnCancel = true;
  PressStartMode = !skipPressStart;
  if (skipPressStart) {
    SetUpMenu(false);
  } else {
    PressStartButton = new NOmniButton();
    PressStartButton->Name = NHashedString("PressStart");
    AddButton(PressStartButton);
    SetPressStartText(false);
    // A positive value starts the fade-in. Frame counts it down, and CanAcceptInput refuses
    // presses until it is gone.
    PressStartFade = kPressStartFadeIn;
  }
}

// The menu loads no sound of its own, so it unloads none.
VorlikTitleScreenMenu::~VorlikTitleScreenMenu() {
  if (Logo) NEntityFactory::DestroyEntity(Logo);
  Logo = nullptr;
}

// Callers that replace the prompt clear the buttons and underlays first; the constructor has none
// yet. Nothing is cleared here.
void VorlikTitleScreenMenu::SetUpMenu(bool byPress) {
  PressStartFade = 0;
  IdleTime = 0;
  TransitionValue = byPress ? kTransition : 0;
  // A null pointer also tells Frame and the opacity and title offset overrides that the prompt is
  // gone.
  PressStartButton = nullptr;
  PressStartMode = false;
  QuitPending = false;

  const bool dev = Switch("DevMode");
  const bool demo = Switch("DemoMode");
  // Rows are laid out for the buttons DevMode allows; DemoMode only leaves
  // some of them out.
  const float rows = dev ? 4 : 3;
  // Rows are 44.8 apart. With three rows the first is at -2.5, so y is 640 - 112 = 528; with four
  // it is at -3, giving 505.6. In demo mode without DevMode, PlayGame stands alone at 528.
  float row = -rows / 2 - 1;
  const struct {
    const char* name;
    bool present;
  } kButtons[] = {{"PlayGame", true}, {"Debug", dev}, {"Options", !demo}, {"Exit", !demo}};
  for (const auto& b : kButtons) {
    if (!b.present) continue;
    NMenuButton* button =
        menu_build::Place(new NMenuButton(), TitleText(b.name), Pin_Center, 512, 640 + 44.8f * row, 0.8f);
    button->Name = NHashedString(b.name);
    AddButton(button);
    row += 1;
  }
  // The buttons' box grown by 80 and 64 on each side: the engine's margin.
  NMenuUnderlay* underlay = AddEncompassingUnderlay(Buttons, NVec2(kUnderlayMarginX, kUnderlayMarginY));
  if (byPress && underlay && underlay->Instance) underlay->Instance->visible = true;
  // When the constructor builds the menu, the background stays hidden until the Opened message
  // turns it on.
  SetButtonBackgroundVisibility(byPress);
}

void VorlikTitleScreenMenu::EnterPressStart() {
  PressStartMode = true;
  // The negative sign marks the way back to the prompt; Frame raises it to zero.
  TransitionValue = -kTransition;
  PressStartFade = 0;
  QuitPending = false;
  ClearButtons();
  ClearUnderlays();
  PressStartButton = new NOmniButton();
  PressStartButton->Name = NHashedString("PressStart");
  AddButton(PressStartButton);
  // Frame polls the control's text even while no prompt exists, and a change reported then builds
  // nothing. Forcing it builds the prompt whether or not a change is reported now.
  SetPressStartText(true);
  Select(0);
}

void VorlikTitleScreenMenu::SetPressStartText(bool force) {
  static const NHashedString kGroup("VisOnly"), kControl("PressStart");
  PressStartControlText.group = kGroup;
  PressStartControlText.control = kControl;
  bool changed = false;
  const NString& control = PressStartControlText.GetString(&changed);
  if (!PressStartButton || !(changed || force)) return;
  // The translated sentence holds %s where the control's text belongs.
  PressStartText = TitleText("PressStart").Replace(NString("%s"), control);
}

bool VorlikTitleScreenMenu::CanAcceptInput() {
  // The idle test also blocks input while the attract fade-out is running.
  return std::fabs(Transition()) < 0.0001f && std::fabs(PressStartFade) < 0.0001f && IdleTime < kIdleBeforeAttract;
}

void VorlikTitleScreenMenu::ShowLogo(bool visible) {
  NRenderableComponent* renderable = Logo ? Logo->GetComponent<NRenderableComponent>() : nullptr;
  if (renderable) renderable->SetVisibility(visible);
}

void VorlikTitleScreenMenu::Handle(const EMenuMessage& message, void* parameter) {
  VorlikGame* game = VorlikGame::Running();
  switch (message) {
    case MenuMsg_Accept:
      // The manager holds presses while the menu settles: one sent straight
      // to it then does nothing, silently.
      if (CanAcceptInput())
        AcceptSelected();
      else
        ++AcceptSoundSkips;
      break;
    case MenuMsg_Cancel:
      // Cancel switches between prompt and buttons. During a transition it is dropped, so a second
      // press cannot restart it halfway.
      if (!CanAcceptInput()) break;
      IdleTime = 0;
      if (PressStartMode) {
        ClearButtons();
        ClearUnderlays();
        SetUpMenu(true);
      } else {
        EnterPressStart();
      }
      break;
    case MenuMsg_Opened:
      JustShown = true;
      if (game) game->OnTitleScreenOpened(this);
      ShowLogo(true);
      if (game) game->PlayTitleTheme();
      SetButtonBackgroundVisibility(true);
      break;
    case MenuMsg_Closing:
    case MenuMsg_Covered:
      ShowLogo(false);
      if (game) game->StopTitleTheme();
      SetButtonBackgroundVisibility(false);
      break;
    case MenuMsg_Uncovered:
      JustShown = true;
      ShowLogo(true);
      if (game) game->PlayTitleTheme();
      // Confirming the exit just sets QuitPending; the game quits here, once the title is
      // uncovered. The flag is cleared first, so one confirmation quits once.
      if (QuitPending) {
        QuitPending = false;
        if (game) game->QuitGame();
      }
      SetButtonBackgroundVisibility(true);
      break;
    case MenuMsg_Frame:
      Frame();
      break;
    default:
      break;
  }
  // The base class comes last, so it sees the menu as the cases above left it, perhaps with new
  // buttons.
  NGameMenu::Handle(message, parameter);
}

void VorlikTitleScreenMenu::AcceptSelected() {
  static const NHashedString kPressStart("PressStart"), kPlayGame("PlayGame"), kDebug("Debug"),
      kOptions("Options"), kExit("Exit");
  NMenuButton* chosen = Selected();
  if (!chosen) return;
  VorlikGame* game = VorlikGame::Running();
  NMenuMgr* menus = NMenuMgr::GetInstance();
  // The name is copied so that nothing below has to touch the button after the buttons are cleared
  // or the menus closed.
  const NHashedString name = chosen->Name;
  if (name == kPressStart) {
    IdleTime = 0;
    ClearButtons();
    ClearUnderlays();
    SetUpMenu(true);
  } else if (name == kPlayGame) {
    // The rest of this branch uses no member of this menu, which CloseAll has just been told to
    // close. The old game state is cleared before the new game starts.
    menus->CloseAll(MenuNav_Forward);
    if (game) game->ResetGame(false);
    NSerialResource::GetInstance()->ClearMemory();
    if (game) game->OnNewGameStart();
    ThreeSlot::Open();
  } else if (name == kDebug) {
    // The question is asked when a player entity exists and demo mode is off; otherwise the new
    // game starts directly.
    if (Switch("DemoMode") || !game || !game->PlayerEntity)
      OnConfirmedNewGame(this);
    else
      menu_build::AskConfirmation(false, NString::ResolveEscapeChars(TitleText("ConfirmNewGame")), this,
                                  &OnConfirmedNewGame, nullptr);
  } else if (name == kOptions) {
    if (NGameMenu* options = game ? game->GetOptionsMenu() : nullptr) menus->OpenMenu(options, MenuNav_Forward);
  } else if (name == kExit) {
    menu_build::AskConfirmation(false, TitleText("ConfirmExit"), this, &OnConfirmedQuit, nullptr);
  }
}

void VorlikTitleScreenMenu::OnConfirmedNewGame(NGameMenu* menu) {
  NUtilVector<EnumeratedCampaign> campaigns;
  CampaignEnumeration::EnumerateCampaigns(campaigns);
  NMenuMgr* menus = NMenuMgr::GetInstance();
  // With two or more campaigns the player chooses first, and nothing has been cleared yet.
  if (campaigns.size() >= 2) {
    menus->OpenMenu(new CampaignMenu(), MenuNav_Forward);
    return;
  }
  if (campaigns.empty()) {
    NLog("Title: no campaign to start a new game in; staying on the title screen");
    return;
  }
  // The callback receives a plain menu pointer; if it is null or not a title screen, the logo step
  // is skipped.
  if (auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menu)) title->ShowLogo(false);
  NSerialResource::GetInstance()->ClearMemory();
  VorlikGame* game = VorlikGame::Running();
  if (game) {
    game->OnNewGameStart();
    // The file is set after OnNewGameStart, so nothing in that call can overwrite it.
    game->CampaignFile = campaigns[0].FileName;
  }
  NUtilVector<CharacterInfo> characters;
  CharSelMenu::EnumerateCharacters(characters);
  menus->OpenMenu(new CharSelMenu(characters), MenuNav_Forward);
}

void VorlikTitleScreenMenu::OnConfirmedQuit(NGameMenu* menu) {
  // The flag has to be set before CloseAll, since closing the menus can uncover the title.
  if (auto* title = dynamic_cast<VorlikTitleScreenMenu*>(menu)) title->QuitPending = true;
  NMenuMgr::GetInstance()->CloseAll(MenuNav_Back);
}

void VorlikTitleScreenMenu::Frame() {
  // The first frame after the menu is shown counts as zero time, so a long delta there cannot eat
  // into a fade or the idle timer.
  const float dt = JustShown ? 0.0f : FrameTime();
  JustShown = false;
  // Idle time counts at the prompt, not in the button menu, and just when there is a loop to play.
  if (PressStartMode && !AttractModeLoops.empty()) {
    IdleTime += dt;
    if (IdleTime < kIdleBeforeAttract) {
      SetPaletteFade(0);
    } else {
      const float d = IdleTime - kIdleBeforeAttract;
      if (d <= kAttractFadeOut) {
        // The palette fades in step with the time past the limit: halfway through kAttractFadeOut
        // the fraction is 0.5.
        SetPaletteFade(std::clamp(d / kAttractFadeOut, 0.0f, 1.0f));
      } else {
        SetPaletteFade(1);
        IdleTime = kIdleAttractStarted;
        const int count = int(AttractModeLoops.size());
        // An index outside the list falls back to 0. The next one wraps: with a single loop, (0 +
        // 1) % 1 is 0 again.
        const int index = AttractModeLoopIndex >= 0 && AttractModeLoopIndex < count ? AttractModeLoopIndex : 0;
        if (StartAttractMode) StartAttractMode(AttractModeLoops[unsigned(index)]);
        AttractModeLoopIndex = (index + 1) % count;
      }
    }
  }
  // Both branches clamp at zero, so a large step cannot overshoot and turn the transition round.
  if (TransitionValue > 0)
    TransitionValue = std::max(0.0f, TransitionValue - dt);
  else if (TransitionValue < 0)
    TransitionValue = std::min(0.0f, TransitionValue + dt);
  // Once the attract fade-out has begun, it alone sets the palette. Before that, this part runs
  // after the SetPaletteFade(0) above, so the fade-in value wins.
  if (IdleTime < kIdleBeforeAttract) {
    VorlikGame* game = VorlikGame::Running();
    if (std::fabs(PressStartFade) < kSnap) {
      PressStartFade = 0;
      if (game) game->screenFade = 1;
      SetPaletteFade(0);
    } else if (PressStartFade > 0) {
      PressStartFade = std::max(0.0f, PressStartFade - dt);
      if (game) game->screenFade = 1;
      // PressStartFade falls from kPressStartFadeIn to 0, so the palette fraction goes from 1 down
      // to 0.
      SetPaletteFade(Smootherstep(PressStartFade / kPressStartFadeIn));
    }
  }
  TimeIn += dt;
  // Polled each frame so that the prompt follows a change of the control's text.
  SetPressStartText(false);
  // The prompt is drawn just while a press would be accepted.
  if (PressStartButton && CanAcceptInput()) DrawPressStart();
  DrawVersionNotice();
}

void VorlikTitleScreenMenu::DrawPressStart() {
  VorlikGame* game = VorlikGame::Running();
  NFont* font = game ? game->GetDefaultInGameFont() : nullptr;
  if (!font || PressStartText.length <= 0) return;
  float width = 0, height = 0;
  font->MeasureText_Legacy(PressStartText.text, PressStartText.length, width, height, 1, 1, 0, 0, 1, false);
  const NColor8 ink(252, 252, 252, 255);
  // Half the measured width centres the text on x 128: a width of 100 starts at 78.
  font->DrawShadowedText_Legacy(PressStartText.text, PressStartText.length, 128 - width / 2, 168, 1, 1, ink, ink,
                                false, 0, 0, 1, 1, 1);
}

void VorlikTitleScreenMenu::DrawVersionNotice() {
  VorlikGame* game = VorlikGame::Running();
  NFont* font = game ? game->DemoFont.get() : nullptr;
  if (!font || game->screenHeight <= 0) return;
  // Built once per run: the version does not change while the game runs.
  static const NString notice(Text(
      "Version %s\n\"The Sidra Vale\" Vertical Slice Demo\nPlease send feedback\nto feedback@cindervale.invalid\nor @Cindervale",
      game->GetProjectVersion()));
  // Line breaks plus one, used below to find the height of a single line.
  static const int lines = 1 + int(std::count(notice.text, notice.text + notice.length, '\n'));
  const float h = float(game->screenHeight);
  const float inset = VorlikGame::WindowTextInset(game->screenWidth);
  // The text grows with the window: 0.55 at a height of 720, 0.825 at 1080.
  float scale = h / 720 * 0.55f;
  float width = 0, height = 0;
  font->MeasureText_Legacy(notice.text, notice.length, width, height, scale, scale, 0, 0, 1, false);
  // Left of the menu's panel, a line of the notice clear of it: where the
  // panel comes nearer the corner than that (a window narrower than 4:3, a
  // menu with more rows), the notice is set smaller. Its size goes with the
  // scale, so one measurement gives the fit.
  const float room = PanelLeft() - inset;
  const float needed = width + height / float(lines);
  if (needed > room && needed > 0) {
    // With room for 300 and 400 needed, the scale shrinks to three quarters. No room at all gives
    // 0, and the notice is not drawn.
    scale *= std::max(room, 0.0f) / needed;
    // Measured again because the height decides how far above the bottom edge the text starts.
    font->MeasureText_Legacy(notice.text, notice.length, width, height, scale, scale, 0, 0, 1, false);
  }
  if (!(scale > 0)) return;
  const NColor8 ink(255, 255, 255, 192);
  // In the lower left corner, inside what every screen shows of it.
  font->DrawText_Legacy(notice.text, notice.length, inset, h - height - VorlikGame::WindowTextInset(game->screenHeight),
                        scale, scale, ink, ink, false, 0, 0, 1, false);
}

float VorlikTitleScreenMenu::PanelLeft() {
  VorlikGame* game = VorlikGame::Running();
  // Without a panel or a usable conversion factor, the whole window width counts as free.
  if (!game || Underlays.empty() || !Underlays[0] || !(game->pixelToInterfaceX > 0))
    return float(game ? game->screenWidth : 0);
  // Menu space to the window's pixels.
  return Underlays[0]->Bounds.left / game->pixelToInterfaceX - game->pixelOffsetX;
}

bool VorlikTitleScreenMenu::FilterScroll(MenuNavigation navigation, MenuState state) {
  return state == MenuState_FadingIn && navigation == MenuNav_Forward && !KeepPosition;
}

void VorlikTitleScreenMenu::OverrideMenuOpacity(float& out) {
  // While the buttons are showing, the value passed in is left alone.
  if (PressStartButton) out = std::clamp(TimeIn / kPressStartFadeIn, 0.0f, 1.0f);
}

void VorlikTitleScreenMenu::OverrideTitleYOffset(float& out) {
  if (!PressStartButton) {
    out = 0;
    return;
  }
  const float rest = 1 - std::clamp(TimeIn / kPressStartFadeIn, 0.0f, 1.0f);
  // Starts at -0.2 and eases to 0 by the square of the remaining time: halfway through it is
  // -0.05.
  out = -0.2f * rest * rest;
}

void VorlikTitleScreenMenu::OverrideYOffset(float& out) {
  const float v = Transition();
  // The sign is dropped, so both directions move alike; at rest the value passed in stays.
  if (v != 0) out = Smootherstep(2 * std::fabs(v));
}

void VorlikTitleScreenMenu::OverrideBackdropOpacity(float& out) {
  const float v = Transition();
  // Towards the buttons the backdrop rises to 1, and towards the prompt it falls to 0; at v = 0.25
  // or -0.25 it is 0.5. The prompt's resting value of 0 continues that without a jump.
  if (v == 0) {
    if (PressStartMode) out = 0;
  } else if (v > 0) {
    out = 1 - 2 * v;
  } else {
    out = -2 * v;
  }
}

bool VorlikTitleScreenMenu::SetParam(NShaderParamMapping* mapping, NHashedString passName,
                                     NShaderParamInformant* asker) {
  static const NHashedString kScale("ExtraScaleMat"), kTrans("ExtraTransMat"), kBackdrop("BackdropColor"),
      kTimeIn("TimeIn");
  if (!mapping) return NShaderParamInformant::SetParam(mapping, passName, asker);
  // f is 1 at the prompt and 0 at the buttons, eased in between. The scale therefore runs from
  // 1.35 down to 1.15; at v = 0.25, f is 0.5 and the scale 1.25.
  float f = PressStartMode ? 1.0f : 0.0f;
  const float v = Transition();
  if (v > 0)
    f = Smootherstep(2 * v);
  else if (v < 0)
    f = 1 - Smootherstep(-2 * v);
  if (mapping->name == kScale) {
    mapping->SetMatrixValue(CreateScaleMatrix(1.15f + 0.2f * f));
  } else if (mapping->name == kTrans) {
    mapping->SetMatrixValue(CreateTranslationMatrix(NVec3(0, 0, 0)));
  } else if (mapping->name == kBackdrop) {
    mapping->SetVectorValue(NVec4(1, 1, 1, 1));
  } else if (mapping->name == kTimeIn) {
    mapping->SetFloatValue(TimeIn);
  } else {
    // Parameters not named above go to the base class, whose result tells whether they were set.
    return NShaderParamInformant::SetParam(mapping, passName, asker);
  }
  return true;
}
