// Dying, the game-over card, the level title card and the level intro: the
// checkpoint each restores or writes, their fades, texts and music, and the
// chains they run through the subroutine manager.

#include "game/sequences/StagingSequences.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "game/crt/HUDComponent.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "game/player/PlayerGameInterface.h"
#include "game/sequences/SequenceComponents.h"
#include "tests/game/sequences/StagingTestSupport.h"

namespace {

using namespace staging_test;

// ChooseCheckpoint is static and gets everything as arguments, so these rows need no fixture, game
// or save on disk. Fields up to playTimeIn are the inputs, the rest the expected choice. The rows
// show the order of the decision: without both sets nothing is restored; a player package with
// Lives of 0 or more, or with no Lives at all, picks the death set; Lives of -1, or no player
// package, picks the game-over set.
TEST(CheckpointChoice, PicksTheSetFreshFlagSeedPlayTimeAndNewRun) {
  // Fills the player column where a row has no saved player to read.
  const NSerialDataPackage none;
  const struct Case {
    const char* name;
    bool both, found;
    NSerialDataPackage player;
    // Freshness carried in from an earlier card. The death set hands it on unchanged, while the
    // game-over rows expect true even with false coming in.
    bool freshIn;
    // Play time carried in, -1 for none. A saved time above zero replaces it at a game over:
    // "30.5" gives 30.5. Without a PlayTime child the incoming 7 stays 7, and a saved "0" leaves
    // -1 as it was.
    float playTimeIn;
    bool restore;
    // Null in the row that restores nothing.
    const char* set;
    // stepSeed is true with the death set and false with the game-over set.
    bool fresh, stepSeed;
    float playTime;
    // True in exactly the rows that choose the game-over set.
    bool newRun;
  } kCases[] = {
      {"no checkpoint sets", false, false, none, false, -1.0f, false, nullptr, false, false, -1.0f, false},
      {"a death set", true, true, PlayerPackage("2", "30"), false, -1.0f, true, "checkpoint_death", false, true, -1.0f,
       false},
      {"a death after a death keeps fresh", true, true, PlayerPackage("1", "30"), true, 12.0f, true,
       "checkpoint_death", true, true, 12.0f, false},
      {"lives 0 is a normal death set", true, true, PlayerPackage("0", "30"), false, -1.0f, true, "checkpoint_death",
       false, true, -1.0f, false},
      {"no Lives child uses the death set", true, true, PlayerPackage(nullptr, "30"), false, -1.0f, true,
       "checkpoint_death", false, true, -1.0f, false},
      {"game over carries the play time", true, true, PlayerPackage("-1", "30.5"), false, -1.0f, true,
       "checkpoint_gameover", true, false, 30.5f, true},
      {"game over without PlayTime", true, true, PlayerPackage("-1", nullptr), false, 7.0f, true,
       "checkpoint_gameover", true, false, 7.0f, true},
      {"game over with no play time yet", true, true, PlayerPackage("-1", "0"), false, -1.0f, true,
       "checkpoint_gameover", true, false, -1.0f, true},
      {"player package missing", true, false, none, false, -1.0f, true, "checkpoint_gameover", true, false, -1.0f,
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CheckpointChoice got =
        Staging_LevelTitleCard::ChooseCheckpoint(c.both, c.found, c.player, c.freshIn, c.playTimeIn);
    EXPECT_EQ(got.Restore, c.restore);
    // The row that restores nothing has no name to hash, so the set is left unchecked there.
    if (c.set) {
      EXPECT_EQ(got.Set, H(c.set));
    }
    EXPECT_EQ(got.FreshStart, c.fresh);
    // The seed's kind matters only to a restore; the first row's false is a filler and is not
    // compared.
    if (c.restore) {
      EXPECT_EQ(got.StepSeed, c.stepSeed);
    }
    EXPECT_FLOAT_EQ(got.PlayTime, c.playTime);
    EXPECT_EQ(got.NewRun, c.newRun);
  }
}

using StagingFlowTest = StagingTest;

// A sequence stepped by hand: the fade after each step to the given time.
struct FadeCase {
  const char* name;
  // A factory rather than an object, so each sequence is built at its own turn in the loop, after
  // the one before it has been destroyed.
  std::function<NTimedSubroutine*()> make;
  // Times must rise within a row, because each step's delta is the difference from the sample
  // before.
  std::vector<std::pair<float, float>> samples;  // elapsed, fade
};

TEST_F(StagingFlowTest, FadesFollowEachSequencesTiming) {
  const FadeCase kCases[] = {
      {"Death and Dying", [] { return new Staging_Death(NHandle()); },
       {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.825f, 0.5f}, {1.15f, 1.0f}}},
      {"Game Over Card", [] { return new Staging_GameOver(); },
       {{0.0f, 1.0f}, {0.325f, 0.5f}, {0.66f, 0.0f}, {2.14f, 0.0f}, {2.475f, 0.5f}, {2.8f, 1.0f}}},
      {"Level Title Card", [] { return new Staging_LevelTitleCard(false, -1.0f); },
       {{0.0f, 1.0f}, {0.325f, 0.5f}, {0.66f, 0.0f}, {2.14f, 0.0f}, {2.475f, 0.5f}, {2.8f, 1.0f}}},
      {"Level Intro", [] { return new Staging_LevelIntro(); }, {{0.0f, 1.0f}, {0.325f, 0.5f}, {0.65f, 0.0f}}},
  };
  for (const FadeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<NTimedSubroutine> s(c.make());
    // No sample expects 0.3, so the check at time 0 passes only if the sequence has set the fade
    // itself.
    NSubPalMgr::GetInstance()->SetFadePct(0.3f);
    s->Init();
    float at = 0.0f;
    for (const auto& [time, fade] : c.samples) {
      // Takes the elapsed time and the step that led to it: going from 0.5 to 0.825 passes a step
      // of 0.325. The first step is zero long.
      s->Update(time, time - at);
      at = time;
      EXPECT_NEAR(Fade(), fade, 1e-4f) << "at " << time;
    }
  }
}

TEST_F(StagingFlowTest, SequencesAreConfiguredAsStagedAndUnskippable) {
  const struct Case {
    std::unique_ptr<NTimedSubroutine> s;
    const char* name;
    float duration;
    // The update phase a sequence ticks in, matching the last argument given to the manager's
    // Update in the chain tests below: 2 for dying and the intro, 4 for the two cards.
    unsigned flags;
  } kCases[] = {
      {std::make_unique<Staging_Death>(NHandle()), "Death and Dying", 1.15f, 2},
      {std::make_unique<Staging_GameOver>(), "Game Over Card", 2.8f, 4},
      {std::make_unique<Staging_LevelTitleCard>(true, 1.0f), "Level Title Card", 2.8f, 4},
      {std::make_unique<Staging_LevelIntro>(), "Level Intro", 0.65f, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.s->Name, H(c.name));
    EXPECT_FLOAT_EQ(c.s->Duration, c.duration);
    EXPECT_EQ(c.s->TickFlags, c.flags);
    EXPECT_EQ(c.s->Priority, 0);
    // A negative delay is what marks a sequence as one that can't be skipped.
    EXPECT_LT(c.s->SkipDelay, 0.0f);
    EXPECT_FALSE(c.s->BlockInput);
  }
}

// The scalar follows the card's closing fade: at 2.475 it is (2.475 - 2.15) / 0.65 = 0.5. Past the
// end, at 5.0, it stays at 1 instead of growing.
TEST_F(StagingFlowTest, GameOverCardTakesTheFilmicScalarOnlyForItsFadeOut) {
  const struct Case {
    float elapsed, expected;
  } kCases[] = {{0.0f, 0.7f}, {2.14f, 0.7f}, {2.15f, 0.0f}, {2.475f, 0.5f}, {2.8f, 1.0f}, {5.0f, 1.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.elapsed);
    Staging_GameOver card;
    // Elapsed is set directly, without Init or Update, as the override is expected to depend on
    // the time alone.
    card.Elapsed = c.elapsed;
    // Starts at a value the fade-out cases don't expect, so getting 0.7 back at 0 and 2.14 shows
    // the scalar was left untouched.
    float scalar = 0.7f;
    card.OverrideFilmicScalar(scalar);
    EXPECT_NEAR(scalar, c.expected, 1e-5f);
  }
}

TEST_F(StagingFlowTest, LivesLineCountsOneLifeInTheSingular) {
  const struct Case {
    int lives;
    const char* line;
  } kCases[] = {{0, "0 lives"}, {1, "1 life"}, {2, "2 lives"}, {11, "11 lives"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lives);
    EXPECT_EQ(S(Staging_LevelTitleCard::LivesLine(c.lives)), c.line);
  }
}

TEST_F(StagingFlowTest, TitleCardDrawsFiveCentredLinesHidesTheSceneAndHoldsTheMusic) {
  NEntity player;
  LivesComponent* lives = player.AddComponent<LivesComponent>();
  HUDComponent* hud = player.AddComponent<HUDComponent>();
  // With 0 here the card is still expected to say "1 life": the number drawn includes the life
  // about to be played.
  lives->Lives = 0;
  game.player = player.GetHandle();

  Staging_LevelTitleCard card(false, -1.0f);
  card.Init();
  EXPECT_FALSE(scene->visible);
  EXPECT_FALSE(hud->bHUDShown);
  EXPECT_EQ(game.Count("music off"), 1);

  card.Update(1.0f, 1.0f);
  // Every character is 8 pixels wide: x = (256 - 8 n) / 2.
  const std::vector<std::string> kLines = {"72,72:map NameHeader", "96,80:map Name", "72,96:map DescHeader",
                                           "96,104:map Desc", "104,136:1 life"};
  // "map NameHeader" has 14 characters, so x = (256 - 112) / 2 = 72; "map Name" has 8, so x = 96.
  // The order of the lines is compared too.
  EXPECT_EQ(Drawn(), kLines);
  EXPECT_EQ(game.Count("music on"), 0);

  card.Update(2.0f, 1.0f);
  EXPECT_EQ(game.Count("music on"), 0);
  card.Update(2.25f, 0.25f);
  card.Update(2.5f, 0.25f);
  // One call for each of the two updates: the card asks for the music on every step once its end
  // is near, not just once. At 2.0 it had not begun to.
  EXPECT_EQ(game.Count("music on"), 2);

  card.Deinit(true);
  EXPECT_TRUE(scene->visible);
  EXPECT_TRUE(hud->bHUDShown);
}

TEST_F(StagingFlowTest, GameOverCardDrawsItsTextCentredAndHidesTheScene) {
  NEntity player;
  HUDComponent* hud = player.AddComponent<HUDComponent>();
  game.player = player.GetHandle();
  Staging_GameOver card;
  card.Init();
  EXPECT_FALSE(scene->visible);
  EXPECT_FALSE(hud->bHUDShown);
  card.Update(1.0f, 1.0f);
  // "GAME OVER": 9 characters of 8 pixels.
  EXPECT_EQ(Drawn(), std::vector<std::string>{"92,120:GAME OVER"});
}

// The title card's restore, from a "defaultsave" written to disk first.
TEST_F(StagingFlowTest, TitleCardRestoresTheChosenCheckpointFromDisk) {
  // The lives differ in each package (2, -1 and 3), so the value found in the live set tells which
  // checkpoint was restored.
  const NSerialDataPackage death = PlayerPackage("2", "40"), gameOverDeath = PlayerPackage("-1", "40"),
                           gameOver = PlayerPackage("3", "5");
  const struct Case {
    const char* name;
    // A null pointer here or in gameOver leaves that set out of the written save.
    const NSerialDataPackage* death;
    const NSerialDataPackage* gameOver;
    const char* liveLives;  // the player's lives in the live set afterwards; "" none
    // Compared in order, so a restore step that moves fails as well as one that is missing. The
    // last entry shows the seed choice: "seed step" for the death set, "seed clock" for the
    // game-over set.
    std::vector<std::string> calls;
  } kCases[] = {
      {"a death set", &death, &gameOver, "2",
       {"clear dynamic", "records", "map data", "forget player", "session", "loot", "world", "seed step"}},
      {"a game-over save", &gameOverDeath, &gameOver, "3",
       {"clear dynamic", "records", "map data", "forget player", "session", "loot", "world", "seed clock"}},
      {"only one set", &death, nullptr, "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteCheckpoints(c.death, c.gameOver);
    // Drops whatever writing the checkpoints logged, leaving the card's own calls.
    game.calls.clear();
    Staging_LevelTitleCard card(true, -1.0f);
    card.Init();
    bool found = false;
    const NSerialDataPackage& live = Saves()->GetSerialData(kPlayer, &found);
    EXPECT_EQ(found ? SavedValue(live, "Lives") : std::string(), c.liveLives);
    // Init also turns the music off, which is no part of the restore and would upset the
    // comparison, above all in the row that expects no calls.
    game.calls.erase(std::remove(game.calls.begin(), game.calls.end(), "music off"), game.calls.end());
    EXPECT_EQ(game.calls, c.calls);
  }
}

TEST_F(StagingFlowTest, ADamagedSaveOnlyMeansNoCheckpointToRestore) {
  const NSerialDataPackage death = PlayerPackage("2", "40"), gameOver = PlayerPackage("3", "5");
  WriteCheckpoints(&death, &gameOver);
  const NString path = Saves()->GetNSDFilename(NPlayerProfile(H("slot1")), DefaultSave(), false);
  std::string bytes;
  {
    std::ifstream in(path.text, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Makes sure both cuts below really shorten the file: the second keeps 24 bytes before its
  // forged count.
  ASSERT_GT(bytes.size(), 40u);
  // Cut in the middle of the packages, then forged counts.
  for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 24) + "\xff\xff\xff\x7f"}) {
    // The stream is a temporary, destroyed at the end of this statement, so the damaged bytes are
    // flushed and the file closed before the card reads it.
    std::ofstream(path.text, std::ios::binary | std::ios::trunc) << damaged;
    game.calls.clear();
    // Empties the live set, so a player found after Init could only have come from the damaged
    // file.
    Saves()->ClearMemory();
    Staging_LevelTitleCard card(false, -1.0f);
    card.Init();
    EXPECT_EQ(game.Count("world"), 0);
    EXPECT_FALSE(Saves()->HasSerialData(kPlayer));
    // The card still starts as usual, from full black.
    EXPECT_FLOAT_EQ(Fade(), 1.0f);
  }
}

// A player with no lives left is killed: the death staging the player's
// death handler gets leads to the game-over card, the save and the title.
TEST_F(StagingFlowTest, DeathWithNoLivesEndsInAGameOverSaveAndTheTitleMenu) {
  // Register is to install its own interface here, so the current one is put aside, the slot
  // emptied, and the old one set back at the end.
  PlayerGameInterface* before = PlayerGameInterface::Instance;
  PlayerGameInterface::SetInstance(nullptr);
  SequenceComponents::Register();
  ASSERT_NE(PlayerGameInterface::Instance, nullptr);

  NEntity player;
  player.AddComponent<LivesComponent>()->Lives = 0;
  player.AddComponent<PlayTimeComponent>()->PlayTime = 33.0f;
  game.player = player.GetHandle();
  // The player's saved state as it stands at the game over.
  Saves()->SetSerialData(kPlayer, PlayerPackage("-1", "33"));

  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  ASSERT_TRUE(subroutines->RunSubroutine(PlayerGameInterface::Instance->NewDeathStaging(player.GetHandle()),
                                         NHashedString(), -1));
  EXPECT_TRUE(subroutines->IsSubroutineRunning(H("Death and Dying")));
  // A step of the full 1.15 s ends the dying, and the next sequence is already running when Update
  // returns.
  subroutines->Update(0.0f, 1.15f, 2);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Death and Dying")));
  EXPECT_TRUE(subroutines->IsSubroutineRunning(H("Game Over Card")));
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Level Title Card")));

  subroutines->Update(0.0f, 1.0f, 4);
  // The two steps add up to the card's 2.8 s.
  subroutines->Update(0.0f, 1.8f, 4);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Game Over Card")));
  EXPECT_EQ(LivesOnDisk("checkpoint_death"), "-1");
  EXPECT_EQ(game.Count("reset true"), 1);
  EXPECT_EQ(game.Count("title menu"), 1);
  // The title menu may still be opening or already be on the stack, depending on how far the menu
  // manager has got.
  EXPECT_TRUE(NMenuMgr::GetInstance()->IsAnyMenuOpening() || NMenuMgr::GetInstance()->Stack.size() == 1);

  SequenceComponents::Withdraw();
  EXPECT_EQ(PlayerGameInterface::Instance, nullptr);
  PlayerGameInterface::SetInstance(before);
}

TEST_F(StagingFlowTest, DeathWithALifeLeftRunsTheCardThenTheIntroWhichWritesTheCheckpoint) {
  NEntity player;
  player.AddComponent<LivesComponent>()->Lives = 1;
  game.player = player.GetHandle();
  Saves()->SetSerialData(kPlayer, PlayerPackage("1", "10"));

  NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
  subroutines->RunSubroutine(new Staging_Death(player.GetHandle()), NHashedString(), -1);
  subroutines->Update(0.0f, 1.15f, 2);
  ASSERT_TRUE(subroutines->IsSubroutineRunning(H("Level Title Card")));
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Game Over Card")));
  // The card runs in the render phase only.
  subroutines->Update(0.0f, 5.0f, 2);
  // The 5 s passed in phase 2 would have outlasted the card's 2.8 s had they counted.
  EXPECT_TRUE(subroutines->IsSubroutineRunning(H("Level Title Card")));
  subroutines->Update(0.0f, 2.8f, 4);
  ASSERT_TRUE(subroutines->IsSubroutineRunning(H("Level Intro")));
  // Neither the dying nor the card has written a checkpoint; that waits until the end of the
  // intro.
  EXPECT_EQ(LivesOnDisk("checkpoint_death"), "none");
  EXPECT_EQ(game.Count("pending all"), 0);

  subroutines->Update(0.0f, 0.65f, 2);
  EXPECT_FALSE(subroutines->IsSubroutineRunning(H("Level Intro")));
  EXPECT_EQ(game.Count("pending all"), 1);
  EXPECT_EQ(LivesOnDisk("checkpoint_death"), "1");
  EXPECT_FLOAT_EQ(Fade(), 0.0f);
}

// Finishing early (quitting, finishing everything) must not start what the
// normal end starts, nor write a checkpoint of a world being torn down.
TEST_F(StagingFlowTest, EarlyFinishesStartNothingAndWriteOnlyTheGameOver) {
  const struct Case {
    const char* name;
    std::function<NSubroutine*()> make;
    const char* lives;  // "checkpoint_death" on disk afterwards
  } kCases[] = {
      {"Death and Dying", [] { return new Staging_Death(NHandle()); }, "none"},
      {"Game Over Card", [] { return new Staging_GameOver(); }, "-1"},
      {"Level Title Card", [] { return new Staging_LevelTitleCard(false, -1.0f); }, "none"},
      {"Level Intro", [] { return new Staging_LevelIntro(); }, "none"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new manager for each case, so no sequence or record is left from the one before.
    NSubroutineMgr::DestroyInstance();
    // Without this the "-1" written by the game-over case would still be on disk for the two cases
    // after it, which expect "none".
    Saves()->Delete(NPlayerProfile(H("slot1")), DefaultSave());
    Saves()->ClearMemory();
    // Must follow ClearMemory, which would drop it. It gives every case a player that could be
    // saved, so "none" means that nothing was written.
    Saves()->SetSerialData(kPlayer, PlayerPackage("-1", "1"));
    game.calls.clear();
    NSubroutineMgr* subroutines = NSubroutineMgr::GetInstance();
    subroutines->RunSubroutine(c.make(), NHashedString(), -1);
    subroutines->FinishAllSubroutines(false);
    // No records left means the finished sequence did not chain to a successor.
    EXPECT_EQ(subroutines->Records.size(), 0u);
    EXPECT_EQ(LivesOnDisk("checkpoint_death"), c.lives);
    EXPECT_EQ(game.Count("reset true"), 0);
    EXPECT_EQ(game.Count("title menu"), 0);
    EXPECT_EQ(game.Count("pending all"), 0);
  }
}

}  // namespace
