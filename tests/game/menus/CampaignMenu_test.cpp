// The paged new-game lists: pages of six numbered entries with paging that
// wraps around, paging widgets parked off screen on a single page, long
// names shrunk to fit, and an empty list that stays safe to use.
#include "game/menus/CampaignMenu.h"

#include "engine/core/NText.h"
#include "game/menus/CharSelMenu.h"
#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

class CampaignMenuTest : public GameMenuTest {
 protected:
  // A map list of n entries "Map 1".."Map n", built afresh.
  static MapSelectMenu* Maps(int n, bool withEntry = true) {
    auto* menu = new MapSelectMenu(NString("no such campaign.xdd"));
    for (int i = 0; i < n; ++i) {
      EnumeratedMap m;
      m.Name = NString(::Text("Map %d", i + 1));
      m.HasEntry = withEntry;
      menu->Entries.push(m);
      menu->Names.push(m.Name);
    }
    menu->SetUpButtons(true);
    return menu;
  }
  static int EntryButtons(const NGameMenu& menu) { return int(menu.Buttons.size()) - PagedListMenu::kFixedWidgets; }
};

TEST_F(CampaignMenuTest, PagesAndPagingWidgetsFollowTheCount) {
  struct Case {
    int count;
    int pages;
    int lastPageEntries;
    bool single;
  };
  const Case kCases[] = {{0, 0, 0, true}, {6, 1, 6, true}, {7, 2, 1, false}, {12, 2, 6, false}, {13, 3, 1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    std::unique_ptr<MapSelectMenu> menu(Maps(c.count));
    EXPECT_EQ(menu->GetNumPages(), c.pages);
    ASSERT_GE(menu->Buttons.size(), 5u);
    EXPECT_EQ(Text(menu->Buttons[0]), GameString("MapSelectMenu", "Back"));
    EXPECT_EQ(menu->Buttons[0]->Pin, Pin_BottomLeft);
    EXPECT_EQ(Text(menu->Buttons[4]), GameString("MapSelectMenu", "Select"));
    EXPECT_EQ(menu->Buttons[4]->Pin, Pin_TopCenter);
    // The paging widgets: buttons far below the screen only when paging is possible.
    const float pagingY = c.single ? 10640.0f : 640.0f;
    for (unsigned i : {1u, 2u, 3u}) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(menu->Buttons[i]->Location.y, pagingY);
      EXPECT_EQ(menu->Buttons[i]->Selectable(), !c.single && i != 3);
    }
    EXPECT_EQ(menu->Buttons[1]->Pin, Pin_MiddleLeft);
    EXPECT_EQ(menu->Buttons[2]->Pin, Pin_MiddleRight);
    EXPECT_FLOAT_EQ(menu->Buttons[2]->Location.x, 976);
    if (c.count == 0) continue;
    EXPECT_EQ(EntryButtons(*menu), c.count < 6 ? c.count : 6);
    EXPECT_EQ(Text(menu->Buttons[3]), "1 / " + std::to_string(c.pages));
    menu->Page = c.pages - 1;
    menu->SetUpButtons(false);
    EXPECT_EQ(EntryButtons(*menu), c.lastPageEntries);
    EXPECT_EQ(Text(menu->Buttons[3]), std::to_string(c.pages) + " / " + std::to_string(c.pages));
  }
}

TEST_F(CampaignMenuTest, EntriesAreNumberedRowsFromTheTop) {
  std::unique_ptr<MapSelectMenu> menu(Maps(8));
  menu->Page = 1;
  menu->SetUpButtons(false);
  ASSERT_EQ(EntryButtons(*menu), 2);
  // Rows 0.85 of a 0.8-scaled 56-unit line apart.
  const float kPitch = 56 * 0.8f * 0.85f;
  for (int row = 0; row < 2; ++row) {
    const NMenuButton* b = menu->Buttons[unsigned(5 + row)];
    EXPECT_EQ(Text(b), std::to_string(7 + row) + ". Map " + std::to_string(7 + row));
    EXPECT_EQ(b->Pin, Pin_MiddleLeft);
    EXPECT_FLOAT_EQ(b->Location.x, 48);
    EXPECT_NEAR(b->Location.y, 128 + row * kPitch, 1e-3);
  }
}

TEST_F(CampaignMenuTest, PagingWrapsAroundBothWays) {
  Open(Maps(13));
  auto* menu = Top<MapSelectMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->SelectedIndex, 5);
  menu->Select(1);
  Send(MenuMsg_Accept);
  EXPECT_EQ(menu->Page, 2);
  EXPECT_EQ(Text(menu->Buttons[3]), "3 / 3");
  EXPECT_EQ(EntryButtons(*menu), 1);
  menu->Select(2);
  Send(MenuMsg_Accept);
  EXPECT_EQ(menu->Page, 0);
  Send(MenuMsg_Accept);
  EXPECT_EQ(menu->Page, 1);
  EXPECT_EQ(menu->SelectedIndex, 2);
}

