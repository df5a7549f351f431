// A saved game of the shipped campaign as the slot screen shows it and as a
// continue brings it back, through the game's own stagings, save store and
// slot screen: a new game in the sample caves, a fight, a checkpoint, the
// lives spent and the game-over card; then the slot's summary is read and
// the slot continued. What the continue gives the player is what the slot
// showed: the place, the heart containers, the counters, the lives and the
// play time; the health is refilled, as a continue after a game over is a
// fresh start; and no fight goes on that was not started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/ClimbComponent.h"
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
    // A game of its own: nothing an earlier test saved stays in memory.
    NSerialResource::GetInstance()->ClearMemory();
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
  Player* ContinueFirstSlot() { return ContinuedFirstSlot() ? ThePlayer() : nullptr; }
  bool ContinuedFirstSlot() {
    ThreeSlot screen;
    screen.Selection = 0;
    screen.Chosen = true;
    screen.Deinit(false);
    return NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Level Title Card"));
  }
  // The lives spent: the game-over card ends (early, so it leaves no title
  // screen) and writes its save, from which the slot continues at the
  // game-over set.
  void GameOver(float playTime) {
    game.PlayerEntity->GetComponent<LivesComponent>()->Lives = 0;
    game.PlayerEntity->GetComponent<PlayTimeComponent>()->PlayTime = playTime;
    Staging_GameOver card;
    card.Init();
    card.Deinit(true);
  }

  // Frames as the program's loop runs them at its fixed step: a game step,
  // then the render phase.
  void Frames(float seconds) {
    constexpr float kStep = 1.0f / 60.0f;
    for (int i = 0; i < int(seconds / kStep + 0.5f); ++i) {
      game.gameStepSize = kStep;
      game.gameTime += kStep;
      game.update_game();
      game.gameDelta = kStep;
      game.gameClock += kStep;
      game.update_render();
    }
  }
  // The checkpoints taken from the first'th on, by hint ("" for none).
  std::vector<std::string> TakenSince(size_t first) const {
    std::vector<std::string> hints;
    for (size_t i = first; i < s.game.game.taken.size(); ++i) hints.push_back(s.game.game.taken[i].hint);
    return hints;
  }
  size_t TakenCount() const { return s.game.game.taken.size(); }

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

