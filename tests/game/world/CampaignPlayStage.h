#pragma once
// The default campaign played at 60 game steps a second through the game's
// own ticks, with the player's controls held as the keyboard would hold
// them: the game steps tick the tickables and subroutines and then one render
// tick, and the timers' clock runs with them.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/NTimer.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"
#include "engine/input/NControlConfig.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/player/Player.h"
#include "tests/game/world/CampaignRunStage.h"
#include "tests/support/FakeClock.h"

namespace campaign_play {

using namespace campaign_run;

constexpr float kStep = 1.0f / 60.0f;
// The player's controls the tests hold.
inline const char* const kControls[] = {"MoveRight", "MoveLeft", "Jump", "AltWeapon", "Interact"};

class CampaignPlay : public CampaignRun {
 protected:
  void SetUp() override {
    CampaignRun::SetUp();
    if (!started) return;
    game.gameStepSize = kStep;
    gTimer->init();
    gTimer->update();
    // The player's controls as the keyboard would set them.
    NControlConfig* controls = NControlConfig::GetInstance();
    if (!controls->GetGroup(H("Gameplay")))
      controls->RegisterGroup(H("Gameplay"), false, false, false, false);
    for (const char* name : kControls)
      if (!controls->GetNamedControl(H("Gameplay"), H(name)))
        controls->RegisterControl(H("Gameplay"), H(name), false);
  }
  void TearDown() override {
    if (started) Hold(nullptr);
    CampaignRun::TearDown();
  }

  // Holds the controls named, one or several joined by '+' ("MoveRight+Jump"),
  // none for null, letting go of the others.
  void Hold(const char* held) {
    const std::string names = held ? std::string("+") + held + "+" : std::string();
    NControlConfig* controls = NControlConfig::GetInstance();
    for (const char* name : kControls) {
      NNamedControl* control = controls->GetNamedControl(H("Gameplay"), H(name));
      if (!control) continue;
      control->previousValue = control->value;
      control->value = names.find(std::string("+") + name + "+") != std::string::npos ? 1.0f : 0.0f;
      control->down = control->value > 0.5f;
    }
  }

  // Game steps as the frame loop runs them, then one render tick.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      game.gameTime += kStep;
      NTickableManager::GetInstance()->Tick(kStep, 2);
      NSubroutineMgr::GetInstance()->Update(game.gameTime, kStep, 2);
      NTickableManager::GetInstance()->Tick(kStep, 4);
      clock.advanceSeconds(kStep);
      gTimer->update();
      Hold(held);
    }
  }
  void HoldFor(const char* control, int count) {
    held = control;
    Hold(held);
    Steps(count);
    held = nullptr;
    Hold(nullptr);
  }

  // The entity placed under the GUID.
  static NEntity* Find(unsigned int guid) {
    for (auto& entry : NEntityFactory::AllEntities)
      if (entry.key && NGUIDComponent::GetGUIDOf(entry.key) == guid) return entry.key;
    return nullptr;
  }

  // The player standing on the floor below (x, y).
  Player* Place(float x, float y) {
    Player* player = Cast<Player>(game.PlayerEntity);
    if (!player) return nullptr;
    NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Position = NVec3(x, y, 0.0f);
    spatial->Game_Curr.Velocity = NVec3();
    spatial->Init();
    player->TryGround(4.0f, 40.0f);
    Steps(2);
    return player;
  }

  trov_test::FakeClock clock;
  const char* held = nullptr;
};

}  // namespace campaign_play
