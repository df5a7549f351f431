#include "game/player/PlayerComponents.h"

#include "engine/app/NStartup.h"
#include "engine/entity/NEntityFactory.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/player/LivesComponent.h"
#include "game/player/MapPlayer.h"
#include "game/player/OverworldComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/Player.h"
#include "game/player/TitleComponent.h"

namespace {

template <typename C>
void WithdrawClass() {
  if (VorlikCreationCallbacks::GetHandler(C::StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<C>)
    VorlikCreationCallbacks::RegisterHandler(C::StaticGetClassName(), nullptr);
}

template <typename... C>
struct Classes {
  static void Register() { (VorlikCreationCallbacks::RegisterGameComponentClass<C>(), ...); }
  static void Withdraw() { (WithdrawClass<C>(), ...); }
};

using PlayerClasses = Classes<TitleComponent, LivesComponent, PlayTimeComponent, OverworldComponent>;

}  // namespace

void PlayerComponents::Register() {
  PlayerClasses::Register();
  NEntityFactory::EntityCreationCallbacks.pushUniqueElement(&PlayerComponents::CreateEntity);
  NShutdown::AddRelease(&PlayerComponents::Withdraw);
}

void PlayerComponents::Withdraw() {
  PlayerClasses::Withdraw();
  NEntityFactory::EntityCreationCallbacks.eraseElement(&PlayerComponents::CreateEntity);
}

NEntity* PlayerComponents::CreateEntity(NHashedString className) {
  if (className == Player::StaticGetClassName()) return new Player();
  if (className == MapPlayer::StaticGetClassName()) return new MapPlayer();
  return nullptr;
}
