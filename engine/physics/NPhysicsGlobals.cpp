#include "engine/physics/NPhysicsGlobals.h"

#include "engine/app/NBaseGame.h"
#include "engine/core/NCore.h"

NVec3 NPhysicsGlobals::WorldUp(0.0f, 0.0f, 1.0f);
float NPhysicsGlobals::SlideAlphaHorizontal = 0.0f;
float NPhysicsGlobals::SlideAlphaVertical = 0.0f;

namespace {
// The running game object, never one made on demand: a query from a
// component must not bring a game into being.
NBaseGame* RunningGame() { return dynamic_cast<NBaseGame*>(NCore::Instance); }
}  // namespace

float NPhysicsGlobals::GetStepLength() {
  NBaseGame* game = RunningGame();
  return game ? game->gameStepSize : 0.0f;
}

float NPhysicsGlobals::GetInterpolationFraction() {
  NBaseGame* game = RunningGame();
  return game ? game->interpolationFraction : 1.0f;
}

float NPhysicsGlobals::GetGameTime() {
  NBaseGame* game = RunningGame();
  return game ? game->gameTime : 0.0f;
}
