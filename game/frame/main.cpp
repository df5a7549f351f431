// The game's program. The engine's services are installed before the game
// object exists, so start-up finds every folder in place.

#include "engine/audio/NAudioServices.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/input/NInputServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/ui/NUIServices.h"
#include "game/frame/VorlikMain.h"

int main(int argc, char** argv) {
  NRendererServices::Install();
  NInputServices::Install();
  NPhysicsServices::Install();
  NLogicServices::Install();
  NPresentationServices::Install();
  NUIServices::Install();
  NAudioServices::Install();
  NGameplayServices::Install();
  return VorlikMain(argc, argv);
}
