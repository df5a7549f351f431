/*
 * Checks the game's build tag and how its single object shares the NCore::Instance slot with its
 * base classes: GetInstance fills an empty slot, returns the same object after that, and gives
 * null when an object of another class holds the slot.
 */
#include "game/frame/VorlikMain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/NVersionInfo.h"
#include "game/frame/VorlikGame.h"
#include "tests/support/TestCore.h"

namespace {

TEST(VorlikMainTest, TheBuildTagIsTheGamesNameInTheEnginesForm) {
  EXPECT_STREQ(Vorlik_Info::GetConfigString(), "Vorlik:  _VELM _FINALRELEASE _PLAT_LINUX\r\n");
  // The same tail as every engine library's tag.
  const char* engine = TROV_Game_Info::GetConfigString();
  // Both tails start at the colon, so only the name before it may differ between the two tags.
  const char* tail = std::strchr(engine, ':');
  ASSERT_NE(tail, nullptr);
  EXPECT_STREQ(std::strchr(Vorlik_Info::GetConfigString(), ':'), tail);
}

TEST(VorlikMainTest, GetInstanceMakesTheOneGameObjectEvenWhileQuitting) {
  // The slot is static and outlives this test, so the pointer found here is put back at the end.
  NCore* previous = NCore::Instance;
  NCore::Instance = nullptr;
  NCore::WantsToQuit = true;
  VorlikGame* game = VorlikGame::GetInstance();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(NCore::Instance, game);
  EXPECT_EQ(VorlikGame::GetInstance(), game);
  EXPECT_EQ(NBaseGame::GetInstance(), game);
  EXPECT_EQ(NCore::GetInstance(), game);
  delete game;
  EXPECT_EQ(NCore::Instance, nullptr);
  NCore::Instance = previous;
  NCore::WantsToQuit = false;
}

TEST(VorlikMainTest, AnApplicationObjectOfAnotherClassIsNeitherUsedNorReplaced) {
  trov_test::ScopedCore core;
  EXPECT_EQ(VorlikGame::GetInstance(), nullptr);
  char name[] = "vorlik";
  char* argv[] = {name, nullptr};
  // With the slot taken by another class, the program gives up with a nonzero code.
  EXPECT_NE(VorlikMain(1, argv), 0);
  EXPECT_EQ(NCore::Instance, &core);
}

}  // namespace
