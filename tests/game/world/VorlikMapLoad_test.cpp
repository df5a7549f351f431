// Map loading: which palettes a map selects and in what order, where its
// file, colour and metadata come from, the defaults its metadata gives, and
// the default campaign's sample map loaded without a renderer or a player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/world/VorlikCampaign.h"
#include "game/world/VorlikMapLoad.h"
#include "tests/game/world/CampaignTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace campaign_test;

// Lets a test write its definitions as one braced list; push keeps their order, on which the
// selection tests depend.
NUtilVector<NDefFileNode> List(std::initializer_list<NDefFileNode> nodes) {
  NUtilVector<NDefFileNode> out;
  for (const NDefFileNode& n : nodes) out.push(n);
  return out;
}

// Turns engine strings into std::string so that EXPECT_EQ compares whole lists, length and order
// included, and prints both sides when they differ. An empty entry stays in the list as "".
std::vector<std::string> Texts(const NUtilVector<NString>& list) {
  std::vector<std::string> out;
  for (const NString& s : list) out.push_back(s.text);
  return out;
}

// Swatch "a" finds "A" with P2, P1, P2, and "B" finds "b" with P1, a nameless palette and P3;
// dropping repeats and the nameless entry leaves P2, P1, P3. The nameless swatch and "nowhere" add
// nothing, and P9 stays out because only the map "Other" names swatch C.
TEST(MapContent, PalettesAreSelectedOnceInTheOrderOfTheirDefinitions) {
  const NUtilVector<NDefFileNode> maps = List({
      Node("Map", {{"Name", "Cave"}, {"Src", "cave.map"}, {"BackColor", "112233"}},
           {Named("Swatch", "a"), Node("Swatch"), Named("Swatch", "B"), Named("Swatch", "nowhere")}),
      Named("Map", "Other", {Named("Swatch", "C")}),
  });
  const NUtilVector<NDefFileNode> swatches = List({
      Named("Swatch", "A", {Named("Palette", "P2"), Named("Palette", "P1"), Named("Palette", "P2")}),
      Named("Swatch", "b", {Named("Palette", "P1"), Node("Palette"), Named("Palette", "P3")}),
      Named("Swatch", "C", {Named("Palette", "P9")}),
  });
  // These stand in a different order from the names found through the swatches, so the result
  // shows which of the two orders the sheets follow.
  const NUtilVector<NDefFileNode> palettes = List({
      Node("Palette", {{"Name", "P3"}, {"Src", "p3.bmp"}, {"Collision", "p3.col"}}),
      Node("Palette", {{"Name", "p1"}, {"Src", "lower.bmp"}}),
      Node("Palette", {{"Name", "P1"}, {"Src", "p1.bmp"}, {"Custom", "p1.cust"}, {"Animation", "p1.anim"}}),
      Node("Palette", {{"Name", "P2"}, {"Src", "p2.bmp"}}),
      Node("Palette", {{"Name", "P1"}, {"Src", "p1b.bmp"}}),
  });
  const MapContent content = VorlikMapLoad::SelectMapContent(maps, swatches, palettes, NString("cAVE"));
  // Names in swatch order, each once; map and swatch names ignore case.
  EXPECT_EQ(Texts(content.PaletteNames), (std::vector<std::string>{"P2", "P1", "P3"}));
  // Selection follows the palette definitions; "p1" is not "P1", and both
  // "P1" definitions are taken.
  EXPECT_EQ(Texts(content.Sheets), (std::vector<std::string>{"p3.bmp", "p1.bmp", "p2.bmp", "p1b.bmp"}));
  // The side-file lists run parallel to Sheets: a palette without the attribute still takes an
  // entry, an empty one, so that one index means the same palette in all four lists.
  EXPECT_EQ(Texts(content.CollisionFiles), (std::vector<std::string>{"p3.col", "", "", ""}));
  EXPECT_EQ(Texts(content.CustomFiles), (std::vector<std::string>{"", "p1.cust", "", ""}));
  EXPECT_EQ(Texts(content.AnimationFiles), (std::vector<std::string>{"", "p1.anim", "", ""}));
  EXPECT_EQ(std::string(content.MapFile.text), "cave.map");
  EXPECT_EQ(std::string(content.BackColor.text), "112233");
  // Comparing addresses shows that MapNode points into the vector passed in, so that vector has to
  // outlive the content.
  EXPECT_EQ(content.MapNode, &maps[0]);
}

