#include "game/frame/VorlikGame.h"

// Stand-ins until the game's sounds are loaded.
void VorlikGame::CreateAudioAssets() {}
void VorlikGame::DeleteAudioAssets() { SynthSound = nullptr; }
