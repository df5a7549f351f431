#pragma once
// The engine's creation chains with the game's on top, as at start-up. The
// chains are process-wide and run in order, so each is added once per test
// program however many fixtures ask.

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NDefaultEntityCreationCallbacks.h"
#include "engine/entity/NDefinitionApplicator.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/logic/NLogicApplicator.h"
#include "game/frame/VorlikActionCallbacks.h"
#include "game/frame/VorlikCreationCallbacks.h"
#include "game/frame/VorlikEntityCreationCallbacks.h"

namespace game_test {

// withActions: the game's text actions also join the logic's chain.
inline void InstallCreationChains(bool withActions = false) {
  static const bool chains = [] {
    NDefinitionApplicator::AddCreationCallback(&NDefaultCreationCallbacks::DefaultCreation);
    NEntityFactory::AddEntityCreationCallback(&NDefaultEntityCreationCallbacks::DefaultEntityCreation);
    NEntityFactory::AddEntityCreationCallback(&VorlikEntityCreationCallbacks::ExtendedEntityCreation);
    NDefinitionApplicator::AddCreationCallback(&VorlikCreationCallbacks::ExtendedCreation);
    return true;
  }();
  (void)chains;
  if (!withActions) return;
  static const bool actions = [] {
    NLogicApplicator::AddActionCallback(&VorlikActionCallbacks::ExtendedAction);
    return true;
  }();
  (void)actions;
}

}  // namespace game_test
