#pragma once
// The game's title screen, with two faces. The press-start screen shows the
// logo and one centred line asking for a press; left alone for 20.1 s it
// fades the palette out and starts an attract-mode recording. The main menu
// shows PlayGame, Debug (DevMode only), Options and Exit on an underlay.
// Cancel moves between the faces with a half-second transition that the
// menu manager reads through the offset and opacity overrides and the
// backdrop's shader reads through SetParam. A version notice is drawn in
// the lower left on every frame.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/entity/NShaderParamInformant.h"
#include "engine/input/NCachedControlString.h"
#include "engine/ui/NGameMenu.h"

class NEntity;
class NOmniButton;

class VorlikTitleScreenMenu : public NGameMenu, public NShaderParamInformant {
 public:
  // Seconds.
  static constexpr float kPressStartFadeIn = 1.5f;
  static constexpr float kIdleBeforeAttract = 20.1f;
  static constexpr float kAttractFadeOut = 0.65f;
  static constexpr float kTransition = 0.5f;
  // Where the idle time goes once the attract mode has been started.
  static constexpr float kIdleAttractStarted = -10000;

  explicit VorlikTitleScreenMenu(bool skipPressStart);
  ~VorlikTitleScreenMenu() override;

  void Handle(const EMenuMessage& message, void* parameter) override;
  bool IsTitleScreenMenu() override { return true; }
  bool CanFadeBackgroundIn() override { return !KeepBackdrop; }
  bool CanFadeBackgroundOut() override { return true; }
  bool FilterScroll(MenuNavigation navigation, MenuState state) override;
  void OverrideBackdropOpacity(float& out) override;
  void OverrideYOffset(float& out) override;
  void OverrideTitleYOffset(float& out) override;
  void OverrideMenuOpacity(float& out) override;
  // "ExtraScaleMat", "ExtraTransMat", "BackdropColor" and "TimeIn".
  bool SetParam(NShaderParamMapping* mapping, NHashedString passName, NShaderParamInformant* asker) override;

  // Builds the main menu's buttons and underlay; byPress starts the
  // transition in.
  void SetUpMenu(bool byPress);
  // Rebuilds the press-start line when the bound input's name changed (or
  // always, with force).
  void SetPressStartText(bool force);
  bool CanAcceptInput();
  // While the palette opens on the press-start face or a face slides in,
  // the menu manager holds what is pressed and sends it, in order, once the
  // menu can take it; a press during the attract mode's fade is let pass,
  // and ignored.
  bool IsSettling() override { return !CanAcceptInput() && IdleTime < kIdleBeforeAttract; }

  static void PopulateAttractModeLoops();
  // Debug's new game: the campaign list for two or more campaigns, else the
  // character select for the only one. With none, logged, and the title stays.
  static void OnConfirmedNewGame(NGameMenu* menu);
  static void OnConfirmedQuit(NGameMenu* menu);

  // 6x^5 - 15x^4 + 10x^3.
  static float Smootherstep(float x);
  // The transition value, snapped to 0 when it is within 0.00001 of it.
  float Transition();

  // The attract-mode recordings, listed on the first construction.
  static NUtilVector<NString> AttractModeLoops;
  static int AttractModeLoopIndex;
  // Starts the attract mode of a recording; until it is filled the idle
  // countdown runs out and nothing starts.
  static void (*StartAttractMode)(const NString& loop);

  float TimeIn = 0;
  float IdleTime = 0;
  // Set as the title shows (opened or uncovered): the next frame's time was
  // spent before it showed, on whatever ran up to it (a game over's save, a
  // room's teardown), and counts towards none of its timings.
  bool JustShown = false;
  float TransitionValue = 0;
  float PressStartFade = 0;
  bool QuitPending = false;
  bool PressStartMode = false;
  NOmniButton* PressStartButton = nullptr;  // in Buttons
  NString PressStartText;
  NCachedControlString PressStartControlText;
  NEntity* Logo = nullptr;  // owned through the entity factory

 private:
  void EnterPressStart();
  void ShowLogo(bool visible);
  void AcceptSelected();
  void Frame();
  void DrawPressStart();
  void DrawVersionNotice();
  // The window's pixel column of the main menu's panel's left edge; the
  // window's width while the menu shows no panel.
  float PanelLeft();
};
