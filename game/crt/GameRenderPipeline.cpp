#include "game/frame/VorlikGame.h"

// Stand-ins until the picture chain is built: nothing to make or release,
// and no feedback frames to alternate.
void VorlikGame::CreateRenderChainAssets() {}
void VorlikGame::DeleteRenderChainAssets() {}
void VorlikGame::SwapCompositeFrames() {}
