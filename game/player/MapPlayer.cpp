/*
 * Connects the overworld avatar to its components and feeds it input. PostDefinition wires the
 * camera, the collision callback and a probe primitive. After that, a game tick in which the
 * avatar is free to act reads four controls, folds them into one vector and passes it to
 * OverworldComponent, which owns the movement itself. A missing controller or overworld component
 * leaves the avatar standing.
 */
#include "game/player/MapPlayer.h"

#include <algorithm>

#include "engine/app/NBaseGame.h"
#include "engine/input/NControllerComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NCollisionShapes.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCameraComponent.h"
#include "engine/ui/NMenuMgr.h"
#include "game/player/OverworldComponent.h"

MapPlayer::MapPlayer() = default;
MapPlayer::~MapPlayer() = default;

bool MapPlayer::IsIndisposed() {
  if (IsTransitioning() || IsIntroShowing()) return true;
  // Asked without making the menu manager: none yet means no menu is open.
  return NMenuMgr::Instance && NMenuMgr::Instance->Stack.size() > 0;
}

void MapPlayer::PostDefinition() {
  NBaseGame* game = dynamic_cast<NBaseGame*>(NCore::Instance);
  if (NCameraComponent* camera = GetComponent<NCameraComponent>())
    camera->camera = game ? game->GetDefaultCameraForComponents() : nullptr;
  NSpatialComponent* spatial = GetComponent<NSpatialComponent>();
  if (spatial) {
    // Clearing first drops whatever handlers were registered before, so PlayerBase::OnCollision is
    // the single one left and running this twice does not report a hit twice.
    spatial->CollisionDelegate.functions.clear();
    spatial->CollisionDelegate.add(&PlayerBase::OnCollision);
  }
  if (NCollisionComponent* collision = GetComponent<NCollisionComponent>()) {
    NCollisionPoint* probe = new NCollisionPoint();
    probe->SetController(spatial);
    probe->SetCollisionFilterType(kCollisionFilterNone);
    collision->AddPrimitive(probe, NHashedString("FrobSweep"));
  }
}

void MapPlayer::Tick_CalcUpdate(float dt, unsigned char mask) {
  if (!(mask & kTickMaskGame) || IsIndisposed()) return;
  NControllerComponent* controller = GetComponent<NControllerComponent>();
  if (!controller) return;
  static const NHashedString context("Overworld");
  const float east = controller->GetValue(context, NHashedString("MoveEast"));
  const float west = controller->GetValue(context, NHashedString("MoveWest"));
  const float south = controller->GetValue(context, NHashedString("MoveSouth"));
  const float north = controller->GetValue(context, NHashedString("MoveNorth"));
  // Opposite directions cancel: east 1 with west 1 gives 0. South counts as positive because y
  // grows downwards on the map.
  const NVec2 input(std::clamp(east - west, -1.0f, 1.0f), std::clamp(south - north, -1.0f, 1.0f));
  if (OverworldComponent* overworld = GetComponent<OverworldComponent>())
    overworld->HandleOverworldMovement(dt, input);
}

void MapPlayer::OnInitialLevelLoad(bool respawn, float playTime) {
  if (respawn) RefillHealth();
  CarryRunOver(respawn, playTime);
}
