#include "game/frame/VorlikMain.h"

#include "engine/core/NLogger.h"
#include "game/frame/VorlikGame.h"

const char* Vorlik_Info::GetConfigString() { return "Vorlik:  _VELM _FINALRELEASE _PLAT_LINUX\r\n"; }

int VorlikMain(int /*argc*/, char** /*argv*/) {
  VorlikGame* game = VorlikGame::GetInstance();
  if (!game) {
    NLog("VorlikMain: the application object is not the game's; nothing to run");
    return 1;
  }
  // Switches reach the game only through the console and the configuration.
  const int result = game->run(nullptr, nullptr, "", 1);
  // Through the virtual destructor, so the whole chain of the game class runs.
  delete NCore::Instance;
  NCore::Instance = nullptr;
  return result;
}
