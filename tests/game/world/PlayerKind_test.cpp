// Map loading builds the player the map needs from the default hero's two
// definitions: an overworld map swaps a side-view player for an overworld
// one and back, a map of the same kind keeps the player it has, and the map
// defaults are taken only when there is a player.

#include <gtest/gtest.h>

#include <string>

#include "engine/entity/NEntityFactory.h"
#include "game/frame/VorlikGame.h"
#include "game/player/MapPlayer.h"
#include "game/player/Player.h"
#include "tests/game/actors/GameChainTestSupport.h"
#include "tests/game/world/CampaignTestSupport.h"

namespace {

using campaign_test::Node;

bool Alive(NHandle handle) { return static_cast<NRTTIBase*>(handle) != nullptr; }

class PlayerKindTest : public actor_test::GameChainTest {
 protected:
  PlayerKindTest() : GameChainTest(TROV_TEST_RUNTIME_DIR) {}
  void SetUp() override {
    GameChainTest::SetUp();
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
    if (before) {
      EXPECT_EQ(player == before && player->GetHandle() == beforeHandle, s.samePlayer);
      EXPECT_EQ(Alive(beforeHandle), s.samePlayer);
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

}  // namespace
