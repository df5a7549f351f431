#include "game/frame/VorlikGame.h"

// Stand-in until the game's settings are registered: no reverb to set.
void VorlikGame::ConfigCallback_Reverb() {}
