#pragma once
// The engine's title screen, for a game without its own: the title picture
// behind the menu (or the project's name as text), the whole picture fading
// in along an S-curve over its first second and a half on top, and New
// Game, Options and Exit (only New Game in demo mode). Cancel does nothing;
// Exit asks, and a Yes quits once the question has closed.

#include "engine/ui/NGameMenu.h"

class NMesh;

class NDefaultTitleScreenMenu : public NGameMenu {
 public:
  static constexpr float kFadeSeconds = 1.5f;

  // The flag changes nothing here; a game's own title menu may use it.
  explicit NDefaultTitleScreenMenu(bool flag);
  ~NDefaultTitleScreenMenu() override;
  void Handle(const EMenuMessage& message, void* parameter) override;
  bool IsTitleScreenMenu() override { return true; }
  bool CanFadeBackgroundIn() override { return !KeepBackdrop; }
  bool CanFadeBackgroundOut() override { return true; }
  // No slide in on the way forward, unless it stands in for a title screen
  // that was already there.
  bool FilterScroll(MenuNavigation navigation, MenuState state) override;

  void SetUpMenu();
  // The exit question's Yes: quit when the question has gone, all menus closed.
  static void OnConfirmedQuit(NGameMenu* menu);
  // The fade value of a timer t (1.5 down to 0): 1 - smootherstep(t / 1.5).
  static float FadeValue(float timer);

  NMesh* TitleMesh = nullptr;  // owned; null when the game draws no picture
  bool QuitConfirmed = false;
  float FadeTimer = kFadeSeconds;

 private:
  void StepFade();
  void DrawTextualTitle();
};
