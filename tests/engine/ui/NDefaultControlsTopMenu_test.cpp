// The engine's controls menu: four buttons in a column, three leading to the
// input menus through the game object's factories, and Back; building it
// restarts input.
#include "engine/ui/NDefaultControlsTopMenu.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "engine/ui/NDefaultControlGroupsMenu.h"
#include "engine/ui/NDefaultJoysticksMenu.h"
#include "engine/ui/NDefaultMouseMenu.h"
#include "tests/engine/ui/InputMenuTestSupport.h"

namespace controls_top_menu_test {

using namespace menu_test;
using ControlsTopMenuTest = InputMenuTest;

TEST_F(ControlsTopMenuTest, ItRestartsInputAndEachButtonOpensItsMenu) {
  NInputHandler* before = NInputHandler::GetInstance();
  before->joysticks.push(AvailableEnumedJoystick());
  NGameMenu* menu = game.GetTopLevelControlsMenu();
  ASSERT_TRUE(dynamic_cast<NDefaultControlsTopMenu*>(menu));
  // A new handler, with the devices listed again (none are attached).
  EXPECT_EQ(Restarts(), 1);
  EXPECT_TRUE(NInputHandler::GetInstance()->joysticks.empty());

  struct Row {
    const char* text;
    float y;
    const std::type_info* opens;
  };
  const Row kRows[] = {{"Bindings", 300, &typeid(NDefaultControlGroupsMenu)},
                       {"Mouse", 356, &typeid(NDefaultMouseMenu)},
                       {"Joysticks", 412, &typeid(NDefaultJoysticksMenu)},
                       {"Back", 468, nullptr}};
  ASSERT_EQ(menu->Buttons.size(), 4u);
  Open(menu);
  EXPECT_EQ(menu->SelectedIndex, 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kRows[i].text);
    const NMenuButton* b = menu->Buttons[unsigned(i)];
    EXPECT_EQ(Text(b), kRows[i].text);
    EXPECT_FLOAT_EQ(b->Location.x, 512);
    EXPECT_FLOAT_EQ(b->Location.y, kRows[i].y);
    menu->Select(i);
    Send(MenuMsg_Accept);
    if (!kRows[i].opens) {
      EXPECT_TRUE(Mgr()->Empty());
      continue;
    }
    ASSERT_NE(Top<NGameMenu>(), menu);
    EXPECT_EQ(typeid(*Top<NGameMenu>()), *kRows[i].opens);
    Send(MenuMsg_Cancel);
    ASSERT_EQ(Top<NGameMenu>(), menu);
  }
}

TEST_F(ControlsTopMenuTest, CancelLeavesLikeBack) {
  Open(game.GetTopLevelControlsMenu());
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
}

}  // namespace controls_top_menu_test
