// Campaigns: gathering a campaign's and its kernel's nodes, the entry map,
// the prefixes and what selection asks of the world, the room load's skips,
// and listing campaigns, maps and playable characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/deffile/NDefMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/world/VorlikCampaign.h"
#include "tests/game/world/CampaignTestSupport.h"

namespace {

using namespace campaign_test;

std::vector<std::string> Names(const NUtilVector<NDefFileNode>& nodes) {
  std::vector<std::string> out;
  for (const NDefFileNode& node : nodes) out.push_back(node.GetKeyValue(H("Name")).text);
  return out;
}

TEST(CampaignNodes, CampaignEntriesComeBeforeKernelEntries) {
  const NDefFileNode campaign = Root({Node(
      "Campaign", {{"ID", "C"}},
      {Node("Maps", {}, {Named("Map", "Cave"), Named("Town", "NotAMap"), Named("Map", "Shore")}),
       Node("Swatches", {}, {Named("Swatch", "Rock")}), Node("Palettes", {}, {Named("Palette", "P1")})})});
  const NDefFileNode kernel =
      Root({Node("Kernel", {{"ID", "K"}},
                 {Node("Maps", {}, {Named("Map", "Cave")}), Node("Swatches", {}, {Named("Swatch", "Sand")}),
                  Node("Palettes", {}, {Named("Palette", "P1"), Named("Palette", "P2")})})});
  struct Case {
    const char* what;
    const NDefFileNode* kernel;
    std::vector<std::string> maps, swatches, palettes;
  };
  const NDefFileNode noKernel = NDefFileNode::GetDummyNode();
  const NDefFileNode campaignAsKernel = campaign;
  const Case kCases[] = {
      {"a map of both: both nodes, the campaign's first",
       &kernel,
       {"Cave", "Shore", "Cave"},
       {"Rock", "Sand"},
       {"P1", "P1", "P2"}},
      {"no kernel: the campaign's own", &noKernel, {"Cave", "Shore"}, {"Rock"}, {"P1"}},
      {"a kernel file without a Kernel node adds nothing",
       &campaignAsKernel,
       {"Cave", "Shore"},
       {"Rock"},
       {"P1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NUtilVector<NDefFileNode> maps, swatches, palettes;
    maps.push(Named("Map", "left over"));
    VorlikCampaign::GatherNodes(campaign, *c.kernel, maps, swatches, palettes);
    EXPECT_EQ(Names(maps), c.maps);
    EXPECT_EQ(Names(swatches), c.swatches);
    EXPECT_EQ(Names(palettes), c.palettes);
  }
}

TEST(CampaignNodes, AnIdThatCouldLeaveTheDataFolderGivesTheEmptyPrefix) {
  struct Case {
    const char* id;
    const char* prefix;
  };
  const Case kCases[] = {{"", "_"},      {"VS", "VS_"},  {"Vorlik Sidra-2_b", "Vorlik Sidra-2_b_"},
                         {"..", "_"},    {"a/b", "_"},   {"a\\b", "_"},
                         {"tab\there", "_"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    NDefFileNode node;
    node.SetKeyValue(NHashedString("ID"), c.id);
    EXPECT_EQ(std::string(VorlikCampaign::PrefixOf(node, "campaign").text), c.prefix);
  }
}

class CampaignTest : public ::testing::Test {
 protected:
  DefinitionFolder defs;
  RecordingWorld world;
  VorlikGame game;
};

TEST_F(CampaignTest, TheEntryMapIsTheOverrideAtItsOwnEntryElseTheCampaignsEntry) {
  defs.Write(
      "Full.xdd",
      Root({Node("Campaign", {},
                 {Node("Metadata", {}, {Node("Entry", {{"MapName", "Cave"}, {"MapX", "3"}, {"MapY", "-2"}})}),
                  Node("Maps", {},
                       {Node("Map", {{"Name", "Harbour"}}),
                        Node("Map", {{"Name", "Grotto"}},
                             {Node("Metadata", {}, {Node("Entry", {{"MapX", "0"}, {"MapY", "1"}})})}),
                        Node("Map", {{"Name", "Ridge"}},
                             {Node("Metadata", {}, {Node("Entry", {{"MapY", "4"}})})})})})}));
  defs.Write("NameOnly.xdd",
             Root({Node("Campaign", {}, {Node("Metadata", {}, {Node("Entry", {{"MapName", "Shore"}})})})}));
  defs.Write("NoEntry.xdd", Root({Node("Campaign", {}, {Node("Metadata")})}));
  struct Case {
    const char* what;
    const char* campaign;
    const char* override;
    bool component;
    std::string map;
    POINT room;
  };
  const Case kCases[] = {
      {"the campaign's entry", "Full.xdd", "", true, "Cave", POINT(3, -2)},
      {"a chosen map without an entry of its own: room (0, 0)", "Full.xdd", "Harbour", true, "Harbour",
       POINT(0, 0)},
      {"a chosen map starts at its own entry", "Full.xdd", "Grotto", true, "Grotto", POINT(0, 1)},
      {"the map is found ignoring case", "Full.xdd", "grotto", true, "grotto", POINT(0, 1)},
      {"an entry with only a row", "Full.xdd", "Ridge", true, "Ridge", POINT(0, 4)},
      {"a chosen map the campaign does not list: room (0, 0)", "Full.xdd", "Nowhere", true, "Nowhere",
       POINT(0, 0)},
      {"only a map name: room (0, 0)", "NameOnly.xdd", "", true, "Shore", POINT(0, 0)},
      {"no entry: empty, room (0, 0)", "NoEntry.xdd", "", true, "", POINT(0, 0)},
      {"no campaign file: empty, room (0, 0)", "Missing.xdd", "", true, "", POINT(0, 0)},
      {"no world component: both left alone", "Full.xdd", "", false, "untouched", POINT(7, 7)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    world.hasComponent = c.component;
    game.EntryMapOverride = c.override;
    NString map("untouched");
    POINT room(7, 7);
    game.GetEntryMap(NString(c.campaign), map, room);
    EXPECT_EQ(std::string(map.text), c.map);
    EXPECT_EQ(room, c.room);
  }
}

TEST_F(CampaignTest, SelectionGathersNodesSetsPrefixesAndRegistersPreloads) {
  defs.Write(
      "Camp.xdd",
      Root(
          {Node("Campaign", {{"ID", "CA"}},
                {Node("Kernel", {{"Cooked", "Kern.xdd"}}), Node("Maps", {}, {Named("Map", "Cave")}),
                 Node("PreLoad", {}, {Node("Entity", {{"Name", "Rock"}, {"Filename", "Rock Def.ndd"}})})})}));
  defs.Write("Kern.xdd",
             Root({Node("Kernel", {{"ID", "KE"}}, {Node("Maps", {}, {Named("Map", "Shared")})})}));
  defs.Write("Rock Def.ndd", Root({Node("Rocky")}));
  game.GUIDRooms.insert(POINT(1, 2), 0x10u);
  game.SelectCampaign(NString("Camp.xdd"));
  EXPECT_EQ(std::string(game.CampaignPrefix.text), "CA_");
  EXPECT_EQ(std::string(game.KernelPrefix.text), "KE_");
  EXPECT_EQ(Names(game.CampaignMaps), (std::vector<std::string>{"Cave", "Shared"}));
  EXPECT_EQ(game.GUIDRooms.size(), 0u);
  // The short name now stands for the file and its definition is loaded.
  EXPECT_FALSE(NDefMgr::GetInstance()->GetDefByName(H("Rock")).GetChildByName(H("Rocky")).Null);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"session", "flush"}));
}

TEST_F(CampaignTest, AMissingCampaignOrAnUnsafeIdGivesThePrefixUnderscore) {
  defs.Write("Bad.xdd",
             Root({Node("Campaign", {{"ID", "../up"}}, {Node("Kernel", {{"Cooked", "Nowhere.xdd"}})})}));
  for (const char* campaign : {"Missing.xdd", "Bad.xdd"}) {
    SCOPED_TRACE(campaign);
    game.CampaignMaps.push(Named("Map", "stale"));
    game.SelectCampaign(NString(campaign));
    EXPECT_EQ(std::string(game.CampaignPrefix.text), "_");
    EXPECT_EQ(std::string(game.KernelPrefix.text), "_");
    EXPECT_EQ(game.CampaignMaps.size(), 0u);
  }
}

TEST_F(CampaignTest, ARoomLoadWithoutWorldComponentOrPlayerIsSkipped) {
  for (bool component : {false, true}) {
    SCOPED_TRACE(component ? "no player" : "no world component");
    world.hasComponent = component;
    world.calls.clear();
    game.PrimaryRoomLoad(NString("Cave"), POINT(1, 1), NHashedString(), 257);
    EXPECT_TRUE(world.calls.empty());
  }
}

TEST_F(CampaignTest, ZeroContentNamesTheDefaultHeroAndCampaign) {
  game.PreSelectZeroContent();
  EXPECT_EQ(std::string(game.CharacterFile.text), "VK_Arlo.ndd");
  EXPECT_EQ(std::string(game.OverworldCharacterFile.text), "VK_Arlo Overworld.ndd");
  EXPECT_EQ(std::string(game.CampaignFile.text), "ZT_Vorlik Sidra.xdd");
}

std::vector<std::string> Listed(const NUtilVector<EnumeratedCampaign>& list) {
  std::vector<std::string> out;
  for (const EnumeratedCampaign& c : list)
    out.push_back(std::string(c.FileName.text) + (c.HasEntry ? " entry" : ""));
  return out;
}

TEST_F(CampaignTest, CampaignsAreListedAfterWhatTheListHeldKernelsAreNot) {
  defs.Write(
      "A.xdd",
      Root(
          {Node("Campaign", {},
                {Node("Metadata", {}, {Node("Entry", {{"MapName", "M"}, {"MapX", "0"}, {"MapY", "0"}})})})}));
  defs.Write("B.xdd",
             Root({Node("Campaign", {}, {Node("Metadata", {}, {Node("Entry", {{"MapName", "M"}})})})}));
  defs.Write("K.xdd", Root({Node("Kernel", {{"ID", "K"}})}));
  defs.Write("C.ndd", Root({Node("Campaign")}));
  NUtilVector<EnumeratedCampaign> list;
  list.push(EnumeratedCampaign{NString("Earlier.xdd"), false});
  CampaignEnumeration::EnumerateCampaigns(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(std::string(list[0].FileName.text), "Earlier.xdd");
  // The folder's listing order is the file system's; compare the rest as a set.
  std::vector<std::string> rest = Listed(list);
  rest.erase(rest.begin());
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"A.xdd entry", "B.xdd"}));
}

