#pragma once
// The component classes the shipped campaign's definitions ask for, as the
// game's start-up registers them. One list for every fixture that loads the
// campaign, so none misses a tag its players or items gain.

#include "game/actors/ActorComponents.h"
#include "game/crt/HUDComponent.h"
#include "game/items/ItemComponents.h"
#include "game/menus/IdleComponent.h"
#include "game/player/PlayerComponents.h"
#include "game/world/WorldComponents.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"

namespace game_test {

inline void RegisterCampaignClasses() {
  ActorComponents::Register();
  PlayerComponents::Register();
  HUDComponent::Register();
  ItemComponents::Register();
  WorldEntity::RegisterClasses();
  WorldComponents::Register();
  WorldSmallComponents::Register();
  // The players carry the demo's idle timer.
  IdleComponent::Register();
}

}  // namespace game_test
