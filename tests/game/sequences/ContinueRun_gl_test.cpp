// A saved game of the shipped campaign as the slot screen shows it and as a
// continue brings it back, through the game's own stagings, save store and
// slot screen: a new game in the sample caves, a fight, a checkpoint, the
// lives spent and the game-over card; then the slot's summary is read and
// the slot continued. What the continue gives the player is what the slot
// showed: the place, the heart containers, the counters, the lives and the
// play time; the health is refilled, as a continue after a game over is a
// fresh start; and no fight goes on that was not started.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/Player.h"
#include "game/player/TitleComponent.h"
#include "game/sequences/SequenceComponents.h"
#include "game/sequences/StagingSequences.h"
#include "tests/game/world/CampaignRunStage.h"
#include "tests/support/TempUserFolder.h"

namespace {

using namespace campaign_run;

class ContinueRun : public CampaignRun {
 protected:
  void SetUp() override {
    CampaignRun::SetUp();
    if (!started) return;
    SequenceComponents::Register();
    game.ProfileName = ThreeSlot::SlotProfile(0).name;
  }
  void TearDown() override {
    if (started) SequenceComponents::Withdraw();
    CampaignRun::TearDown();
  }

  Player* ThePlayer() { return Cast<Player>(game.PlayerEntity); }
  static int Coins(NEntity* player) {
    GenericData value;
    return player->GetComponent<NDataComponent>()->GetValue(H("Coins"), value) ? value.GetInt() : -1;
  }
  // The enemy the HUD would show a health bar for, as it picks it.
  static NEntity* BarTarget(NEntity* player) {
    CombatComponent* combat = player->GetComponent<CombatComponent>();
    if (!combat) return nullptr;
    NEntity* target = Cast<NEntity>(static_cast<NRTTIBase*>(combat->TargetEnemy));
    if (!target) target = Cast<NEntity>(static_cast<NRTTIBase*>(combat->DefaultTargetEnemy));
    if (!target || !target->GetComponent<NHealthComponent>() || !target->GetComponent<TitleComponent>())
      return nullptr;
    return target;
  }

  // A new game: the level title card and intro of a fresh start, the
  // first life of the starting ones taken.
  Player* NewGame() {
    if (!Enter("Sample", POINT(0, 0), nullptr)) return nullptr;
    NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
    subroutines->RunSubroutine(new Staging_LevelTitleCard(true, -1.0f), NHashedString(), -1);
    subroutines->FinishSubroutine(H("Level Title Card"));
    Staging_LevelIntro intro;
    intro.Init();
    intro.Deinit(false);
    return ThePlayer();
  }
  // A fight with one of the room's enemies, which costs one and a half
  // hearts of four, a few coins and some time; the fought enemy.
  NEntity* Fight(Player* player) {
    NEntity* enemy = nullptr;
    for (auto& entry : NEntityFactory::AllEntities) {
      NEntity* e = entry.key;
      if (e != player && e->GetComponent<NHealthComponent>() && e->GetComponent<TitleComponent>()) enemy = e;
    }
    if (!enemy) return nullptr;
    player->GetComponent<CombatComponent>()->TargetEnemy = enemy->GetHandle();
    NHealthComponent* health = player->GetComponent<NHealthComponent>();
    health->SetMaxHealth(8);
    health->SetHealth(5);
    player->GetComponent<NDataComponent>()->SetValue(H("Coins"), GenericData::MakeInt(7));
    player->GetComponent<PlayTimeComponent>()->PlayTime = 100.0f;
    return enemy;
  }
  // The slot screen's summary of the first slot, read from the disk.
  SnoopedData ShownInSlot() {
    ThreeSlot screen;
    screen.Init();
    const SnoopedData shown = screen.Slots[0];
    screen.Deinit(true);
    return shown;
  }
  // The first slot chosen, as the screen's end continues it: the save loaded
  // and the level title card started, which restores the checkpoint.
  Player* ContinueFirstSlot() {
    ThreeSlot screen;
    screen.Selection = 0;
    screen.Chosen = true;
    screen.Deinit(false);
    if (!NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Level Title Card"))) return nullptr;
    return ThePlayer();
  }

  trov_test::TempUserFolder folder;
};

TEST_F(ContinueRun, AContinueAfterAGameOverGivesWhatTheSlotShowed) {
  Player* player = NewGame();
  ASSERT_NE(player, nullptr);
  LivesComponent* lives = player->GetComponent<LivesComponent>();
  ASSERT_NE(lives, nullptr);
  const int startingLives = lives->StartingLives;
  ASSERT_GT(startingLives, 1);
  EXPECT_EQ(lives->Lives, startingLives - 1);
  // The fight, then the checkpoint a game over comes back to.
  NEntity* enemy = Fight(player);
  ASSERT_NE(enemy, nullptr) << "no enemy in the caves' first room";
  ASSERT_EQ(BarTarget(player), enemy);
  game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString("GameOver"));

