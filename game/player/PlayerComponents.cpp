/*
 * Registers the player-related component and entity classes with their creation callbacks and
 * arranges for them to be withdrawn at shutdown.
 */
#include "game/player/PlayerComponents.h"

#include "engine/app/NStartup.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/LivesComponent.h"
#include "game/player/MapPlayer.h"
#include "game/player/OverworldComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/Player.h"
#include "game/player/TitleComponent.h"
#include "game/player/TouchComponent.h"
#include "game/player/VorlikEntity.h"

namespace {

using PlayerClasses = VorlikCreationCallbacks::Classes<TitleComponent, TouchComponent, LivesComponent,
                                                       PlayTimeComponent, OverworldComponent>;
using PlayerEntityClasses = VorlikEntityCreationCallbacks::Classes<VorlikEntity, Player, MapPlayer>;

}  // namespace

// A class missing from the two lists above is not registered here. Withdraw is handed to the
// shutdown list last, after both registrations have run.
void PlayerComponents::Register() {
  PlayerClasses::Register();
  PlayerEntityClasses::Register();
  NShutdown::AddRelease(&PlayerComponents::Withdraw);
}

// Uses the same two lists as Register, so a class added there is withdrawn too.
void PlayerComponents::Withdraw() {
  PlayerClasses::Withdraw();
  PlayerEntityClasses::Withdraw();
}
