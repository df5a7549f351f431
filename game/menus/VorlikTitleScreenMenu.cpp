#include "game/menus/VorlikTitleScreenMenu.h"

NUtilVector<NString> VorlikTitleScreenMenu::AttractModeLoops;
