// The character select: the playable characters of the tuning file, four to
// a page, and the start of play that commits the chosen campaign's start
// room with the chosen character's files.
#include "game/menus/CharSelMenu.h"

#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NSerialResource.h"
#include "engine/physics/NSpatialComponent.h"
#include "game/player/MapPlayer.h"
#include "game/world/CampaignWorldInterface.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"
#include "tests/game/menus/GameMenuTestSupport.h"
#include "tests/game/menus/WorldPresentSupport.h"

using namespace game_menu_test;

namespace {

class CharSelMenuTest : public GameMenuTest {
 protected:
  void TearDown() override {
    // The tuning file the test put in place of the shipped one goes again.
    NDefMgr::DestroyInstance();
    GameMenuTest::TearDown();
  }
  // Puts a tuning file of these "Character" nodes in the definition cache;
  // each case lists its keys as name, value pairs ending in null.
  static void Tuning(std::initializer_list<std::vector<const char*>> characters) {
    NDefFile file;
    NDefFileNode list;
    list.Name = H("Characters");
    for (const auto& keys : characters) {
      NDefFileNode c;
      c.Name = H("Character");
      for (size_t i = 0; i + 1 < keys.size(); i += 2) c.SetKeyValue(H(keys[i]), keys[i + 1]);
      list.AddChild(c);
    }
    file.Root.AddChild(list);
    NDefMgr::GetInstance()->Files.insert(file, H("_Tuning_Characters.ndd"));
  }
  static CharacterInfo Info(const char* name, const char* definition, const char* mapDef) {
    return CharacterInfo{NString(name), NString(definition), NString(mapDef)};
  }
  static std::string S(const NString& s) { return Text(s); }
};

TEST_F(CharSelMenuTest, EnumerationKeepsCompleteNodesInFileOrder) {
  Tuning({{"Name", "A.B.First", "Definition", "first.ndd", "MapDef", "first map.ndd"},
          {"Name", "A.B.NoDefinition"},
          {"Definition", "nameless.ndd"},
          {"Name", "A.B.Second", "Definition", "second.ndd"}});
  NUtilVector<CharacterInfo> out;
  out.push(Info("stale", "stale.ndd", ""));
  CharSelMenu::EnumerateCharacters(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(S(out[0].Name), "A.B.First");
  EXPECT_EQ(S(out[0].Definition), "first.ndd");
  EXPECT_EQ(S(out[0].MapDef), "first map.ndd");
  EXPECT_EQ(S(out[1].Name), "A.B.Second");
  EXPECT_EQ(out[1].MapDef.length, 0);
}

TEST_F(CharSelMenuTest, AFileWithoutCharactersGivesAnEmptyList) {
  NDefFile file;
  NDefMgr::GetInstance()->Files.insert(file, H("_Tuning_Characters.ndd"));
  NUtilVector<CharacterInfo> out;
  out.push(Info("stale", "stale.ndd", ""));
  CharSelMenu::EnumerateCharacters(out);
  EXPECT_EQ(out.size(), 0u);
}

TEST_F(CharSelMenuTest, TheShippedTuningOffersTwoCharacters) {
  NUtilVector<CharacterInfo> out;
  CharSelMenu::EnumerateCharacters(out);
  ASSERT_EQ(out.size(), 2u);
  CharSelMenu menu(out);
  // Named from the string file, never the placeholder of a missing string.
  EXPECT_EQ(Text(menu.Buttons[5]), "1. " + GameString("CharSelMenu", "Arlo"));
  EXPECT_EQ(Text(menu.Buttons[6]), "2. " + GameString("CharSelMenu", "ArloNoMap"));
}

// The "QuickStart" switch plays as the first listed character; with none
// listed the hook says so and leaves the files as they were.
TEST_F(CharSelMenuTest, TheQuickStartHookTakesTheFirstListedCharacter) {
  ASSERT_NE(VorlikGameFactories::FirstPlayableCharacter, nullptr);
  Tuning({{"Name", "A.B.First", "Definition", "first.ndd", "MapDef", "first map.ndd"},
          {"Name", "A.B.Second", "Definition", "second.ndd"}});
  NString definition("old.ndd"), overworld("old map.ndd");
  ASSERT_TRUE(VorlikGameFactories::FirstPlayableCharacter(definition, overworld));
  EXPECT_EQ(S(definition), "first.ndd");
  EXPECT_EQ(S(overworld), "first map.ndd");

  Tuning({});
  definition = NString("old.ndd");
  EXPECT_FALSE(VorlikGameFactories::FirstPlayableCharacter(definition, overworld));
  EXPECT_EQ(S(definition), "old.ndd");
}

TEST_F(CharSelMenuTest, FiveCharactersArePagesOfFourAndOne) {
  NUtilVector<CharacterInfo> five;
  for (int i = 0; i < 5; ++i) five.push(Info("VorlikMenus.CharSelMenu.Arlo", "VK_Arlo.ndd", ""));
  CharSelMenu menu(five);
  EXPECT_EQ(menu.GetNumPages(), 2);
  ASSERT_EQ(menu.Buttons.size(), 9u);
  EXPECT_TRUE(menu.Buttons[1]->Selectable());
  // Rows a whole 0.8-scaled line apart.
  for (int row = 0; row < 4; ++row)
    EXPECT_NEAR(menu.Buttons[unsigned(5 + row)]->Location.y, 128 + row * 56 * 0.8f, 1e-3);
  menu.NextPage();
  EXPECT_EQ(menu.Buttons.size(), 6u);
  EXPECT_EQ(Text(menu.Buttons[5]).substr(0, 3), "5. ");

  NUtilVector<CharacterInfo> four;
  for (int i = 0; i < 4; ++i) four.push(five[0]);
  CharSelMenu single(four);
  EXPECT_EQ(single.GetNumPages(), 1);
  EXPECT_FALSE(single.Buttons[1]->Selectable());
  EXPECT_FLOAT_EQ(single.Buttons[1]->Location.y, 10640);
}

std::string Str(const NString& s) { return std::string(s.text ? s.text : "", size_t(s.length)); }

// The world's load steps, written down instead of run.
class RecordingLoadSteps : public WorldCommitSteps {
 public:
  RecordingLoadSteps() { SetInstance(this); }
  ~RecordingLoadSteps() override { SetInstance(nullptr); }
  void ClearDynamicEntities() override {}
  void SelectCampaign(NString const& campaign) override { calls.push_back("campaign " + Str(campaign)); }
  void LoadMap(NString const& map) override { calls.push_back("map " + Str(map)); }
  void ApplyDestructionRecord(int, int, int, int) override {}
  void CompileRoom(POINT room, bool) override {
    calls.push_back("room " + std::to_string(room.x) + "," + std::to_string(room.y));
  }
  bool HasPlayerBase() override { return false; }
  void PlacePlayerAt(NHandle) override {}
  std::vector<std::string> calls;
};

class StartOfPlayTest : public CharSelMenuTest {
 protected:
  void SetUp() override {
    CharSelMenuTest::SetUp();
    component = world.AddComponent<WorldComponent>();
    spatial = player.AddComponent<NSpatialComponent>();
    vgame.StaticWorldEntity = &world;
    vgame.PlayerEntity = &player;
    vgame.CampaignFile = NString("ZT_Vorlik Sidra.xdd");
    vgame.CharacterFile = NString("old.ndd");
    vgame.OverworldCharacterFile = NString("old map.ndd");
  }
  void TearDown() override {
    vgame.StaticWorldEntity = nullptr;
    vgame.PlayerEntity = nullptr;
    CharSelMenuTest::TearDown();
  }
  // Opens the list under another menu and chooses the first character.
  void Choose(const CharacterInfo& c) {
    Open(new RecordingMenu("under"));
    NUtilVector<CharacterInfo> list;
    list.push(c);
    Open(new CharSelMenu(list));
    ASSERT_EQ(Mgr()->TopMenu()->SelectedIndex, 5);
    Send(MenuMsg_Accept);
  }

  RecordingLoadSteps commit;
  WorldPresent present;
  WorldEntity world;
  WorldComponent* component = nullptr;
  MapPlayer player;  // any player base
  NSpatialComponent* spatial = nullptr;
};

TEST_F(StartOfPlayTest, ACharacterStartsPlayInTheChosenMap) {
  vgame.EntryMapOverride = NString("Sample");
  spatial->Game_Curr.Position = NVec3(1, 2, 0);
  Choose(Info("VorlikMenus.CharSelMenu.Arlo", "VK_Arlo.ndd", "VK_Arlo Overworld.ndd"));
  EXPECT_EQ(Depth(), 0);
  EXPECT_EQ(S(vgame.CharacterFile), "VK_Arlo.ndd");
  EXPECT_EQ(S(vgame.OverworldCharacterFile), "VK_Arlo Overworld.ndd");
  EXPECT_EQ(component->CurrentLoc.Campaign, H("ZT_Vorlik Sidra.xdd"));
  EXPECT_EQ(component->CurrentLoc.Map, H("Sample"));
  EXPECT_EQ(component->CurrentLoc.Room, POINT(0, 0));
  ASSERT_FALSE(commit.calls.empty());
  EXPECT_EQ(commit.calls.front(), "campaign ZT_Vorlik Sidra.xdd");
  EXPECT_EQ(commit.calls.back(), "room 0,0");
  // Without a debug start the player stands at the room's default place.
  EXPECT_EQ(spatial->Game_Curr.Position, NVec3(128, 120, 0));
}

TEST_F(StartOfPlayTest, WithoutAStartMapPlayStartsAtTheCampaignEntry) {
  vgame.EntryMapOverride = NString();
  Choose(Info("VorlikMenus.CharSelMenu.Arlo", "VK_Arlo.ndd", "VK_Arlo Overworld.ndd"));
  NString map;
  POINT room{-1, -1};
  vgame.GetEntryMap(vgame.CampaignFile, map, room);
  EXPECT_EQ(component->CurrentLoc.Map, map.GetHashed(false));
  EXPECT_EQ(component->CurrentLoc.Room, room);
}

TEST_F(StartOfPlayTest, ACharacterWithoutAnOverworldPlayerClearsTheEarlierOne) {
  vgame.EntryMapOverride = NString("Sample");
  Choose(Info("VorlikMenus.CharSelMenu.ArloNoMap", "VK_Arlo.ndd", ""));
  EXPECT_EQ(component->CurrentLoc.Map, H("Sample"));
  EXPECT_EQ(vgame.OverworldCharacterFile.length, 0);
}

// A character that has no one to walk the overworld is refused an overworld
// start, saying why, and starts on a side-view map.
TEST_F(StartOfPlayTest, ACharacterWithoutAnOverworldPlayerIsRefusedAnOverworldStart) {
  const std::string refusal = GameString("CharSelMenu", "NoOverworldPlayer");
  ASSERT_FALSE(refusal.empty());
  // A campaign entered on its overworld "Fields", with the cave "Grotto".
  const auto node = [](const char* name, std::initializer_list<std::pair<const char*, const char*>> keys,
                       std::initializer_list<NDefFileNode> children) {
    NDefFileNode n;
    n.Name = H(name);
    for (const auto& k : keys) n.SetKeyValue(H(k.first), k.second);
    for (const NDefFileNode& child : children) n.AddChild(child);
    return n;
  };
  NDefFile campaign;
  campaign.Root.AddChild(node(
      "Campaign", {},
      {node("Metadata", {}, {node("Entry", {{"MapName", "Fields"}, {"MapX", "0"}, {"MapY", "0"}}, {})}),
       node("Maps", {},
            {node("Map", {{"Name", "Fields"}}, {node("Metadata", {}, {node("Overworld", {}, {})})}),
             node("Map", {{"Name", "Grotto"}}, {})})}));
  // In the cache in place of the shipped campaign, as the tuning file above.
  NDefMgr::GetInstance()->Files.insert(campaign, H("ZT_Vorlik Sidra.xdd"));
  struct Case {
    const char* name;
    const char* startMap;  // chosen in the map list; empty for the campaign's entry
    const char* mapDef;
    bool starts;
  };
  const Case kCases[] = {
      {"no overworld player, the entry on the overworld", "", "", false},
      {"no overworld player, the overworld chosen", "fields", "", false},
      {"no overworld player, a side-view map chosen", "Grotto", "", true},
      {"an overworld player, the entry on the overworld", "", "VK_Arlo Overworld.ndd", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mgr()->CloseAll(MenuNav_Back);
    commit.calls.clear();
    component->CurrentLoc.Map = NHashedString();
    vgame.EntryMapOverride = NString(c.startMap);
    const CharacterInfo character = Info("VorlikMenus.CharSelMenu.ArloNoMap", "VK_Arlo.ndd", c.mapDef);
    NUtilVector<CharacterInfo> list;
    list.push(character);
    CharSelMenu listed(list);
    EXPECT_EQ(S(listed.InfoLine(0)), c.starts ? std::string() : refusal);

    Choose(character);
    EXPECT_EQ(Depth(), c.starts ? 0 : 2);
    EXPECT_EQ(commit.calls.empty(), !c.starts);
    EXPECT_EQ(component->CurrentLoc.Map != NHashedString(), c.starts);
  }
}

TEST_F(StartOfPlayTest, WithoutAWorldComponentNothingIsCommitted) {
  vgame.StaticWorldEntity = nullptr;
  Choose(Info("VorlikMenus.CharSelMenu.Arlo", "VK_Arlo.ndd", ""));
  EXPECT_TRUE(commit.calls.empty());
  EXPECT_EQ(component->CurrentLoc.Map, NHashedString());
}

TEST_F(CharSelMenuTest, AnEmptyListStartsNothing) {
  RecordingLoadSteps commit;
  Open(new CharSelMenu(NUtilVector<CharacterInfo>()));
  auto* menu = Top<CharSelMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Text(menu->Buttons[5]), GameString("CharSelMenu", "Empty"));
  menu->Select(5);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Depth(), 1);
  EXPECT_TRUE(commit.calls.empty());
}

}  // namespace
