// Map loading builds the player the map needs from the default hero's two
// definitions: an overworld map swaps a side-view player for an overworld
// one and back, a map of the same kind keeps the player it has, and the map
// defaults are taken only when there is a player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/logic/GenericData.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicServices.h"
#include "game/frame/VorlikGame.h"
#include "game/player/MapPlayer.h"
#include "game/player/Player.h"
#include "game/world/WorldSmallComponents.h"
#include "tests/game/actors/GameChainTestSupport.h"
#include "tests/game/world/CampaignTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using campaign_test::Node;

class PlayerKindTest : public actor_test::GameChainTest {
 protected:
  PlayerKindTest() : GameChainTest(trov_test::RuntimeDir()) {}
  void SetUp() override {
    GameChainTest::SetUp();
    NLogicServices::Install();
    // The world folder's components, the room's tune among them.
    WorldSmallComponents::Register();
    game.PreSelectZeroContent();
    game.CampaignMaps.push(Node("Map", {{"Name", "Caves"}}));
    game.CampaignMaps.push(
        Node("Map", {{"Name", "Shore"}}, {Node("Metadata", {}, {Node("BGMusic", {{"Name", "shore.nm2"}})})}));
    game.CampaignMaps.push(Node("Map", {{"Name", "Island"}},
                                {Node("Metadata", {},
                                      {Node("Overworld"), Node("BGMusic", {{"Name", "island.nm2"}}),
                                       Node("Underwater", {{"Toxic", "True"}})})}));
  }
  void TearDown() override {
    // The factory owns the player; the fixture's teardown deletes it.
    game.PlayerEntity = nullptr;
    GameChainTest::TearDown();
    WorldSmallComponents::Withdraw();
    // A destroyed player leaves its data under its fixed GUID; the next test
    // starts without it.
    NSerialResource::DestroyInstance();
    NLogicServices::Release();
  }
  campaign_test::RecordingWorld world;
  VorlikGame game;
};

TEST_F(PlayerKindTest, AnOverworldMapSwapsThePlayerAndAMapOfTheSameKindKeepsIt) {
  struct Step {
    const char* map;
    bool overworld;
    bool samePlayer;
    const char* music;
    bool underwater, toxic;
  };
  const Step kSteps[] = {
      {"Caves", false, false, "", false, false},         {"shore", false, true, "shore.nm2", false, false},
      {"Island", true, false, "island.nm2", true, true}, {"ISLAND", true, true, "island.nm2", true, true},
      {"Caves", false, false, "", false, false},
  };
  NEntity* before = nullptr;
  NHandle beforeHandle;
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.map);
    EXPECT_TRUE(game.LoadMap(NString(s.map)));
    NEntity* player = game.PlayerEntity;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->IsA(MapPlayer::StaticGetClassName()), s.overworld);
    EXPECT_EQ(player->IsA(Player::StaticGetClassName()), !s.overworld);
    // Either kind plays its map's tune.
    EXPECT_NE(player->GetComponent<BGMusicComponent>(), nullptr);
    if (before) {
      EXPECT_EQ(player == before && player->GetHandle() == beforeHandle, s.samePlayer);
      // The player's GUID is fixed, so its handle follows whichever player
      // stands now; a swapped one is gone from the factory's list.
      EXPECT_EQ(static_cast<NRTTIBase*>(beforeHandle), static_cast<NRTTIBase*>(player));
      int players = 0;
      for (auto& entry : NEntityFactory::AllEntities) players += entry.key->IsA(PlayerBase::StaticGetClassName());
      EXPECT_EQ(players, 1);
    }
    EXPECT_EQ(std::string(game.World.DefaultBGMusic.text), s.music);
    EXPECT_EQ(game.World.DefaultUnderwater, s.underwater);
    EXPECT_EQ(game.World.DefaultToxic, s.toxic);
    before = player;
    beforeHandle = player->GetHandle();
  }
}

TEST_F(PlayerKindTest, WithoutABuildablePlayerTheDefaultsStayAsTheyWere) {
  // The side-view hero's definition makes a Player, which is not taken as
  // the overworld player.
  game.OverworldCharacterFile = "VK_Arlo.ndd";
  game.World.DefaultBGMusic = "kept";
  EXPECT_TRUE(game.LoadMap(NString("Island")));
  EXPECT_EQ(game.PlayerEntity, nullptr);
  EXPECT_EQ(std::string(game.World.DefaultBGMusic.text), "kept");
  EXPECT_FALSE(game.World.DefaultUnderwater);
}

TEST_F(PlayerKindTest, SelectingTheDefaultCampaignInitialisesThePlayerAndKeepsItsKind) {
  ASSERT_TRUE(game.LoadMap(NString("Caves")));
  NEntity* player = game.PlayerEntity;
  ASSERT_NE(player, nullptr);
  GenericData ammo;
  ASSERT_TRUE(NLogicCore::GetDataFromHandle(player->GetHandle(), NHashedString("Ammo"), ammo));
  EXPECT_EQ(ammo.GetInt(), 0);
  game.SelectCampaign(game.CampaignFile);
  // The campaign's "InitPlayer" ran on the same player.
  EXPECT_EQ(game.PlayerEntity, player);
  ASSERT_TRUE(NLogicCore::GetDataFromHandle(player->GetHandle(), NHashedString("Ammo"), ammo));
  EXPECT_EQ(ammo.GetInt(), 5);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"flush", "session", "flush"}));
}

TEST_F(PlayerKindTest, ARoomLoadCommitsMapAndRoomOfTheCurrentCampaign) {
  ASSERT_TRUE(game.LoadMap(NString("Caves")));
  world.calls.clear();
  game.PrimaryRoomLoad(NString("Shore"), POINT(2, 1), NHashedString("West Door"), 257);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"pending Shore 2,1", "commit PrimaryRoomLoad 257"}));
}

}  // namespace
