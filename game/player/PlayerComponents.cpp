#include "game/player/PlayerComponents.h"

#include "engine/app/NStartup.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"
#include "game/player/TitleComponent.h"
#include "game/player/TouchComponent.h"
#include "game/player/VorlikEntity.h"

namespace {

template <typename C>
void WithdrawComponent() {
  if (VorlikCreationCallbacks::GetHandler(C::StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<C>)
    VorlikCreationCallbacks::RegisterHandler(C::StaticGetClassName(), nullptr);
}

}  // namespace

void PlayerComponents::Register() {
  VorlikCreationCallbacks::RegisterGameComponentClass<TitleComponent>();
  VorlikCreationCallbacks::RegisterGameComponentClass<TouchComponent>();
  VorlikEntityCreationCallbacks::RegisterEntityClass<VorlikEntity>();
  NShutdown::AddRelease(&PlayerComponents::Withdraw);
}

void PlayerComponents::Withdraw() {
  WithdrawComponent<TitleComponent>();
  WithdrawComponent<TouchComponent>();
  if (VorlikEntityCreationCallbacks::GetMaker(VorlikEntity::StaticGetClassName()) ==
      &VorlikEntityCreationCallbacks::MakeEntity<VorlikEntity>)
    VorlikEntityCreationCallbacks::RegisterMaker(VorlikEntity::StaticGetClassName(), nullptr);
}
