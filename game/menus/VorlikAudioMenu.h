#pragma once
// The game's audio settings: the three volume sliders of the engine's audio
// variables and a spinner for the music's reverb. Every change is written at
// once, so leaving asks nothing.

#include "engine/ui/NGameMenu.h"

class VorlikAudioMenu : public NGameMenu {
 public:
  VorlikAudioMenu();
  ~VorlikAudioMenu() override = default;

  void Handle(const EMenuMessage& message, void* parameter) override;
  // Flips Audio/Reverb (either direction) and shows the stored value.
  void TrySpin_Reverb(int direction);
  void TryConfirmChanges();

  static NString SpinnerText(bool on);
};
