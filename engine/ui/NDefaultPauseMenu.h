#pragma once
// The engine's pause menu: Resume, Options (left out in demo mode) and Title,
// which asks first and then resets the game to the title screen. The frame
// opens it from the game object's factory when "Pause" is pressed in play;
// it fades the backdrop in and out with it when it is the only menu.

#include "engine/ui/NGameMenu.h"

class NDefaultPauseMenu : public NGameMenu {
 public:
  // "DemoMode" is read once, here.
  NDefaultPauseMenu();
  ~NDefaultPauseMenu() override = default;

  void Handle(const EMenuMessage& message, void* parameter) override;
  bool AllowDemoReset() override { return true; }
  bool CanFadeBackgroundIn() override { return true; }
  bool CanFadeBackgroundOut() override { return true; }
  float HACK_Vorlik_GetFilmicEffectOpacityForOpeningFrame() override { return 0.0f; }

  // The reset confirmation's Yes (the argument is not used): reset the game,
  // close every menu and open the title screen in the same batch.
  static void OnConfirmedReset(NGameMenu* menu);
};