  // Play goes on until the last life is lost: the game-over card saves.
  player->GetComponent<PlayTimeComponent>()->PlayTime = 250.0f;
  lives->Lives = 0;
  Staging_GameOver gameOver;
  gameOver.Init();
  gameOver.Deinit(true);

  const SnoopedData shown = ShownInSlot();
  ASSERT_TRUE(shown.HasData);
  ASSERT_TRUE(shown.GameOver);
  EXPECT_EQ(shown.MaxHealth, 8);
  EXPECT_EQ(shown.Health, 5);
  EXPECT_EQ(shown.Coins, 7);
  EXPECT_EQ(shown.Lives, startingLives);
  EXPECT_EQ(shown.MapName, H("Sample"));

  player = ContinueFirstSlot();
  ASSERT_NE(player, nullptr);
  NHealthComponent* health = player->GetComponent<NHealthComponent>();
  EXPECT_EQ(location->CurrentLoc.Map, shown.MapName);
  EXPECT_EQ(health->MaxHealth, shown.MaxHealth);
  EXPECT_EQ(health->Health, health->MaxHealth) << "a continue after a game over starts with full health";
  EXPECT_EQ(Coins(player), shown.Coins);
  EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives + 1, shown.Lives);
  EXPECT_EQ(std::floor(player->GetComponent<PlayTimeComponent>()->PlayTime), std::floor(shown.PlayTime));
  EXPECT_EQ(BarTarget(player), nullptr) << "an enemy's health bar before any fight";
}

// Quit after a checkpoint taken in a fight, then continued: the death set
// comes back as it was, health too, without the fight.
TEST_F(ContinueRun, AContinueFromACheckpointGivesWhatTheSlotShowed) {
  Player* player = NewGame();
  ASSERT_NE(player, nullptr);
  // The map's arrival takes the set a game over would come back to.
  game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString("GameOver"));
  NEntity* enemy = Fight(player);
  ASSERT_NE(enemy, nullptr) << "no enemy in the caves' first room";
  game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString());

  const SnoopedData shown = ShownInSlot();
  ASSERT_TRUE(shown.HasData);
  ASSERT_FALSE(shown.GameOver);
  EXPECT_EQ(shown.Health, 5);
  EXPECT_EQ(shown.Lives, player->GetComponent<LivesComponent>()->Lives + 1);

  player = ContinueFirstSlot();
  ASSERT_NE(player, nullptr);
  NHealthComponent* health = player->GetComponent<NHealthComponent>();
  EXPECT_EQ(location->CurrentLoc.Map, shown.MapName);
  EXPECT_EQ(health->MaxHealth, shown.MaxHealth);
  EXPECT_EQ(health->Health, shown.Health);
  EXPECT_EQ(Coins(player), shown.Coins);
  EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives + 1, shown.Lives);
  EXPECT_EQ(std::floor(player->GetComponent<PlayTimeComponent>()->PlayTime), std::floor(shown.PlayTime));
  EXPECT_EQ(BarTarget(player), nullptr) << "an enemy's health bar before any fight";
}

}  // namespace
