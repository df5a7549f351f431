#pragma once
// The game's top options menu: the engine's, with the screen settings first
// and the credits last in place of the engine's Game and About entries.

#include "engine/ui/NDefaultOptionsMenu.h"

class VorlikOptionsMenu : public NDefaultOptionsMenu {
 public:
  VorlikOptionsMenu() = default;
  ~VorlikOptionsMenu() override = default;

  // CRT, Video, Audio, Controls, Language, Credits (the engine adds Back).
  void AssembleSubMenuData(NUtilVector<NSubMenuDatum>& out) override;
  // The engine's entries first; CRT and Credits open fresh menus of ours.
  bool HandleSubMenu(NHashedString name) override;
};