// The arrival pair at the grotto's way in takes its two sets, both in one
// step, a moment after the player arrives, and both again once a way in
// that hid the player would have shown it. A continue from either set,
// written either time, takes only what the play it continues took after
// it: the second pair after the first, nothing after the second. A set
// written while its partner had not yet ticked in that step would bring the
// partner's checkpoint back.
TEST_F(ContinueRun, AContinueFromAnArrivalsSetTakesNoCheckpointThePlayDidNot) {
  struct Case {
    const char* name;
    float played;  // seconds from the arrival to the quit
    bool gameOver;
    std::vector<std::string> before, after;
  };
  const std::vector<std::string> pair = {"GameOver", ""};
  const std::vector<std::string> twoPairs = {"GameOver", "", "GameOver", ""};
  const Case kCases[] = {
      {"the death set, on arriving", 0.5f, false, pair, pair},
      {"the game-over set, on arriving", 0.5f, true, pair, pair},
      {"the death set, once shown", 1.5f, false, twoPairs, {}},
      {"the game-over set, once shown", 1.5f, true, twoPairs, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case a game of its own.
    game.ResetWorld();
    NSerialResource::GetInstance()->ClearMemory();
    const size_t arrived = TakenCount();
    ASSERT_NE(Enter("Grotto", POINT(0, 1), "GrottoStart"), nullptr);
    Frames(c.played);
    EXPECT_EQ(TakenSince(arrived), c.before);
    if (c.gameOver) GameOver(60.0f);
    const size_t continued = TakenCount();
    ASSERT_TRUE(ContinuedFirstSlot());
    // The card, the intro and some seconds of play.
    Frames(2.8f + 0.65f + 3.0f);
    ASSERT_NE(game.PlayerEntity, nullptr);
    EXPECT_EQ(location->CurrentLoc.Map, H("Grotto"));
    EXPECT_EQ(TakenSince(continued), c.after);
  }
}

// A game over whose set was taken on the overworld restarts there with the
// avatar, which takes nothing at a level start; the play time the game had
// reached still carries over, at the first game over and at the next.
TEST_F(ContinueRun, AGameOverRestartingOnTheOverworldKeepsThePlayTime) {
  ASSERT_NE(Enter("Overworld", POINT(0, 0), nullptr), nullptr);
  Frames(1.5f);
  ASSERT_FALSE(TakenSince(0).empty()) << "the overworld's start took no checkpoint";
  for (float playTime : {250.0f, 400.0f}) {
    SCOPED_TRACE(playTime);
    // Into the caves and straight to the game over, before any checkpoint
    // there: the game-over set is still the overworld's.
    ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
    GameOver(playTime);
    ASSERT_TRUE(ContinuedFirstSlot());
    ASSERT_NE(game.PlayerEntity, nullptr);
    EXPECT_EQ(location->CurrentLoc.Map, H("Overworld"));
    EXPECT_GE(game.PlayerEntity->GetComponent<PlayTimeComponent>()->PlayTime, playTime);
    Frames(2.8f + 0.65f);
    EXPECT_GE(game.PlayerEntity->GetComponent<PlayTimeComponent>()->PlayTime, playTime);
    const SnoopedData shown = ShownInSlot();
    EXPECT_GE(shown.PlayTime, playTime);
  }
}

// Every way into a map saves where the player arrives, at every visit, not
// only at the first: into the caves at their start marker, out onto the
// fields where the avatar comes out of them, and so on again. Each time the
// arrival pair there takes both sets, and both again while the player
// stands there.
TEST_F(ContinueRun, EveryArrivalSavesAtEachVisit) {
  struct Visit {
    const char* map;
    const char* entrance;
    std::vector<unsigned int> saved;  // the GUIDs checkpoints were taken at, in any order
  };
  const std::vector<unsigned int> caves = {0x125, 0x125, 0x142, 0x142};
  const std::vector<unsigned int> fields = {0x13c, 0x13c, 0x13d, 0x13d};
  const Visit kVisits[] = {
      {"Sample", nullptr, caves}, {"Overworld", "WestMouth", fields},
      {"Sample", nullptr, caves}, {"Overworld", "WestMouth", fields},
  };
  for (const Visit& v : kVisits) {
    SCOPED_TRACE(std::string(v.map) + " at " + (v.entrance ? v.entrance : "its start"));
    const size_t first = TakenCount();
    ASSERT_NE(Enter(v.map, POINT(0, 0), v.entrance), nullptr);
    Frames(1.5f);
    std::vector<unsigned int> saved;
    for (size_t i = first; i < TakenCount(); ++i) saved.push_back(s.game.game.taken[i].guid);
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, v.saved);
  }
}

// A checkpoint taken while the player was not drawn (a door's transition
// hides the player, a hit's blink turns it off and on) or climbed a ladder
// is continued with the player drawn and on its feet: nothing that ran then
// goes on to undo it.
TEST_F(ContinueRun, AContinueRestartsAPlayerSavedUnseenOrClimbingDrawnAndStanding) {
  Player* player = NewGame();
  ASSERT_NE(player, nullptr);
  // Half way up the ladder beside the caves' start marker.
  NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
  spatial->Game_Curr.Position = NVec3(40.0f, 150.0f, 0.0f);
  spatial->Init();
  ClimbComponent* climb = player->GetComponent<ClimbComponent>();
  ASSERT_NE(climb, nullptr);
  ASSERT_TRUE(climb->TryMount(false));
  ASSERT_TRUE(climb->IsClimbing());
  player->GetComponent<NRenderableComponent>()->SetVisibility(false);
  game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString("GameOver"));
  game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString());
  player = ContinueFirstSlot();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->GetComponent<NRenderableComponent>()->GetVisibility());
  EXPECT_FALSE(player->GetComponent<ClimbComponent>()->IsClimbing());
}

}  // namespace
