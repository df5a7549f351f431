// The engine's game-options menu: it closes at once with nothing pending;
// with changes pending Back and cancel ask, Yes and No leave, Cancel stays.
#include "engine/ui/NDefaultGameOptionsMenu.h"

#include <gtest/gtest.h>

#include "engine/ui/NDefaultConfirmationMenu.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace game_options_menu_test {

using namespace menu_test;
using GameOptionsMenuTest = EngineMenuTest;

// The loop asks the factory for a menu on each pass, because the pass before ends with its menu
// closed and the manager empty.
TEST_F(GameOptionsMenuTest, NothingPendingClosesAtOnce) {
  for (EMenuMessage leave : {MenuMsg_Accept, MenuMsg_Cancel}) {
    NGameMenu* menu = game.GetGameOptionsMenu();
    ASSERT_EQ(menu->Buttons.size(), 1u);
    EXPECT_EQ(Text(menu->Buttons[0]), "Back");
    EXPECT_EQ(menu->Buttons[0]->Location, NVec2(512, 576));
    Open(menu);
    Send(leave);
    EXPECT_TRUE(Mgr()->Empty());
  }
}

TEST_F(GameOptionsMenuTest, PendingChangesAskAndOnlyCancelStays) {
  struct Case {
    const char* what;
    EMenuMessage leave;
    // Otherwise the index of the question's button to accept: 0 is Yes, 1 is No, 2 is Cancel.
    int answer;  // -1: cancel pressed in the question
    bool stays;
  };
  const Case kCases[] = {{"Back, Yes", MenuMsg_Accept, 0, false},
                         {"Back, No", MenuMsg_Accept, 1, false},
                         {"cancel, Cancel", MenuMsg_Cancel, 2, true},
                         {"Back, cancel pressed", MenuMsg_Accept, -1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto* menu = new NDefaultGameOptionsMenu();
    // The flag must be set before the leave message, which is when the menu decides between
    // closing and asking.
    menu->ChangesPending = true;
    Open(menu);
    Send(c.leave);
    auto* question = Top<NDefaultConfirmationMenu>();
    ASSERT_TRUE(question);
    // Cancel is selected at open, so a case answering Yes or No has to move the selection before
    // it accepts.
    EXPECT_EQ(question->SelectedIndex, 2);
    EXPECT_EQ(Text(question->TextLabel), MenuString("GameOptionsMenu", "ConfirmChanges"));
    if (c.answer >= 0) {
      question->Select(c.answer);
      Send(MenuMsg_Accept);
    } else {
      Send(MenuMsg_Cancel);
    }
    // The pointer is only compared here, never followed, because in the leaving cases the menu has
    // already been closed.
    EXPECT_EQ(Mgr()->TopMenu() == menu, c.stays);
    EXPECT_EQ(Mgr()->Empty(), !c.stays);
    // The two staying cases still have the menu open, and it must go before the next case.
    Mgr()->CloseAll(MenuNav_Back);
    Settle();
  }
}

}  // namespace game_options_menu_test