// The two names differ only in case and so count as one map. Swatches are gathered from both
// nodes, S1 and S2, while the file, the colour and the node come from the last match alone.
TEST(MapContent, AMapOfCampaignAndKernelTakesPalettesOfBothAndTheRestFromTheLater) {
  const NUtilVector<NDefFileNode> maps = List({
      Node("Map", {{"Name", "Cave"}, {"Src", "campaign.map"}, {"BackColor", "010203"}},
           {Named("Swatch", "S1")}),
      Node("Map", {{"Name", "CAVE"}, {"Src", "kernel.map"}}, {Named("Swatch", "S2")}),
  });
  const NUtilVector<NDefFileNode> swatches = List(
      {Named("Swatch", "S1", {Named("Palette", "P1")}), Named("Swatch", "S2", {Named("Palette", "P2")})});
  // P2 is defined first although the first map leads to P1, so 2.bmp has to come out ahead of
  // 1.bmp.
  const NUtilVector<NDefFileNode> palettes = List({Node("Palette", {{"Name", "P2"}, {"Src", "2.bmp"}}),
                                                   Node("Palette", {{"Name", "P1"}, {"Src", "1.bmp"}})});
  const MapContent content = VorlikMapLoad::SelectMapContent(maps, swatches, palettes, NString("Cave"));
  EXPECT_EQ(Texts(content.Sheets), (std::vector<std::string>{"2.bmp", "1.bmp"}));
  EXPECT_EQ(std::string(content.MapFile.text), "kernel.map");
  // The later map has no BackColor, and the earlier map's 010203 does not fill the gap.
  EXPECT_EQ(std::string(content.BackColor.text), "");
  EXPECT_EQ(content.MapNode, &maps[1]);
}

// The only map has no Name, so an empty request would pick it if two empty names counted as equal.
TEST(MapContent, NoNameOrAnUnknownNameSelectsNothing) {
  const NUtilVector<NDefFileNode> maps =
      List({Node("Map", {{"Src", "nameless.map"}}, {Named("Swatch", "S")})});
  const NUtilVector<NDefFileNode> swatches = List({Named("Swatch", "S", {Named("Palette", "P")})});
  const NUtilVector<NDefFileNode> palettes = List({Node("Palette", {{"Name", "P"}, {"Src", "p.bmp"}})});
  for (const char* name : {"", "Elsewhere"}) {
    SCOPED_TRACE(name);
    const MapContent content = VorlikMapLoad::SelectMapContent(maps, swatches, palettes, NString(name));
    EXPECT_EQ(content.Sheets.size(), 0u);
    EXPECT_EQ(content.MapFile.length, 0);
    // When nothing matches, MapNode points to a null node instead of being nullptr, so a caller
    // can hand it to ReadMapDefaults without a check of its own.
    ASSERT_NE(content.MapNode, nullptr);
    EXPECT_TRUE(content.MapNode->Null);
    EXPECT_FALSE(VorlikMapLoad::ReadMapDefaults(*content.MapNode).Overworld);
  }
}

