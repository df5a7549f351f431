// The credits: five lines in two groups at fixed places, Back the only
// choice, and Accept or Cancel leaving.
#include "game/menus/CreditsMenu.h"

#include "tests/game/menus/GameMenuTestSupport.h"

using namespace game_menu_test;

namespace {

using CreditsMenuTest = GameMenuTest;

TEST_F(CreditsMenuTest, FiveLinesInTwoGroupsAndBack) {
  struct Case {
    const char* key;
    float x, y;
    bool selectable;
  };
  // In the order of menu.Buttons, Back first. Lines in a group are 33.6 apart and the groups two
  // such steps: 129.6 + 67.2 = 196.8.
  const Case kCases[] = {{"Back", 256, 672, true},      {"Line1A", 256, 96, false},  {"Line1B", 288, 129.6f, false},
                         {"Line2A", 256, 196.8f, false}, {"Line2B", 288, 230.4f, false}, {"Line2C", 288, 264, false}};
  CreditsMenu menu;
  // A wrong count stops the test here, since the loops below index six buttons unchecked.
  ASSERT_EQ(menu.Buttons.size(), 6u);
  for (unsigned i = 0; i < 6; ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.key);
    const NMenuButton* b = menu.Buttons[i];
    EXPECT_EQ(Text(b), GameString("CreditsMenu", c.key));
    EXPECT_EQ(b->Pin, Pin_MiddleLeft);
    EXPECT_FLOAT_EQ(b->Location.x, c.x);
    EXPECT_NEAR(b->Location.y, c.y, 1e-3);
    EXPECT_EQ(menu.Buttons[i]->Selectable(), c.selectable);
  }
  ASSERT_EQ(menu.Underlays.size(), 2u);
  // Starts at 1 because Back, at index 0, belongs to the second underlay.
  for (unsigned i = 1; i < 6; ++i) EXPECT_TRUE(Inside(menu.Underlays[0], menu.Buttons[i]));
  EXPECT_TRUE(Inside(menu.Underlays[1], menu.Buttons[0]));
}

TEST_F(CreditsMenuTest, AcceptAndCancelEachLeave) {
  for (EMenuMessage message : {MenuMsg_Accept, MenuMsg_Cancel}) {
    SCOPED_TRACE(int(message));
    Open(vgame.GetOptionsMenu());
    // Index 5 must be the options row that opens the credits; reordering that menu fails the
    // ASSERT below.
    Mgr()->TopMenu()->Select(5);
    Send(MenuMsg_Accept);
    ASSERT_NE(Top<CreditsMenu>(), nullptr);
    EXPECT_EQ(Mgr()->TopMenu()->SelectedIndex, 0);
    Send(message);
    EXPECT_EQ(Depth(), 1);
    // Closes the options menu still open at depth 1, so the second message starts from the same
    // stack.
    Send(MenuMsg_Cancel);
  }
}

}  // namespace
