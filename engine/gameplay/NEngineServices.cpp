#include "engine/gameplay/NEngineServices.h"

#include "engine/audio/NAudioServices.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/input/NInputServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/ui/NUIServices.h"

void NEngineServices::InstallAll() {
  NRendererServices::Install();
  NInputServices::Install();
  NPhysicsServices::Install();
  NLogicServices::Install();
  NPresentationServices::Install();
  NUIServices::Install();
  NAudioServices::Install();
  NGameplayServices::Install();
}