// Each flag comes from the presence of a child element, while Toxic is an attribute that is read
// from the Underwater element. Its value must be "true" in any case, so "TRUE" sets it and "yes"
// does not.
TEST(MapContent, MetadataGivesOverworldMusicAndWater) {
  struct Case {
    const char* what;
    // The Metadata element alone; the loop wraps it in a Map node, which is what ReadMapDefaults
    // takes.
    NDefFileNode metadata;
    bool overworld;
    std::string music;
    bool underwater, toxic;
  };
  const Case kCases[] = {
      {"nothing", Node("Metadata"), false, "", false, false},
      {"overworld with music", Node("Metadata", {}, {Node("Overworld"), Named("BGMusic", "tune.nm2")}), true,
       "tune.nm2", false, false},
      {"music without a name", Node("Metadata", {}, {Node("BGMusic")}), false, "", false, false},
      {"underwater", Node("Metadata", {}, {Node("Underwater")}), false, "", true, false},
      {"Toxic TRUE counts", Node("Metadata", {}, {Node("Underwater", {{"Toxic", "TRUE"}})}), false, "", true,
       true},
      {"Toxic yes does not", Node("Metadata", {}, {Node("Underwater", {{"Toxic", "yes"}})}), false, "", true,
       false},
      {"Toxic without Underwater never counts", Node("Metadata", {{"Toxic", "true"}}, {Node("Toxic")}), false,
       "", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const MapDefaults d = VorlikMapLoad::ReadMapDefaults(Node("Map", {}, {c.metadata}));
    EXPECT_EQ(d.Overworld, c.overworld);
    EXPECT_EQ(std::string(d.Music.text), c.music);
    EXPECT_EQ(d.Underwater, c.underwater);
    EXPECT_EQ(d.Toxic, c.toxic);
  }
}

// The default campaign from the data build, with no renderer and no player
// classes: its sample map's atlas is still packed and the palettes placed,
// the map read, and with no player to be had the map defaults stay as they
// were.
class DefaultCampaignLoad : public ::testing::Test {
 protected:
  // The campaign's files are looked up through the stream manager, so the folder has to be
  // registered before a test body selects a campaign.
  void SetUp() override {
    NStreamMgr::GetInstance()->AddSourceFolder((trov_test::RuntimeDir() + "/").c_str());
  }
  // Both managers are singletons that outlive the fixture. The folder is removed by the same
  // string that added it, and the definitions are dropped so that the next test starts without
  // them.
  void TearDown() override {
    NStreamMgr::GetInstance()->RemoveSourceFolder((trov_test::RuntimeDir() + "/").c_str());
    NDefMgr::DestroyInstance();
  }
  // Declared before the game, so it is constructed first and destroyed last; both are destroyed
  // only after TearDown has run.
  RecordingWorld world;
  VorlikGame game;
};

TEST_F(DefaultCampaignLoad, TheSampleMapLoadsItsTwoPalettesSideBySide) {
  game.PreSelectZeroContent();
  game.SelectCampaign(game.CampaignFile);
  EXPECT_EQ(std::string(game.CampaignPrefix.text), "VS_");
  EXPECT_EQ(std::string(game.KernelPrefix.text), "VC_");
  // The campaign starts on its overworld.
  NString map;
  // Starts away from the expected (0, 0), so the check below shows that GetEntryMap wrote the
  // room.
  POINT room(9, 9);
  game.GetEntryMap(game.CampaignFile, map, room);
  EXPECT_EQ(std::string(map.text), "Overworld");
  EXPECT_EQ(room, POINT(0, 0));

  // A marker value: the load would replace it if the map's defaults were applied, and the last
  // check expects it untouched.
  game.World.DefaultBGMusic = "before";
  EXPECT_TRUE(game.LoadMap(NString("Sample")));
  // 128 x 128 tiles and a 64 x 64 sky: 20480 pixels need a side of 256,
  // the sky beside the tiles on the first shelf.
  ASSERT_EQ(game.World.Palettes.size(), 2u);
  // One texel of the 256-wide atlas. The sky's offset of 0.5 is its left edge at texel 128, since
  // 128 / 256 = 0.5.
  const float kUnit = 1.0f / 256.0f;
  EXPECT_FLOAT_EQ(game.World.Palettes[0].AtlasOffsetU, 0.0f);
  EXPECT_FLOAT_EQ(game.World.Palettes[0].AtlasOffsetV, 0.0f);
  EXPECT_FLOAT_EQ(game.World.Palettes[1].AtlasOffsetU, 0.5f);
  EXPECT_FLOAT_EQ(game.World.Palettes[1].AtlasOffsetV, 0.0f);
  // The scale is the same for both sheets although their sizes differ, because it follows from the
  // side of the atlas they share.
  for (const PerPaletteDatum& p : game.World.Palettes) {
    EXPECT_FLOAT_EQ(p.AtlasScaleU, kUnit);
    EXPECT_FLOAT_EQ(p.AtlasScaleV, kUnit);
  }
  // The stride is the sheet's height in tiles of 8 pixels: 128 / 8 = 16 for the cave and 64 / 8 =
  // 8 for the sky.
  EXPECT_EQ(game.World.Palettes[0].CollisionStride, 16);
  EXPECT_EQ(game.World.Palettes[1].CollisionStride, 8);
  EXPECT_TRUE(game.World.HasRoom(POINT(0, 0)));
  EXPECT_EQ(game.World.ClearColor, NColor8(0x10, 0x20, 0x40, 0xFF));
  EXPECT_EQ(game.PlayerEntity, nullptr);
  EXPECT_EQ(std::string(game.World.DefaultBGMusic.text), "before");
}

}  // namespace
