// The engine's options menu: its column of entries with Back last, each
// entry opening a fresh menu from its factory, Back and cancel closing it,
// and a derived menu listing and handling entries of its own.
#include "engine/ui/NDefaultOptionsMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "engine/ui/NDefaultAboutMenu.h"
#include "engine/ui/NDefaultAccessibilityMenu.h"
#include "engine/ui/NDefaultAudioMenu.h"
#include "engine/ui/NDefaultControlsTopMenu.h"
#include "engine/ui/NDefaultGameOptionsMenu.h"
#include "engine/ui/NDefaultLanguageMenu.h"
#include "engine/ui/NDefaultVideoMenu.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace options_menu_test {

using namespace menu_test;

using OptionsMenuTest = EngineMenuTest;

// SetUpButtons is a separate call after construction, as a derived menu's list comes from a
// virtual method that a base constructor could not reach.
NDefaultOptionsMenu* MakeOptions() {
  auto* menu = new NDefaultOptionsMenu();
  menu->SetUpButtons();
  return menu;
}

// Lists nothing of the engine's; one entry of its own, handled after the base.
class GameOptions : public NDefaultOptionsMenu {
 public:
  // The base version is not called, so none of the engine's entries appear. Set withOwn before
  // SetUpButtons, or the entry is missing from the column.
  void AssembleSubMenuData(NUtilVector<NSubMenuDatum>& out) override {
    if (withOwn) out.push(NSubMenuDatum{H("Cheats"), H("Menus"), H("OptionsMenu"), H("Game")});
  }
  // The base gets the name first and returns false for one it does not know, which lets "Cheats"
  // fall through to the counter.
  bool HandleSubMenu(NHashedString name) override {
    if (NDefaultOptionsMenu::HandleSubMenu(name)) return true;
    if (name != H("Cheats")) return false;
    ++own;
    return true;
  }
  bool withOwn = false;
  int own = 0;
};

TEST_F(OptionsMenuTest, TheEntriesStandInAColumnWithBackLast) {
  NDefaultOptionsMenu* menu = MakeOptions();
  Open(menu);
  const char* kNames[] = {"Game", "Video", "Audio", "Controls", "Language", "About", "Back"};
  ASSERT_EQ(menu->Buttons.size(), 7u);
  for (unsigned i = 0; i < 7; ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(menu->Buttons[i]->Name, H(kNames[i]));
    EXPECT_EQ(Text(menu->Buttons[i]), MenuString("OptionsMenu", kNames[i]));
    // Entries are 56 apart and centred on y 384: seven run from 216 to 552, with the fourth at 216
    // + 3 x 56 = 384.
    EXPECT_EQ(menu->Buttons[i]->Location, NVec2(512, 216 + 56.0f * float(i)));
  }
  EXPECT_EQ(menu->Underlays.size(), 1u);
  EXPECT_EQ(menu->SelectedIndex, 0);
}

TEST_F(OptionsMenuTest, EachEntryOpensAFreshMenuFromItsFactory) {
  struct Case {
    const char* name;
    // A type_info cannot be copied, so the case holds a reference; the object lives until the
    // program ends.
    const std::type_info& type;
  };
  // Accessibility has no button in the column above but its name is still handled, so the names
  // are passed to HandleSubMenu directly instead of being selected.
  const Case kCases[] = {{"Game", typeid(NDefaultGameOptionsMenu)},
                         {"Video", typeid(NDefaultVideoMenu)},
                         {"Audio", typeid(NDefaultAudioMenu)},
                         {"About", typeid(NDefaultAboutMenu)},
                         {"Accessibility", typeid(NDefaultAccessibilityMenu)},
                         {"Controls", typeid(NDefaultControlsTopMenu)},
                         {"Language", typeid(NDefaultLanguageMenu)}};
  NDefaultOptionsMenu* menu = MakeOptions();
  Open(menu);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NGameMenu* previous = nullptr;
    // The second visit compares its menu with the first one's address; on the first visit previous
    // is null and the comparison holds trivially.
    for (int visit = 0; visit < 2; ++visit) {
      EXPECT_TRUE(menu->HandleSubMenu(H(c.name)));
      Settle();
      NGameMenu* opened = Mgr()->TopMenu();
      // This stops the test if nothing opened, since the close below would then take away the
      // options menu that later cases need.
      ASSERT_NE(opened, menu);
      // typeid on the object gives its exact class, so a menu merely derived from the expected one
      // would fail.
      EXPECT_EQ(typeid(*opened), c.type);
      EXPECT_NE(opened, previous);
      previous = opened;
      Mgr()->CloseMenu(MenuNav_Back);
      Settle();
      ASSERT_EQ(Mgr()->TopMenu(), menu);
    }
  }
}

TEST_F(OptionsMenuTest, BackAndCancelCloseItAndUnknownNamesChangeNothing) {
  NDefaultOptionsMenu* menu = MakeOptions();
  Open(menu);
  EXPECT_FALSE(menu->HandleSubMenu(H("Cheats")));
  // Accept with no valid selection passes the empty name.
  menu->SelectedIndex = 42;
  Send(MenuMsg_Accept);
  EXPECT_EQ(Mgr()->TopMenu(), menu);
  // Back is the last of the seven buttons, index 6.
  menu->Select(6);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());

  Open(MakeOptions());
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
}

TEST_F(OptionsMenuTest, ADerivedMenuListsAndHandlesItsOwnEntries) {
  auto* bare = new GameOptions();
  bare->SetUpButtons();
  ASSERT_EQ(bare->Buttons.size(), 1u);
  EXPECT_EQ(bare->Buttons[0]->Name, H("Back"));
  EXPECT_EQ(bare->Buttons[0]->Location, NVec2(512, 384));
  // This menu was never passed to Open, so the test still owns it and deletes it.
  delete bare;

  auto* own = new GameOptions();
  own->withOwn = true;
  own->SetUpButtons();
  Open(own);
  ASSERT_EQ(own->Buttons.size(), 2u);
  // Two entries centred on 384 stand half a pitch either side: 384 - 28 = 356 and 384 + 28 = 412.
  EXPECT_EQ(own->Buttons[0]->Location, NVec2(512, 356));
  EXPECT_EQ(own->Buttons[1]->Location, NVec2(512, 412));
  // Accept acts on the first entry without a Select; the handler only counts, so the menu stays on
  // top.
  Send(MenuMsg_Accept);
  EXPECT_EQ(own->own, 1);
  EXPECT_EQ(Mgr()->TopMenu(), own);
}

}  // namespace options_menu_test