TEST_F(CampaignTest, MapsAreTheCampaignsOwnNamedOnes) {
  defs.Write("Camp.xdd",
             Root({Node("Campaign", {},
                        {Node("Kernel", {{"Cooked", "Kern.xdd"}}),
                         Node("Maps", {},
                              {Node("Map", {{"Name", "Cave"}},
                                    {Node("Metadata", {}, {Node("Entry", {{"MapX", "1"}, {"MapY", "0"}})})}),
                               Node("Map", {{"Src", "nameless.map"}}),
                               Node("Map", {{"Name", "Shore"}},
                                    {Node("Metadata", {}, {Node("Entry", {{"MapX", "1"}})})})})})}));
  defs.Write("Kern.xdd", Root({Node("Kernel", {}, {Node("Maps", {}, {Named("Map", "Shared")})})}));
  NUtilVector<EnumeratedMap> maps;
  maps.push(EnumeratedMap{NString("Earlier"), true});
  CampaignEnumeration::EnumerateMaps(NString("Camp.xdd"), maps);
  std::vector<std::string> got;
  for (const EnumeratedMap& m : maps) got.push_back(std::string(m.Name.text) + (m.HasEntry ? " entry" : ""));
  EXPECT_EQ(got, (std::vector<std::string>{"Earlier entry", "Cave entry", "Shore"}));
}

