// Lives through a real save file, and play time by the frame.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NTickable.h"
#include "game/player/LivesComponent.h"
#include "game/player/PlayTimeComponent.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using namespace player_test;

class LivesPlayTimeTest : public PlayerTest {};

TEST_F(LivesPlayTimeTest, LivesComeFromTheDefinitionThenTheSave) {
  // The process id keeps test runs going on at the same time from writing to each other's file.
  const std::string path = testing::TempDir() + "lives_" + std::to_string(::getpid()) + ".nsd";
  // Start without saved records, so the first build can take its lives only from the definition.
  NSerialResource::DestroyInstance();
  // Both builds below use this one definition, so they share the GUID and the default of 3 lives.
  Define("Hero", {Node("GUID", {{"GUID", "7A7A"}}), Node("Lives", {{"Default", "3"}}), Node("PlayTime")});
  NEntity* hero = NEntityFactory::BuildEntity(H("Hero.ndd"), H("NPlainEntity"));
  ASSERT_NE(hero, nullptr);
  LivesComponent* lives = hero->GetComponent<LivesComponent>();
  ASSERT_NE(lives, nullptr);
  EXPECT_EQ(lives->Lives, 3);
  EXPECT_EQ(lives->StartingLives, 3);
  // Values unlike the fresh ones: 1 against the default 3, and a play time other than 0. After
  // loading, they can be told apart from a newly defined hero.
  lives->Lives = 1;
  hero->GetComponent<PlayTimeComponent>()->PlayTime = 12.5f;

  // Two stages: the entity is first saved into the serial resource, then the resource is written
  // to disk. In the other order the file would lack the hero.
  NEntityFactory::SaveEntity(hero);
  ASSERT_TRUE(NSerialResource::GetInstance()->SaveToDisk(path.c_str()));
  NEntityFactory::UnlistEntity(hero);
  delete hero;
  // Dropping the resource held in memory leaves the file as the only source for the second build.
  NSerialResource::DestroyInstance();
  ASSERT_TRUE(NSerialResource::GetInstance()->LoadFromDisk(path.c_str()));

  NEntity* loaded = NEntityFactory::BuildEntity(H("Hero.ndd"), H("NPlainEntity"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetComponent<LivesComponent>()->Lives, 1);
  // StartingLives still follows the definition, while Lives follows the save: 3 against 1.
  EXPECT_EQ(loaded->GetComponent<LivesComponent>()->StartingLives, 3);
  EXPECT_FLOAT_EQ(loaded->GetComponent<PlayTimeComponent>()->PlayTime, 12.5f);

  NSerialResource::DestroyInstance();
  std::remove(path.c_str());
}

TEST_F(LivesPlayTimeTest, ADefaultThatIsNoNumberReadsAsItsIntegerConversion) {
  // Text without leading digits converts to 0, and a missing Default gives 0 as well, so neither
  // case falls back to some other number of lives.
  NEntity* a = Build({Node("Lives", {{"Default", "lots"}})});
  EXPECT_EQ(a->GetComponent<LivesComponent>()->Lives, 0);
  NEntity* b = Build({Node("Lives")});
  EXPECT_EQ(b->GetComponent<LivesComponent>()->Lives, 0);
  EXPECT_EQ(b->GetComponent<LivesComponent>()->StartingLives, 0);
}

// The engine tick adds the frame delta while the player is in control; the
// game step adds nothing.
TEST_F(LivesPlayTimeTest, PlayTimeGrowsByTheFrameOnlyWhileThePlayerActs) {
  TestPlayer* player = MakePlayer(128, 104, {Node("PlayTime")});
  PlayTimeComponent* time = player->GetComponent<PlayTimeComponent>();
  NEntity* other = Build({Node("PlayTime")});
  NTickableManager* ticks = NTickableManager::GetInstance();

  // The second argument picks the kind of tick: 1 adds its delta, while 2 and 4 below leave the
  // total at 0.25.
  ticks->Tick(0.25f, 1);
  EXPECT_FLOAT_EQ(time->PlayTime, 0.25f);
  ticks->Tick(0.5f, 2);
  ticks->Tick(0.5f, 4);
  EXPECT_FLOAT_EQ(time->PlayTime, 0.25f);

  Start("Room Transition");
  ticks->Tick(0.25f, 1);
  EXPECT_FLOAT_EQ(time->PlayTime, 0.25f);
  NSubroutineMgr::GetInstance()->FinishSubroutine(NHashedString("Room Transition"));

  player->indisposed = true;
  ticks->Tick(0.25f, 1);
  EXPECT_FLOAT_EQ(time->PlayTime, 0.25f);
  player->indisposed = false;
  // Counting resumes from the old total, 0.25 + 0.125 = 0.375, so the time spent held is neither
  // added later nor lost from what was there. These fractions are exact in binary.
  ticks->Tick(0.125f, 1);
  EXPECT_FLOAT_EQ(time->PlayTime, 0.375f);

  EXPECT_FLOAT_EQ(other->GetComponent<PlayTimeComponent>()->PlayTime, 0.0f) << "not a player";
}

}  // namespace
