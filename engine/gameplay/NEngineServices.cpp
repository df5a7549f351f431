/*
 * Gathers the engine folders' services behind two static calls and keeps no state of its own.
 * InstallAll installs the services folder by folder, and ListSeamSlots names the slots to a
 * report, from which a start-up check can find an empty one. The two lists do not match one to
 * one: some slots listed here are filled outside InstallAll, so the check has to wait until
 * start-up is complete.
 */
#include "engine/gameplay/NEngineServices.h"

#include "engine/app/NAppServices.h"
#include "engine/app/NEngineCommands.h"
#include "engine/app/NEngineSettings.h"
#include "engine/app/NLocSetup.h"
#include "engine/app/NVideoModes.h"
#include "engine/audio/NAudioServices.h"
#include "engine/core/NSeamCheck.h"
#include "engine/entity/NAIInterface.h"
#include "engine/entity/NBodyInterface.h"
#include "engine/entity/NCollisionOwnerInterface.h"
#include "engine/entity/NControlInterface.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NHealthInterface.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NLocInterface.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/entity/NPresentationInterface.h"
#include "engine/entity/NRNGInterface.h"
#include "engine/entity/NRenderInterface.h"
#include "engine/entity/NSoundInterface.h"
#include "engine/entity/NSpatialInterface.h"
#include "engine/entity/NSpawnInterface.h"
#include "engine/gameplay/NGameplayServices.h"
#include "engine/input/NInputServices.h"
#include "engine/logic/NLogicServices.h"
#include "engine/physics/NPhysicsHooks.h"
#include "engine/physics/NPhysicsServices.h"
#include "engine/present2d/NInterfaceAssets.h"
#include "engine/present2d/NMenuLayerInterface.h"
#include "engine/present2d/NPresentationServices.h"
#include "engine/renderer/NDefaultTitleScreenMaterial.h"
#include "engine/renderer/NRendererServices.h"
#include "engine/ui/NUIServices.h"

// Each folder comes after those it builds on, with the renderer first and gameplay last, so a new
// folder's Install belongs after the ones it needs. Its slots have to be listed for ListSeamSlots
// as well, or the report will not know of them.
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

// Slots reach the report in two ways: classes with a ListSlots of their own add theirs, and the
// others are named one by one through the macro with their Instance member. The excuse at the end
// gives its class and slot as plain strings, so the compiler will not notice if that slot is
// renamed.
void NEngineServices::ListSeamSlots(NSeamReport& report) {
  NAppServices::ListSlots(report);
  NCommandServices::ListSlots(report);
  NLocServices::ListSlots(report);
  NVideoServices::ListSlots(report);
  NSettingsServices::ListSlots(report);
  NEntityFactory::ListSlots(report);
  NPhysicsHooks::ListSlots(report);
  NDefaultTitleScreenMaterial::ListSlots(report);
  NInterfaceAssets::ListSlots(report);

  // The registrations: the renderer's when it is made, localisation's with
  // its manager, the game object's with the game object, the rest at
  // InstallAll.
  TROV_SEAM_SLOT_REPORT(NEntityGameHooks, Instance)
  TROV_SEAM_SLOT_REPORT(NRenderInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NControlInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NCollisionOwnerInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NSpatialInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NBodyInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NLogicInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NPresentationInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NMenuLayerInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NLocInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NSoundInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NHealthInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NAIInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NRNGInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NSpawnInterface, Instance)
  TROV_SEAM_SLOT_REPORT(NInteractionInterface, Instance)

  // No worker is left to unblock at exit: the audio stops the music thread
  // before the frame waits, and the frame cancels HTTP requests itself.
  report.Excuse("NAppServices", "UnblockWorkers");
}
