#pragma once
// The engine's audio settings: sliders for the master, music and sound
// volumes, each writing its "Audio" setting while it moves (so the change is
// heard at once), and Back. Nothing is asked on leaving and nothing undone.

#include "engine/ui/NGameMenu.h"

class NDefaultAudioMenu : public NGameMenu {
 public:
  NDefaultAudioMenu();
  ~NDefaultAudioMenu() override = default;
  void Handle(const EMenuMessage& message, void* parameter) override;
};
