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

template <typename C>
void WithdrawClass() {
  if (VorlikCreationCallbacks::GetHandler(C::StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<C>)
    VorlikCreationCallbacks::RegisterHandler(C::StaticGetClassName(), nullptr);
}

template <typename E>
void WithdrawEntityClass() {
  if (VorlikEntityCreationCallbacks::GetMaker(E::StaticGetClassName()) ==
      &VorlikEntityCreationCallbacks::MakeEntity<E>)
    VorlikEntityCreationCallbacks::RegisterMaker(E::StaticGetClassName(), nullptr);
}

template <typename... C>
struct Classes {
  static void Register() { (VorlikCreationCallbacks::RegisterGameComponentClass<C>(), ...); }
  static void Withdraw() { (WithdrawClass<C>(), ...); }
};

template <typename... E>
struct EntityClasses {
  static void Register() { (VorlikEntityCreationCallbacks::RegisterEntityClass<E>(), ...); }
  static void Withdraw() { (WithdrawEntityClass<E>(), ...); }
};

using PlayerClasses =
    Classes<TitleComponent, TouchComponent, LivesComponent, PlayTimeComponent, OverworldComponent>;
using PlayerEntityClasses = EntityClasses<VorlikEntity, Player, MapPlayer>;

}  // namespace

void PlayerComponents::Register() {
  PlayerClasses::Register();
  PlayerEntityClasses::Register();
  NShutdown::AddRelease(&PlayerComponents::Withdraw);
}

void PlayerComponents::Withdraw() {
  PlayerClasses::Withdraw();
  PlayerEntityClasses::Withdraw();
}
