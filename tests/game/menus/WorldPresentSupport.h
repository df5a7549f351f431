#pragma once
// A stand-in for the game's world, shared by the menu tests that start play.

#include "game/world/CampaignWorldInterface.h"

namespace game_menu_test {

// The campaign's entry is read while the game has its world component.
class WorldPresent : public CampaignWorldInterface {
 public:
  WorldPresent() : previous_(Instance) { SetInstance(this); }
  ~WorldPresent() override { SetInstance(previous_); }
  bool HasWorldComponent() override { return true; }

 private:
  CampaignWorldInterface* previous_;
};

}  // namespace game_menu_test