TEST_F(CampaignTest, CharactersWithoutAPlayerControllerAreRemovedEvenTwoInARow) {
  defs.Write("Hero.ndd", Root({Node("PlayerController")}));
  defs.Write("Rock.ndd", Root({Node("Spatial")}));
  defs.Write("Tree.ndd", Root({Node("Spatial")}));
  defs.Write("Heroine.ndd", Root({Node("Class"), Node("PlayerController")}));
  NUtilVector<NString> names;
  for (const char* name :
       {"Rock.ndd", "Tree.ndd", "Hero.ndd", "Rock.ndd", "Tree.ndd", "Heroine.ndd", "Tree.ndd"})
    names.push(NString(name));
  CampaignEnumeration::KeepPlayableCharacters(names);
  std::vector<std::string> kept;
  for (const NString& n : names) kept.push_back(n.text);
  EXPECT_EQ(kept, (std::vector<std::string>{"Hero.ndd", "Heroine.ndd"}));

  NUtilVector<NString> listed;
  listed.push(NString("Earlier.ndd"));
  CampaignEnumeration::EnumeratePlayableCharacters(listed);
  std::vector<std::string> all;
  for (const NString& n : listed) all.push_back(n.text);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], "Earlier.ndd");
  std::sort(all.begin() + 1, all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"Earlier.ndd", "Hero.ndd", "Heroine.ndd"}));
}

}  // namespace
