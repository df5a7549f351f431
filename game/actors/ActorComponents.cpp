/*
 * Registers the creation callbacks of the actor component classes as one group and withdraws the
 * same group on release. Both directions go through the single ActorClasses list, so a class added
 * there is covered by both. Register is the entry point; it also books the matching Withdraw.
 */
#include "game/actors/ActorComponents.h"

#include "engine/app/NStartup.h"
#include "game/actors/AttachmentInformantComponent.h"
#include "game/actors/BoundingComponent.h"
#include "game/actors/BulletComponent.h"
#include "game/actors/Cam2DComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/actors/CrawlComponent.h"
#include "game/actors/CrouchComponent.h"
#include "game/actors/DamageComponent.h"
#include "game/actors/ElevatorComponent.h"
#include "game/actors/FlyingComponent.h"
#include "game/actors/SwimComponent.h"
#include "game/frame/VorlikCreationCallbacks.h"

namespace {

using ActorClasses =
    VorlikCreationCallbacks::Classes<Cam2DComponent, ClimbComponent, CrouchComponent, ElevatorComponent,
                                     BoundingComponent, CombatComponent, DamageComponent,
                                     AttachmentInformantComponent, CrawlComponent, FlyingComponent,
                                     SineWaveComponent, BulletComponent, SwimComponent>;

}  // namespace

void ActorComponents::Register() {
  ActorClasses::Register();
  // Booked here so that whoever calls Register need not remember to call Withdraw.
  NShutdown::AddRelease(&ActorComponents::Withdraw);
}

void ActorComponents::Withdraw() { ActorClasses::Withdraw(); }
