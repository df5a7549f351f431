// The game's program. The engine's services are installed before the game
// object exists, so start-up finds every folder in place.

#include "engine/app/NStartup.h"
#include "engine/core/NStandardDescriptors.h"
#include "engine/gameplay/NEngineServices.h"
#include "game/frame/VorlikMain.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  NEngineServices::InstallAll();
  NShutdown::CheckLeaksBeforeSDLQuit();
  return VorlikMain(argc, argv);
}
