// The game's options list: its seven entries with their text sources, the
// menus they open, and leaving.
#include "game/menus/VorlikOptionsMenu.h"

#include <typeinfo>

#include "engine/ui/NDefaultVideoMenu.h"
#include "game/menus/CreditsMenu.h"
#include "game/menus/VorlikAudioMenu.h"
#include "game/menus/VorlikCRTMenu.h"
#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

using OptionsMenuTest = GameMenuTest;

TEST_F(OptionsMenuTest, SevenEntriesWithCRTFirstAndBackLast) {
  struct Case {
    const char* name;
    const char* file;
  };
  // The second column is the text file each label is looked up in: CRT and Credits come from the
  // game's own file, the other five from the shared one. The order here is the button order, which
  // the index-based selections in the tests below rely on.
  const Case kCases[] = {{"CRT", "VorlikMenus"}, {"Video", "Menus"},    {"Audio", "Menus"}, {"Controls", "Menus"},
                         {"Language", "Menus"},  {"Credits", "VorlikMenus"}, {"Back", "Menus"}};
  Open(vgame.GetOptionsMenu());
  NGameMenu* menu = Mgr()->TopMenu();
  ASSERT_NE(dynamic_cast<VorlikOptionsMenu*>(menu), nullptr);
  ASSERT_EQ(menu->Buttons.size(), 7u);
  for (unsigned i = 0; i < 7; ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    const NMenuButton* b = menu->Buttons[i];
    EXPECT_EQ(b->Name, H(c.name));
    EXPECT_EQ(Text(b), Text(NLocMgr::GetInstance()->GetString(H(c.file), H("OptionsMenu"), H(c.name))));
    // Rows are 56 apart from y 216, so CRT sits at 216, Video at 272 and Back, at index 6, at 552.
    EXPECT_EQ(b->Location, NVec2(512, 216 + 56.0f * float(i)));
  }
  // The game's own entries have texts of their own, not the engine's.
  EXPECT_EQ(Text(menu->Buttons[0]), GameString("OptionsMenu", "CRT"));
  EXPECT_EQ(menu->Underlays.size(), 1u);
}

TEST_F(OptionsMenuTest, AcceptOpensTheEntrysMenuAndItsBackReturnsHere) {
  struct Case {
    int index;
    const std::type_info& type;
  };
  const Case kCases[] = {{0, typeid(VorlikCRTMenu)},
                         {1, typeid(NDefaultVideoMenu)},
                         {2, typeid(VorlikAudioMenu)},
                         {5, typeid(CreditsMenu)}};
  Open(vgame.GetOptionsMenu());
  NGameMenu* options = Mgr()->TopMenu();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    options->Select(c.index);
    Send(MenuMsg_Accept);
    // Stop here if nothing opened: the Cancel below would then close the options menu itself, and
    // the later passes would use a dead pointer.
    ASSERT_EQ(Depth(), 2);
    NGameMenu* opened = Mgr()->TopMenu();
    // Applying typeid to the dereferenced pointer gives the object's dynamic type, so a class
    // derived from the expected one would fail too.
    EXPECT_EQ(typeid(*opened), c.type);
    Send(MenuMsg_Cancel);
    ASSERT_EQ(Depth(), 1);
    // The same object must come back, not a rebuilt list, since the next pass selects through this
    // pointer again.
    EXPECT_EQ(Mgr()->TopMenu(), options);
  }
}

TEST_F(OptionsMenuTest, CancelAndBackEachCloseIt) {
  Open(vgame.GetOptionsMenu());
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
  Open(vgame.GetOptionsMenu());
  Mgr()->TopMenu()->Select(6);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
}

TEST_F(OptionsMenuTest, UnknownNamesOpenNothing) {
  // This menu is never handed to the manager, so whatever the manager holds afterwards could only
  // come from HandleSubMenu.
  VorlikOptionsMenu menu;
  EXPECT_FALSE(menu.HandleSubMenu(H("Cheats")));
  Settle();
  EXPECT_TRUE(Mgr()->Empty());
}

}  // namespace
