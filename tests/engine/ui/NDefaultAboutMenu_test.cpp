// The engine's about screen: Back selected at open, the text line never
// selectable, the site button leaving fullscreen for the web page each time
// it is accepted while the menu stays, and Back or cancel closing it.
#include "engine/ui/NDefaultAboutMenu.h"

#include <gtest/gtest.h>

#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace about_menu_test {

using namespace menu_test;
using AboutMenuTest = EngineMenuTest;

TEST_F(AboutMenuTest, TheSiteButtonLeavesFullscreenAndTheMenuStays) {
  NGameMenu* menu = game.GetAboutMenu();
  Open(menu);
  ASSERT_EQ(menu->Buttons.size(), 3u);
  EXPECT_EQ(menu->SelectedIndex, 0);
  EXPECT_EQ(Text(menu->Buttons[1]), MenuString("AboutMenu", "PlaceholderText"));
  EXPECT_EQ(menu->Buttons[1]->Location, NVec2(512, 192));
  EXPECT_FALSE(menu->Buttons[1]->Selectable());
  EXPECT_EQ(Text(menu->Buttons[2]), game.GetAuthorSite());
  EXPECT_EQ(menu->Buttons[2]->Location, NVec2(512, 256));
  // Up from Back passes the text line by.
  Send(MenuMsg_Up);
  ASSERT_EQ(menu->SelectedIndex, 2);

  for (int i = 0; i < 2; ++i) {
    Config()->SetVariableValue(H("Video"), H("Fullscreen"), "true");
    Send(MenuMsg_Accept);
    EXPECT_FALSE(Bool("Video", "Fullscreen"));
    EXPECT_EQ(Mgr()->TopMenu(), menu);
  }
  Send(MenuMsg_Down);
  ASSERT_EQ(menu->SelectedIndex, 0);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
  Open(game.GetAboutMenu());
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
}

}  // namespace about_menu_test
