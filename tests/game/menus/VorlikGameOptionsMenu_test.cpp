// The dialog-box spinner: shown from the setting, stored the moment it is
// spun, and its own panel apart from Back's.
#include "game/menus/VorlikGameOptionsMenu.h"

#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

using GameOptionsMenuTest = GameMenuTest;

// A two-value spinner flips whichever way it is spun, so both directions must turn false into
// true. Preset puts the setting back to false on each pass; without it the second direction would
// start from the true left by the first.
TEST_F(GameOptionsMenuTest, TheSpinnerStoresAtOnceEitherWay) {
  for (EMenuMessage direction : {MenuMsg_Left, MenuMsg_Right}) {
    SCOPED_TRACE(int(direction));
    Preset(nullptr, "OpaqueDialogBoxes", false);
    Open(vgame.GetGameOptionsMenu());
    auto* menu = Top<VorlikGameOptionsMenu>();
    ASSERT_NE(menu, nullptr);
    const std::string label = GameString("GameOptions", "DialogBoxes");
    EXPECT_EQ(menu->Buttons[1]->Name, H("SpinnerButton_DIALOG"));
    EXPECT_EQ(Text(menu->Buttons[1]), "< " + label + ": " + GameString("GameOptions", "DB_BackColor") + " >");
    menu->Select(1);
    Send(direction);
    EXPECT_TRUE(RootBool("OpaqueDialogBoxes"));
    // The stored setting and the menu's own copy are checked separately, because the label is
    // drawn for the new value while the menu is still open.
    EXPECT_TRUE(menu->bOpaqueDialogBoxes);
    EXPECT_EQ(Text(menu->Buttons[1]), "< " + label + ": " + GameString("GameOptions", "DB_Black") + " >");
    // Accept on the spinner neither spins nor leaves.
    Send(MenuMsg_Accept);
    EXPECT_EQ(Mgr()->TopMenu(), menu);
    EXPECT_TRUE(RootBool("OpaqueDialogBoxes"));
    // Button 0 is Back. The setting must still be true after leaving, which shows that closing
    // does not restore the value the menu opened with.
    menu->Select(0);
    Send(MenuMsg_Accept);
    EXPECT_TRUE(Mgr()->Empty());
    EXPECT_TRUE(RootBool("OpaqueDialogBoxes"));
  }
}

TEST_F(GameOptionsMenuTest, TheSpinnerAndBackHavePanelsOfTheirOwn) {
  Open(vgame.GetGameOptionsMenu());
  NGameMenu* menu = Mgr()->TopMenu();
  EXPECT_EQ(menu->Buttons[0]->Location, NVec2(512, 640));
  EXPECT_EQ(menu->Buttons[1]->Location, NVec2(512, 384));
  // The size is asserted first because both underlays are indexed below: 0 is the spinner's panel,
  // 1 is Back's.
  ASSERT_EQ(menu->Underlays.size(), 2u);
  EXPECT_GE(menu->Underlays[0]->Bounds.width, 960.0f);
  EXPECT_TRUE(Inside(menu->Underlays[0], menu->Buttons[1]));
  EXPECT_FALSE(Inside(menu->Underlays[0], menu->Buttons[0]));
  EXPECT_TRUE(Inside(menu->Underlays[1], menu->Buttons[0]));
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
}

}  // namespace
