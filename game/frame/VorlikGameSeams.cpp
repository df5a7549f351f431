// The seam slots the game relies on once it has started: the engine's, the
// game's own damage rule, and the slots its folders fill when they register
// (game/frame/VorlikGame.cpp) and when the world assets are made.

#include "engine/core/NSeamCheck.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/gameplay/NEngineServices.h"
#include "game/actors/ActorWorldInterface.h"
#include "game/actors/DamageComponent.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/VorlikTitleScreenMenu.h"
#include "game/player/PlayerGameInterface.h"
#include "game/player/PlayerItemsInterface.h"
#include "game/player/PlayerWorldInterface.h"
#include "game/sequences/SequenceGameInterface.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/TransitionGameInterface.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldMesh.h"

void VorlikGame::ListSeamSlots(NSeamReport& report) {
  NEngineServices::ListSeamSlots(report);
  report.Add("NHealthInterface", "dModifyDamage",
             NHealthInterface::dModifyDamage.functions.find(&VorlikDamageModifiers::ModifyDamage) >= 0);

  VorlikGameFactories::ListSlots(report);
  VorlikActionSlots::ListSlots(report);
  TROV_SEAM_SLOT_REPORT(VorlikTitleScreenMenu, StartAttractMode)
  TROV_SEAM_SLOT_REPORT(WorldMesh, CurrentRoomSource)
  TROV_SEAM_SLOT_REPORT(WorldEntity, RenewTileCollision)
  report.Add("VorlikWorld", "EventLockQuery", World.EventLockQuery != nullptr);
  report.Add("VorlikWorld", "BeforePalettesCleared", World.BeforePalettesCleared != nullptr);

  TROV_SEAM_SLOT_REPORT(ActorWorldInterface, Instance)
  TROV_SEAM_SLOT_REPORT(PlayerWorldInterface, Instance)
  TROV_SEAM_SLOT_REPORT(PlayerItemsInterface, Instance)
  TROV_SEAM_SLOT_REPORT(PlayerGameInterface, Instance)
  TROV_SEAM_SLOT_REPORT(CampaignWorldInterface, Instance)

  // Stand-ins only: without one the running game answers itself.
  TROV_SEAM_SLOT_REPORT(SequenceGameInterface, Instance)
  TROV_SEAM_SLOT_REPORT(TransitionGameInterface, Instance)
  TROV_SEAM_SLOT_REPORT(WorldCommitSteps, Instance)
  report.Excuse("SequenceGameInterface", "Instance");
  report.Excuse("TransitionGameInterface", "Instance");
  report.Excuse("WorldCommitSteps", "Instance");
}