TEST_F(CampaignMenuTest, AnEntryOnTheSecondPageChoosesThatEntry) {
  Open(Maps(7));
  auto* menu = Top<MapSelectMenu>();
  ASSERT_NE(menu, nullptr);
  menu->Select(2);
  Send(MenuMsg_Accept);
  menu->Select(5);
  EXPECT_EQ(menu->SelectedEntry(), 6);
  EXPECT_EQ(Text(menu->InfoLine(menu->SelectedEntry())), "Map 7");
  Send(MenuMsg_Accept);
  EXPECT_EQ(Text(vgame.EntryMapOverride), "Map 7");
  EXPECT_NE(Top<CharSelMenu>(), nullptr);
  EXPECT_EQ(Depth(), 2);
  // Back returns to the map list, whose page is rebuilt.
  Top<CharSelMenu>()->Select(0);
  Send(MenuMsg_Accept);
  ASSERT_EQ(Top<MapSelectMenu>(), menu);
  EXPECT_EQ(menu->Page, 1);
  EXPECT_EQ(EntryButtons(*menu), 1);
}

TEST_F(CampaignMenuTest, CancelAndBackEachCloseTheList) {
  for (bool useBack : {false, true}) {
    SCOPED_TRACE(useBack);
    Open(Maps(3));
    if (useBack) {
      Top<MapSelectMenu>()->Select(0);
      Send(MenuMsg_Accept);
    } else {
      Send(MenuMsg_Cancel);
    }
    EXPECT_EQ(Depth(), 0);
  }
}

TEST_F(CampaignMenuTest, AWideNameShrinksToTheRowWidth) {
  std::unique_ptr<MapSelectMenu> menu(Maps(0));
  EnumeratedMap wide;
  wide.Name = NString(std::string(60, 'W').c_str());
  wide.HasEntry = true;
  EnumeratedMap narrow;
  narrow.Name = NString("Short");
  narrow.HasEntry = false;
  // Narrow enough alone, too wide with the missing-data marker.
  EnumeratedMap marked;
  marked.Name = NString(std::string(20, 'M').c_str());
  marked.HasEntry = false;
  for (const EnumeratedMap& m : {wide, narrow, marked}) {
    menu->Entries.push(m);
    menu->Names.push(m.Name);
  }
  menu->SetUpButtons(true);
  const NMenuButton* w = menu->Buttons[5];
  const NMenuButton* n = menu->Buttons[6];
  const NMenuButton* m = menu->Buttons[7];
  // The test font: 8 units a character at a line height of 16, so 0.8 of a
  // 56-unit line draws 22.4 units a character; "1. " and 60 letters are far
  // wider than 928, and so are "3. ", 20 letters and the 25 of the marker.
  EXPECT_NEAR(w->Bounds.width, PagedListMenu::kMaxEntryWidth, 0.01);
  EXPECT_FLOAT_EQ(n->Scale, 0.8f * 56 / 16);
  EXPECT_EQ(Text(n), "2. Short [MISSING MAP ENTRY DATA]");
  EXPECT_NEAR(m->Bounds.width, PagedListMenu::kMaxEntryWidth, 0.01);
  EXPECT_EQ(Text(m), "3. " + std::string(20, 'M') + " [MISSING MAP ENTRY DATA]");
}

TEST_F(CampaignMenuTest, AnEmptyListSaysSoAndChoosesNothing) {
  Open(Maps(0));
  auto* menu = Top<MapSelectMenu>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Buttons.size(), 6u);
  EXPECT_EQ(Text(menu->Buttons[5]), GameString("MapSelectMenu", "Empty"));
  EXPECT_FALSE(menu->Buttons[5]->Selectable());
  EXPECT_EQ(menu->SelectedIndex, 0);
  // Even forced onto the entry rows, nothing is read past the list.
  menu->Select(5);
  EXPECT_EQ(menu->SelectedEntry(), -1);
  Send(MenuMsg_Frame);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Depth(), 1);
  EXPECT_EQ(vgame.EntryMapOverride.length, 0);
}

TEST_F(CampaignMenuTest, TheShippedCampaignIsListedByItsName) {
  CampaignMenu menu;
  ASSERT_GE(menu.Entries.size(), 1u);
  unsigned sidra = menu.Entries.size();
  for (unsigned i = 0; i < menu.Entries.size(); ++i)
    if (Text(menu.Entries[i].FileName) == "ZT_Vorlik Sidra.xdd") sidra = i;
  ASSERT_LT(sidra, menu.Entries.size());
  EXPECT_GT(menu.Names[sidra].length, 0);
  EXPECT_EQ(Text(menu.Buttons[5 + sidra]).substr(0, 3), std::to_string(sidra + 1) + ". ");
}

TEST_F(CampaignMenuTest, ChoosingACampaignMakesItTheGamesAndListsItsMaps) {
  auto* menu = new CampaignMenu();
  ASSERT_GE(menu->Entries.size(), 1u);
  const std::string file = Text(menu->Entries[0].FileName);
  Open(menu);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Text(vgame.CampaignFile), file);
  auto* maps = Top<MapSelectMenu>();
  ASSERT_NE(maps, nullptr);
  NUtilVector<EnumeratedMap> expected;
  CampaignEnumeration::EnumerateMaps(NString(file.c_str()), expected);
  EXPECT_EQ(maps->Entries.size(), expected.size());
}

}  // namespace
