// A saved game of the shipped campaign as the slot screen shows it and as a
// continue brings it back, through the game's own stagings, save store and
// slot screen: a new game in the sample caves, a fight, a checkpoint, the
// lives spent and the game-over card; then the slot's summary is read and
// the slot continued. What the continue gives the player is what the slot
// showed: the place, the hearts, the counters, the lives and the play time
// (after a game over the hearts full, as its continue is a fresh start);
// and no fight goes on that was not started.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/entity/DamageInstance.h"
#include "engine/entity/NCheckpointComponent.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NGUIDComponent.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputHandler.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NDataComponent.h"
#include "engine/present2d/NFont.h"
#include "engine/ui/NMenuMgr.h"
#include "engine/ui/NLocMgr.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NAnimComponent.h"
#include "engine/present2d/NRenderableComponent.h"
#include "game/actors/ClimbComponent.h"
#include "game/actors/CombatComponent.h"
#include "game/menus/CharSelMenu.h"
#include "game/menus/ThreeSlot.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/Player.h"
#include "game/player/PlayerBase.h"
#include "game/player/TitleComponent.h"
#include "game/sequences/SequenceComponents.h"
#include "game/sequences/StagingSequences.h"
#include "tests/game/world/CampaignRunStage.h"
#include "tests/support/KeyEvents.h"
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
  static int Held(NEntity* player, const char* name) {
    GenericData value;
    return player->GetComponent<NDataComponent>()->GetValue(H(name), value) ? value.GetInt() : -1;
  }
  static int Coins(NEntity* player) { return Held(player, "Coins"); }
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
  // A new game once its arrival's own checkpoints have come and gone, with
  // this many lives to spare and both checkpoint sets taken where it stands.
  Player* NewGameCheckpointedWith(int lives) {
    Player* player = NewGame();
    if (!player) return nullptr;
    Steps(90);
    player->GetComponent<LivesComponent>()->Lives = lives;
    game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString("GameOver"));
    game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString());
    return player;
  }
  // One of the room's enemies: an entity with health and a name to show.
  static NEntity* RoomEnemy(NEntity* player) {
    NEntity* enemy = nullptr;
    for (auto& entry : NEntityFactory::AllEntities) {
      NEntity* e = entry.key;
      if (e != player && e->GetComponent<NHealthComponent>() && e->GetComponent<TitleComponent>()) enemy = e;
    }
    return enemy;
  }
  // A fight with one of the room's enemies, which costs one and a half
  // hearts of four, a few coins and some time; the fought enemy.
  NEntity* Fight(Player* player) {
    NEntity* enemy = RoomEnemy(player);
    if (!enemy) return nullptr;
    player->GetComponent<CombatComponent>()->TargetEnemy = enemy->GetHandle();
    NHealthComponent* health = player->GetComponent<NHealthComponent>();
    health->SetMaxHealth(8);
    health->SetHealth(5);
    player->GetComponent<NDataComponent>()->SetValue(H("Coins"), GenericData::MakeInt(7));
    player->GetComponent<PlayTimeComponent>()->PlayTime = 100.0f;
    return enemy;
  }
  // One hit of one point to the player by one of the room's enemies (after
  // Fight), as the enemy's weapon gives it.
  void HitOnce(Player* player) {
    NEntity* enemy = Fight(player);
    ASSERT_NE(enemy, nullptr);
    HitBy(player, enemy);
  }
  // One hit of one point to the player, as the enemy's weapon gives it.
  static void HitBy(Player* player, NEntity* enemy) {
    DamageInstance hit;
    hit.Causer = hit.Instigator = enemy->GetHandle();
    hit.Target = player->GetHandle();
    hit.Damage = 1;
    player->GetComponent<NHealthComponent>()->Damage(hit);
    ASSERT_TRUE(hit.Applied);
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

  // Seconds of frames as the program's loop runs them at its fixed step.
  void Frames(float seconds) { Steps(int(seconds * 60.0f + 0.5f)); }
  // The checkpoints taken from the first'th on, by hint ("" for none).
  std::vector<std::string> TakenSince(size_t first) const {
    std::vector<std::string> hints;
    for (size_t i = first; i < s.game.game.taken.size(); ++i) hints.push_back(s.game.game.taken[i].hint);
    return hints;
  }
  size_t TakenCount() const { return s.game.game.taken.size(); }

  // The frame loop's game and render steps, at 60 a second.
  void Steps(int count) {
    constexpr float kStep = 1.0f / 60.0f;
    for (int i = 0; i < count; ++i) {
      game.gameTime += kStep;
      game.gameClock += kStep;
      game.renderTime = game.gameTime;
      game.gameStepSize = game.gameDelta = kStep;
      game.update_game();
      game.update_render();
    }
  }
  // One frame as the loop runs it: the key events SDL reported since the
  // last one, with the keyboard's state, then the poll and one game step.
  void KeyFrame(const std::vector<trov_test::KeyEvent>& events) {
    trov_test::PushKeyboardEvents(events, true);
    NInputHandler::GetInstance()->poll(1.0f / 60.0f, HLD_None);
    Steps(1);
  }
  // The slot's quick save as the disk holds it; empty when there is none.
  std::string QuickSaved() {
    const NString file = NSerialResource::GetInstance()->GetNSDFilename(NPlayerProfile(game.ProfileName),
                                                                        NSavedGame(H("quicksave")), false);
    std::ifstream in(file.text, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A new game with two lives to spare and a quick save holding seven more
  // ammunition than its checkpoint (a quick load brings them back, the
  // death's checkpoint does not), then a death, played out through its card
  // until the level intro ends in the next step; with polls, each frame
  // polls the input handler first, as the loop does. The checkpoint's
  // ammunition, or -1 when play did not get that far.
  int QuickSavedThenDeadToTheIntrosEnd(bool polls) {
    Player* player = NewGameCheckpointedWith(2);
    if (!player) return -1;
    const int ammo = Held(player, "Ammo");
    player->GetComponent<NDataComponent>()->SetValue(H("Ammo"), GenericData::MakeInt(ammo + 7));
    game.DoQuickSave();
    if (QuickSaved().empty()) return -1;
    player->Die(NHandle(), H("InstaKill"));
    NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
    auto introEndsNext = [subroutines] {
      auto* intro = dynamic_cast<NTimedSubroutine*>(subroutines->GetSubroutine(H("Level Intro")));
      return intro && intro->Elapsed + 1.0f / 60.0f >= intro->Duration - 0.0001f;
    };
    for (int frame = 0; frame < 60 * 8 && !introEndsNext(); ++frame) {
      if (polls)
        KeyFrame({});
      else
        Steps(1);
    }
    return introEndsNext() ? ammo : -1;
  }
  // A death, a game over or a level's start is being staged.
  static bool Staged() {
    NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
    for (const char* name : {"Death and Dying", "Level Title Card", "Level Intro", "Game Over Card"})
      if (subroutines->IsSubroutineRunning(H(name))) return true;
    return false;
  }
  // Frames until the player is back in play or the game-over card shows
  // (not run to its end); false when that takes longer than a death's
  // stagings do.
  bool PlayOut() {
    for (int frame = 0; frame < 60 * 12; ++frame) {
      if (NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Game Over Card"))) return true;
      NEntity* player = game.PlayerEntity;
      NHealthComponent* health = player ? player->GetComponent<NHealthComponent>() : nullptr;
      if (frame > 0 && !Staged() && player && (!health || health->Health > 0)) return true;
      Steps(1);
    }
    return false;
  }
  // The lives the level title card draws this frame (its lives line in the
  // game font), or -1 when it draws none.
  int CardLives() {
    NFont* font = game.GetDefaultInGameFont();
    if (!font) return -1;
    font->queue.clear();
    font->charactersUsed = 0;
    game.update_render();
    for (const NFont::QueuedString& q : font->queue) {
      const std::string drawn(q.text, size_t(q.length));
      for (int n = 0; n < 10; ++n)
        if (drawn == Staging_LevelTitleCard::LivesLine(n).text) return n;
    }
    return -1;
  }
  // A new game chosen in the first slot, where none is saved: it starts at
  // the campaign's entry, the overworld, under the level title card.
  PlayerBase* NewGameInFirstSlot() {
    // As the title's Play leaves the game: no player, nothing in memory.
    if (game.PlayerEntity) NEntityFactory::DestroyEntity(game.PlayerEntity);
    game.PlayerEntity = nullptr;
    NSerialResource::GetInstance()->ClearMemory();
    game.OnNewGameStart();
    return ContinuedFirstSlot() ? Cast<PlayerBase>(game.PlayerEntity) : nullptr;
  }
  // The developer's start with the first listed character, from the title
  // screen as it leaves the game: no player, its own profile.
  PlayerBase* DeveloperStart() {
    if (game.PlayerEntity) NEntityFactory::DestroyEntity(game.PlayerEntity);
    game.PlayerEntity = nullptr;
    game.ProfileName = NHashedString("etc");
    NUtilVector<CharacterInfo> characters;
    CharSelMenu::EnumerateCharacters(characters);
    if (characters.size() == 0) return nullptr;
    CharSelMenu::StartPlay(characters[0]);
    return Cast<PlayerBase>(game.PlayerEntity);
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
  ASSERT_EQ(game.PlayerEntity, player);
  GameOver(250.0f);

  const SnoopedData shown = ShownInSlot();
  ASSERT_TRUE(shown.HasData);
  ASSERT_TRUE(shown.GameOver);
  EXPECT_EQ(shown.MaxHealth, 8);
  EXPECT_EQ(shown.Health, 8) << "the hearts a continue after a game over starts with";
  EXPECT_EQ(shown.Coins, 7);
  EXPECT_EQ(shown.Lives, startingLives);
  EXPECT_EQ(shown.MapName, H("Sample"));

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

// A game over as a player meets it: half a heart lost in the caves' first
// room, whose way in and flag then save the player so, and every life lost;
// the game-over card plays out to the title, whose Play opens the slots. The slot shows what its continue gives: the hearts full (the
// continue starts the run afresh) and the lives its title card counts.
TEST_F(ContinueRun, AfterAGameOverTheSlotShowsTheHeartsAndLivesAContinueGives) {
  game.PreLoadEngineAssets();
  NLocMgr::GetInstance()->AddStringFile("VorlikGame.txt");
  NLocMgr::GetInstance()->SetDefaultPath("", false);
  Player* player = NewGame();
  ASSERT_NE(player, nullptr);
  NEntity* enemy = RoomEnemy(player);
  ASSERT_NE(enemy, nullptr) << "no enemy in the caves' first room";
  ASSERT_NO_FATAL_FAILURE(HitBy(player, enemy));
  // The way in's checkpoints, and once the hit's blinking is over the flag
  // on the start marker: both sets, the hearts as they now are.
  const size_t arrived = TakenCount();
  Steps(150);
  bool flagTaken = false;
  for (size_t i = arrived; i < TakenCount(); ++i)
    flagTaken = flagTaken || (s.game.game.taken[i].hint == "GameOver" && s.game.game.taken[i].guid == 0x143);
  ASSERT_TRUE(flagTaken) << "the flag on the start marker took no game-over set";
  NHealthComponent* health = ThePlayer()->GetComponent<NHealthComponent>();
  ASSERT_LT(health->Health, health->MaxHealth);

  int deaths = 0;
  while (!NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Game Over Card"))) {
    ASSERT_LT(deaths, 10) << "no game over";
    ASSERT_NE(ThePlayer(), nullptr);
    ThePlayer()->Die(NHandle(), H("InstaKill"));
    ++deaths;
    ASSERT_TRUE(PlayOut());
  }
  Frames(3.0f);
  ASSERT_FALSE(Staged()) << "the game-over card did not end";
  // What the title's Play does before the slots open.
  NMenuMgr::GetInstance()->CloseAll(MenuNav_Forward);
  game.ResetGame(false);
  NSerialResource::GetInstance()->ClearMemory();
  game.OnNewGameStart();

  const SnoopedData shown = ShownInSlot();
  ASSERT_TRUE(shown.HasData);
  ASSERT_TRUE(shown.GameOver);
  ASSERT_TRUE(ContinuedFirstSlot());
  const int cardLives = CardLives();
  ASSERT_TRUE(PlayOut());
  player = ThePlayer();
  ASSERT_NE(player, nullptr);
  health = player->GetComponent<NHealthComponent>();
  EXPECT_EQ(health->Health, health->MaxHealth) << "a continue after a game over starts with full hearts";
  EXPECT_EQ(shown.Health, health->Health);
  EXPECT_EQ(shown.MaxHealth, health->MaxHealth);
  EXPECT_EQ(shown.Lives, cardLives);
  EXPECT_EQ(shown.Lives, player->GetComponent<LivesComponent>()->Lives + 1);
  EXPECT_EQ(shown.Lives, deaths) << "a run has as many lives as it took deaths to end it";
  NLocMgr::DestroyInstance();
  game.DeleteFontAssets();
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

// A run's lives tell one story wherever it starts: a new game in a slot and
// the developer's start both have the starting lives of the player's
// definition, each of them a death away from the game over. A slot's new
// game shows them on its level title card; each death's card counts one
// fewer; and the slot and the continue's card show the starting lives again.
TEST_F(ContinueRun, ARunHasItsStartingLivesWhicheverWayItStarts) {
  game.PreLoadEngineAssets();
  NLocMgr::GetInstance()->AddStringFile("VorlikGame.txt");
  NLocMgr::GetInstance()->SetDefaultPath("", false);
  struct Case {
    const char* name;
    bool inSlot;  // else the developer's start, under the title's own profile
  };
  const Case kCases[] = {{"a new game in a slot", true}, {"the developer's start", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
    ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);  // the world the title starts from
    PlayerBase* avatar = nullptr;
    int startingCard = -1;
    if (c.inSlot) {
      game.ProfileName = ThreeSlot::SlotProfile(0).name;
      avatar = NewGameInFirstSlot();
      ASSERT_NE(avatar, nullptr);
      startingCard = CardLives();
      ASSERT_TRUE(PlayOut());
    } else {
      avatar = DeveloperStart();
      ASSERT_NE(avatar, nullptr);
    }
    ASSERT_FALSE(avatar->IsA(Player::StaticGetClassName())) << "the campaign no longer starts on the overworld";
    const int startingLives = avatar->GetComponent<LivesComponent>()->StartingLives;
    ASSERT_GT(startingLives, 1);
    if (c.inSlot) {
      EXPECT_EQ(startingCard, startingLives);
    }

    // West into the caves, whose arrival keeps both checkpoint sets.
    Player* player = Cast<Player>(Enter("Sample", POINT(0, 0), nullptr));
    ASSERT_NE(player, nullptr);
    Steps(90);  // its arrival's checkpoints
    game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString("GameOver"));
    game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString());

    std::vector<int> cards;
    int deaths = 0;
    for (; deaths < startingLives + 2;) {
      player = ThePlayer();
      ASSERT_NE(player, nullptr);
      player->Die(NHandle(), H("InstaKill"));
      ++deaths;
      // The card of this death, read while it shows.
      int shown = -1;
      for (int frame = 0; frame < 60 * 4 && shown < 0; ++frame) {
        if (NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Game Over Card"))) break;
        Steps(1);
        if (NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Level Title Card"))) shown = CardLives();
      }
      ASSERT_TRUE(PlayOut());
      if (NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Game Over Card"))) break;
      cards.push_back(shown);
    }
    EXPECT_EQ(deaths, startingLives) << "the run started with " << startingLives << " lives";
    std::vector<int> countdown;
    for (int n = startingLives - 1; n >= 1; --n) countdown.push_back(n);
    EXPECT_EQ(cards, countdown);

    NSubroutineMgr::GetInstance()->FinishSubroutine(H("Game Over Card"));
    if (!c.inSlot) continue;
    const SnoopedData shown = ShownInSlot();
    ASSERT_TRUE(shown.GameOver);
    EXPECT_EQ(shown.Lives, startingLives);
    ASSERT_NE(ContinueFirstSlot(), nullptr);
    EXPECT_EQ(CardLives(), startingLives);
  }
  NLocMgr::DestroyInstance();
  game.DeleteFontAssets();
}

// A death plays out one way whatever the player presses meanwhile: a quick
// load while the body falls or while the screen fades neither takes the
// player out of the death nor keeps its life, and a quick save then does
// not keep a dead player. The death's stagings restore the checkpoint, one
// life less.
TEST_F(ContinueRun, AQuickSaveOrLoadWaitsWhileADeathPlaysOut) {
  enum Press { kLoad, kSave };
  struct Case {
    const char* name;
    bool fading;  // pressed once the staging runs, else while the body falls
    Press press;
  };
  const Case kCases[] = {
      {"F8 as the body falls", false, kLoad},
      {"F8 as the screen fades", true, kLoad},
      {"F5 as the body falls", false, kSave},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Lives to spare: the death leads to the level title card.
    Player* player = NewGameCheckpointedWith(2);
    ASSERT_NE(player, nullptr);
    const int lives = player->GetComponent<LivesComponent>()->Lives;
    const int ammo = Held(player, "Ammo");
    // A quick save with ammunition found since: a quick load would bring it
    // back, the death's checkpoint does not.
    player->GetComponent<NDataComponent>()->SetValue(H("Ammo"), GenericData::MakeInt(ammo + 7));
    game.DoQuickSave();
    const NString quickFile = NSerialResource::GetInstance()->GetNSDFilename(NPlayerProfile(game.ProfileName),
                                                                             NSavedGame(H("quicksave")), false);
    std::ifstream before(quickFile.text, std::ios::binary);
    const std::string quickSaved((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(quickSaved.empty());

    player->Die(NHandle(), H("InstaKill"));
    if (c.fading) {
      for (int frame = 0; frame < 60 && !NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Death and Dying"));
           ++frame)
        Steps(1);
      ASSERT_TRUE(NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Death and Dying")));
    }
    if (c.press == kLoad)
      game.DoQuickLoad();
    else
      game.DoQuickSave();
    player = ThePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetComponent<NHealthComponent>()->Health, 0) << "the player was taken out of the death";
    std::ifstream after(quickFile.text, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), quickSaved)
        << "a dead player was quick saved";

    ASSERT_TRUE(PlayOut());
    player = ThePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, lives - 1);
    EXPECT_EQ(Held(player, "Ammo"), ammo) << "play went on from the quick save, not the checkpoint";
    EXPECT_EQ(player->GetComponent<NHealthComponent>()->Health, player->GetComponent<NHealthComponent>()->MaxHealth);
  }
}

// A quick save and load gives the player's health back as it was saved,
// its hurt state and flash too: a player never hurt comes back with no
// flash frames (not with one), a player flashing from a hit with its four.
TEST_F(ContinueRun, AQuickLoadGivesThePlayersHurtStateBackAsSaved) {
  struct Case {
    const char* name;
    bool hit;
  };
  const Case kCases[] = {{"never hurt", false}, {"flashing from a hit", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Player* player = NewGame();
    ASSERT_NE(player, nullptr);
    Steps(90);
    NHealthComponent* health = player->GetComponent<NHealthComponent>();
    if (c.hit) {
      ASSERT_NO_FATAL_FAILURE(HitOnce(player));
    }
    const int32_t state = health->MyHurtState, frames = health->NumHurtFrames;
    const float rate = health->HurtFlashFreq;
    EXPECT_EQ(frames, c.hit ? 4 : 0);
    game.DoQuickSave();
    game.DoQuickLoad();
    player = ThePlayer();
    ASSERT_NE(player, nullptr);
    health = player->GetComponent<NHealthComponent>();
    EXPECT_EQ(health->MyHurtState, state);
    EXPECT_EQ(health->NumHurtFrames, frames);
    EXPECT_EQ(health->HurtFlashFreq, rate);
  }
}

// The game's controls with their default keys, held as the keyboard holds
// them; let go of and gone again at the end of the test.
class HeldKeys {
 public:
  explicit HeldKeys(VorlikGame& game) {
    game.CreateControls();
    game.SetUpDefaultControlBindings();
  }
  ~HeldKeys() {
    NControlConfig::DestroyInstance();
    NInputHandler::DestroyInstance();
  }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  // Exactly these keys down for the next game step.
  void Hold(std::initializer_list<SDL_Scancode> keys) {
    NInputHandler* handler = NInputHandler::GetInstance();
    handler->previousState = handler->currentState;
    for (uint8_t& key : handler->currentState.keys) key = 0;
    for (SDL_Scancode key : keys) handler->currentState.keys[key] = 1;
  }
};

// From the blow that kills the player to the moment play goes on (or the
// game-over card is over), nothing the player presses steers the body:
// walking, jumping, a bomb, a strike or the status screen. Right is held
// all along and the rest pressed every other step, as a player mashing
// the keys does. The body lies where it fell until the checkpoint puts it
// back, and the one put back waits out its level's start.
TEST_F(ContinueRun, ADeadPlayerTakesNoControlUntilPlayGoesOn) {
  struct Case {
    const char* name;
    int lives;        // before the death: 0 leads to the game-over card
    bool hurtFirst;   // a hit just before, its stun still running
  };
  const Case kCases[] = {
      {"killed outright with lives to spare", 2, false},
      {"killed while stunned by a hit", 2, true},
      {"killed on the last life", 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeldKeys keys(game);
    Player* player = NewGameCheckpointedWith(c.lives);
    ASSERT_NE(player, nullptr);
    const int bombs = Held(player, "Bombs");
    ASSERT_GT(bombs, 0) << "a bomb could be thrown";
    NHealthComponent* health = player->GetComponent<NHealthComponent>();
    if (c.hurtFirst) {
      ASSERT_NO_FATAL_FAILURE(HitOnce(player));
      ASSERT_GT(health->RemStunTime, 0.0f);
    }
    player->Die(NHandle(), H("InstaKill"));
    ASSERT_EQ(health->Health, 0);

    NEntity* body = player;
    NVec3 at = PositionOf(body);
    // What the presses did, each with the first step it did it at.
    std::map<std::string, int> steered;
    bool cardShown = false;
    for (int frame = 0; frame < 60 * 8; ++frame) {
      if (frame % 2 == 0)
        keys.Hold({SDL_SCANCODE_RIGHT, SDL_SCANCODE_X, SDL_SCANCODE_Q, SDL_SCANCODE_E, SDL_SCANCODE_TAB});
      else
        keys.Hold({SDL_SCANCODE_RIGHT});
      Steps(1);
      const bool card = NSubroutineMgr::GetInstance()->IsSubroutineRunning(H("Game Over Card"));
      cardShown = cardShown || card;
      Player* now = ThePlayer();
      if (!now || (cardShown && !card)) break;  // the game is over and reset
      if (now != body) {
        // The checkpoint's body, put back where it was saved.
        body = now;
        at = PositionOf(body);
      }
      NHealthComponent* h = now->GetComponent<NHealthComponent>();
      const bool dead = h && h->Health <= 0;
      if (!dead && !Staged()) break;  // play goes on
      if (PositionOf(now).x != at.x || PositionOf(now).y < at.y) steered.emplace("moved", frame);
      if (Held(now, "Bombs") != bombs) steered.emplace("threw a bomb", frame);
      for (const char* sequence : {"Throw", "Drop", "AIR_Throw", "AttackHighWindup", "AttackHigh", "StabUp"})
        if (now->GetComponent<NAnimComponent>()->IsPlayingSequence(H(sequence), false))
          steered.emplace(std::string("played ") + sequence, frame);
      NEntity* provider = nullptr;
      bool showing = false;
      if (NInteractionInterface::Instance &&
          NInteractionInterface::Instance->GetDialogState(now, provider, showing) && showing)
        steered.emplace("opened a dialog", frame);
    }
    EXPECT_EQ(cardShown, c.lives == 0);
    std::string did;
    for (const auto& [what, step] : steered) did += " " + what + " (step " + std::to_string(step) + ");";
    EXPECT_TRUE(steered.empty()) << "the dead player" << did;
    keys.Hold({});
    // The card's end opens the title screen, which the fixture's play
    // after it does not want.
    if (cardShown) NMenuMgr::DestroyInstance();
  }
}

// F5 and F8 take only presses made in play. A press read in the step in
// which the level intro ends, or taps made between two frames as it ends
// (the input handler hands a key's changes to one poll each, so some reach
// polls after play has gone on), neither loads nor writes the quick save:
// the death restores its checkpoint, one life less. Once play has gone on,
// a new press of F8 goes back to the quick save.
TEST_F(ContinueRun, TheQuickSaveKeysTakeOnlyPressesMadeInPlay) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  struct Case {
    const char* name;
    SDL_Scancode key;
    bool burst;  // three taps between two frames, else held in the one step
  };
  const Case kCases[] = {
      {"F8 read in the step the level intro ends", SDL_SCANCODE_F8, false},
      {"F5 read in the step the level intro ends", SDL_SCANCODE_F5, false},
      {"F8 tapped three times between two frames as the intro ends", SDL_SCANCODE_F8, true},
  };
  constexpr float kStep = 1.0f / 60.0f;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeldKeys keys(game);
    const int ammo = QuickSavedThenDeadToTheIntrosEnd(false);
    ASSERT_GE(ammo, 0) << "no quick save, or no level intro after the death";
    const std::string saved = QuickSaved();
    if (c.burst) {
      // Each frame polls the input handler before its step, as the frame
      // loop does.
      NInputHandler* input = NInputHandler::GetInstance();
      input->poll(kStep, HLD_None);
      trov_test::PushKeyEvents(trov_test::Taps({c.key, c.key, c.key}), true);
      for (int frame = 0; frame < 10; ++frame) {
        input->poll(kStep, HLD_None);
        Steps(1);
      }
    } else {
      keys.Hold({c.key});
      Steps(1);
      keys.Hold({});
      Steps(1);
    }
    ASSERT_FALSE(Staged()) << "play did not go on";
    Player* player = ThePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Held(player, "Ammo"), ammo) << "the quick save was loaded";
    EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, 1);
    EXPECT_TRUE(QuickSaved() == saved) << "the quick save was written";

    // A press in play goes back to the quick save.
    keys.Hold({SDL_SCANCODE_F8});
    Steps(1);
    keys.Hold({});
    player = ThePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Held(player, "Ammo"), ammo + 7);
    EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, 2);
  }
}

// F5 and F8 pressed in the first step of play after a level's start act
// whatever other keys do in that frame. A key pressed and let go between
// two frames, or taps made during the card, leave changes in the input
// handler for later polls; those are other keys' changes, and hold back no
// quick save or load. Only the quick save keys' own changes from during
// the card do: taps of F8 made then never act once play goes on.
TEST_F(ContinueRun, TheQuickSaveKeysTakeAPressInPlayWhateverOtherKeysDo) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  using trov_test::KeyEvent;
  using trov_test::Taps;
  const int kF5 = SDL_SCANCODE_F5, kF8 = SDL_SCANCODE_F8, kRight = SDL_SCANCODE_RIGHT, kJump = SDL_SCANCODE_X,
            kUnbound = SDL_SCANCODE_K;
  enum Outcome { kLoaded, kSaved, kNeither };
  struct Case {
    const char* name;
    std::vector<KeyEvent> duringCard;  // before the frame in which the level intro ends
    std::vector<KeyEvent> inPlay;      // before the first frame of play
    Outcome outcome;
  };
  const Case kCases[] = {
      {"F8 pressed alone", {}, {{kF8, true}}, kLoaded},
      {"F8 pressed as a bound key is tapped", {}, {{kF8, true}, {kRight, true}, {kRight, false}}, kLoaded},
      {"F8 pressed as an unbound key is tapped",
       {},
       {{kF8, true}, {kUnbound, true}, {kUnbound, false}},
       kLoaded},
      {"F8 pressed as a key held through the card is let go",
       {{kRight, true}},
       {{kF8, true}, {kRight, false}},
       kLoaded},
      {"F8 pressed while taps made during the card wait",
       Taps({kJump, kJump, kJump}),
       {{kF8, true}},
       kLoaded},
      {"F8 pressed and let go in the one frame", {}, Taps({kF8}), kLoaded},
      {"F5 pressed as an unbound key is tapped",
       {},
       {{kF5, true}, {kUnbound, true}, {kUnbound, false}},
       kSaved},
      {"F8 tapped during the card, a bound key pressed in play",
       Taps({kF8, kF8}),
       {{kRight, true}},
       kNeither},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeldKeys keys(game);
    const int ammo = QuickSavedThenDeadToTheIntrosEnd(true);
    ASSERT_GE(ammo, 0) << "no quick save, or no level intro after the death";
    const std::string saved = QuickSaved();
    KeyFrame(c.duringCard);
    ASSERT_FALSE(Staged()) << "the level intro did not end";
    KeyFrame(c.inPlay);
    // Every key let go, and frames for what still waits in the handler.
    KeyFrame({{kF5, false}, {kF8, false}, {kRight, false}});
    for (int frame = 0; frame < 6; ++frame) KeyFrame({});
    trov_test::ClearKeyboardState();

    Player* player = ThePlayer();
    ASSERT_NE(player, nullptr);
    const bool loaded = c.outcome == kLoaded;
    EXPECT_EQ(Held(player, "Ammo"), loaded ? ammo + 7 : ammo) << "the quick save was loaded: " << !loaded;
    EXPECT_EQ(player->GetComponent<LivesComponent>()->Lives, loaded ? 2 : 1);
    EXPECT_EQ(QuickSaved() != saved, c.outcome == kSaved) << "the quick save was written";
  }
}

// A quick save belongs to the run it was made in: a game over ends the run
// and a new developer start begins another, as a new game in a slot does.
// A quick load after either finds no quick save and leaves the player with
// the lives the new run gave it.
TEST_F(ContinueRun, AQuickSaveEndsWithItsRun) {
  struct Case {
    const char* name;
    bool gameOver;  // continued after a game over, else a developer start
  };
  const Case kCases[] = {{"a game over, continued", true}, {"a developer start after another", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    game.ProfileName = c.gameOver ? ThreeSlot::SlotProfile(0).name : NHashedString("etc");
    Player* player = NewGame();
    ASSERT_NE(player, nullptr);
    Steps(90);  // the arrival's own checkpoints
    // The last life: a quick load of this would end the next run at its
    // first death.
    player->GetComponent<LivesComponent>()->Lives = 0;
    game.DoQuickSave();
    const NPlayerProfile profile(game.ProfileName);
    NSerialResource* saves = NSerialResource::GetInstance();
    ASSERT_TRUE(saves->HasSavedGame(profile.name, H("quicksave")));
    if (c.gameOver) {
      GameOver(100.0f);
      ASSERT_TRUE(ContinuedFirstSlot());
      ASSERT_TRUE(PlayOut());
    } else {
      ASSERT_NE(DeveloperStart(), nullptr);
    }
    NEntity* now = game.PlayerEntity;
    ASSERT_NE(now, nullptr);
    const int lives = now->GetComponent<LivesComponent>()->Lives;
    EXPECT_EQ(lives, now->GetComponent<LivesComponent>()->StartingLives - 1);
    EXPECT_FALSE(saves->HasSavedGame(profile.name, H("quicksave")));
    game.DoQuickLoad();
    EXPECT_EQ(game.PlayerEntity, now) << "the world was rebuilt from a quick save";
    ASSERT_NE(game.PlayerEntity, nullptr);
    EXPECT_EQ(game.PlayerEntity->GetComponent<LivesComponent>()->Lives, lives);
  }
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

// A game over whose set the overworld's way in took with hearts lost
// restarts there with the avatar's hearts full, as the slot shows them, and
// the lives the slot shows.
TEST_F(ContinueRun, AGameOverRestartingOnTheOverworldFillsTheHeartsTheSlotShows) {
  NEntity* avatar = Enter("Overworld", POINT(0, 0), nullptr);
  ASSERT_NE(avatar, nullptr);
  NHealthComponent* health = avatar->GetComponent<NHealthComponent>();
  ASSERT_NE(health, nullptr);
  health->SetHealth(health->MaxHealth - 3);
  Frames(1.5f);  // the way in's checkpoints
  ASSERT_NE(Enter("Sample", POINT(0, 0), nullptr), nullptr);
  GameOver(100.0f);
  const SnoopedData shown = ShownInSlot();
  ASSERT_TRUE(shown.GameOver);
  ASSERT_TRUE(ContinuedFirstSlot());
  ASSERT_NE(game.PlayerEntity, nullptr);
  EXPECT_EQ(location->CurrentLoc.Map, H("Overworld"));
  health = game.PlayerEntity->GetComponent<NHealthComponent>();
  EXPECT_EQ(health->Health, health->MaxHealth);
  EXPECT_EQ(shown.Health, health->Health);
  EXPECT_EQ(shown.MaxHealth, health->MaxHealth);
  EXPECT_EQ(shown.Lives, game.PlayerEntity->GetComponent<LivesComponent>()->Lives + 1);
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

namespace {

// In the first game step it sees, before everything else ticks: the player
// reaches a flag of the room, then meets the case's end of the step.
class SameStep : public NTickableGameFixed {
 public:
  SameStep(NCheckpointComponent* flag, NEntity* player, std::function<void()> then)
      : flag_(flag), player_(player), then_(std::move(then)) {
    Priority = -30000;
  }
  void Tick_CalcUpdate(float, unsigned char mask) override {
    if (!(mask & kTickMaskGame) || done) return;
    done = true;
    flag_->DoCheckpointWith(player_->GetHandle());
    then_();
  }
  void Tick_CommitUpdate(float, unsigned char) override {}
  bool done = false;

 private:
  NCheckpointComponent* flag_;
  NEntity* player_;
  std::function<void()> then_;
};

// A flag reached in a step that ends with the player dying, or in another
// room, is not taken: the slot keeps the checkpoint taken before, a living
// player in the room the flag stands in, and a continue brings that back.
TEST_F(ContinueRun, AFlagReachedInAStepThatEndsInADeathOrAnotherRoomIsNotTaken) {
  struct Case {
    const char* name;
    void (*end)(Player* player);
  };
  const Case kCases[] = {
      // Below the room's floor the step's own move ends in the cellar below.
      {"the player leaves the room",
       [](Player* player) {
         NSpatialComponent* spatial = player->GetComponent<NSpatialComponent>();
         spatial->Game_Curr.Position.y = 208.0f + 12.0f;
         spatial->Init();
       }},
      {"the player dies", [](Player* player) { player->Die(NHandle(), H("InstaKill")); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(NewGame(), nullptr);
    Steps(90);  // the arrival's own checkpoints
    Player* player = ThePlayer();
    ASSERT_NE(player, nullptr);
    NHealthComponent* health = player->GetComponent<NHealthComponent>();
    health->SetMaxHealth(8);
    health->SetHealth(5);
    game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString("GameOver"));
    game.GameDoCheckpoint(NHandle(), player->GetHandle(), NString());
    // The room's flag of the lowest GUID, the same one in every run.
    NCheckpointComponent* flag = nullptr;
    for (auto& entry : NEntityFactory::AllEntities) {
      NCheckpointComponent* found = entry.key->GetComponent<NCheckpointComponent>();
      if (found && (!flag || NGUIDComponent::GetGUIDOf(entry.key) < NGUIDComponent::GetGUIDOf(flag->Owner)))
        flag = found;
    }
    ASSERT_NE(flag, nullptr) << "no flag in the caves' first room";
    const size_t taken = TakenCount();

    SameStep step(flag, player, [&c, player] { c.end(player); });
    Steps(1);
    ASSERT_TRUE(step.done);
    EXPECT_EQ(TakenSince(taken), std::vector<std::string>{}) << "a checkpoint was taken";
    if (std::string(c.name) == "the player leaves the room") {
      EXPECT_EQ(location->CurrentLoc.Room, POINT(0, 1)) << "the step did not change the room";
    }

    // What a continue finds: the checkpoint before, in the flag's room.
    const SnoopedData shown = ShownInSlot();
    ASSERT_TRUE(shown.HasData);
    EXPECT_EQ(shown.Health, 5);
    NSerialDataPackage world;
    ASSERT_TRUE(NSerialResource::GetInstance()->SnoopAtDisk(world, 0x80000002u, ThreeSlot::SlotProfile(0),
                                                            NSavedGame(H("defaultsave")), H("checkpoint_death")));
    const NDefFileNode& saved = world.node.GetChildByName(H("World")).GetChildByName(H("EZNode"));
    EXPECT_STREQ(saved.GetKeyValue(H("NextLoc.Room.y")).text, "0");
    player = ContinueFirstSlot();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(location->CurrentLoc.Room, POINT(0, 0));
    EXPECT_EQ(player->GetComponent<NHealthComponent>()->Health, 5);
    ASSERT_TRUE(PlayOut());
  }
}

}  // namespace
