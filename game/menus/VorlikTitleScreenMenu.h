#pragma once
// The game's title screen. For now its class data: the attract-mode
// recordings it can play, listed once and kept for the whole run.

#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

class VorlikTitleScreenMenu {
 public:
  static NUtilVector<NString> AttractModeLoops;
};
