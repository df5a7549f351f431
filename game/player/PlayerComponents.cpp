#include "game/player/PlayerComponents.h"

#include "engine/app/NStartup.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/player/TitleComponent.h"

void PlayerComponents::Register() {
  VorlikCreationCallbacks::RegisterGameComponentClass<TitleComponent>();
  NShutdown::AddRelease(&PlayerComponents::Withdraw);
}

void PlayerComponents::Withdraw() {
  if (VorlikCreationCallbacks::GetHandler(TitleComponent::StaticGetClassName()) ==
      &NDefaultCreationCallbacks::HandleComponent<TitleComponent>)
    VorlikCreationCallbacks::RegisterHandler(TitleComponent::StaticGetClassName(), nullptr);
}
