// The engine's bindings screen: groups on the left, the shown group's
// controls with their inputs on the right; rebinding through the capture
// menu, Reset and Clear behind a question, navigation through Back at the
// ends of a column, and long columns paged.
#include "engine/ui/NDefaultControlGroupsMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/NDefaultBindingMenu.h"
#include "engine/ui/NDefaultConfirmationMenu.h"
#include "tests/engine/ui/InputMenuTestSupport.h"

namespace control_groups_menu_test {

using namespace menu_test;

constexpr int kBack = 2, kReset = 3, kClear = 4, kFirstGroup = 5;
constexpr float kPitch = 28 * 1.2f;

class ControlGroupsMenuTest : public InputMenuTest {
 protected:
  NDefaultControlGroupsMenu* OpenGroups() {
    auto* menu = dynamic_cast<NDefaultControlGroupsMenu*>(game.GetControlGroupsMenu());
    EXPECT_TRUE(menu);
    Open(menu);
    return menu;
  }
  // A clearable game group of n visible controls "C0" .. with key 4 + i each.
  void AddGameGroup(const char* name, int n) {
    Bindings()->RegisterGroup(H(name), false, true, false, false);
    for (int i = 0; i < n; ++i) {
      const std::string control = "C" + std::to_string(i);
      Bindings()->RegisterControl(H(name), H(control.c_str()), false);
      Bindings()->AddInputForControl(H(name), H(control.c_str()), NDefinedInput::Button(ButtonCode_Key, 4 + i % 26));
    }
  }
  // Shows the group by choosing its button.
  void ShowGroup(NDefaultControlGroupsMenu* menu, int row) {
    menu->Select(kFirstGroup + row);
    Send(MenuMsg_Accept);
  }
};

TEST_F(ControlGroupsMenuTest, TheEngineGroupsShowWithTheFirstOneLockedAndBackSelected) {
  NDefaultControlGroupsMenu* menu = OpenGroups();
  EXPECT_EQ(Restarts(), 1);
  EXPECT_EQ(menu->SelectedIndex, kBack);

  // The fixed widgets.
  struct Fixed {
    int index;
    const char* text;
    EPinLocation pin;
    float x, y;
  };
  const Fixed kFixed[] = {{0, "Groups", Pin_TopLeft, 48, 48},
                          {1, "Controls: General", Pin_TopLeft, 256, 48},
                          {kBack, "Back", Pin_BottomLeft, 48, 720},
                          {kReset, "Reset to defaults", Pin_BottomLeft, 256, 720},
                          {kClear, "Clear all", Pin_BottomLeft, 256, 656}};
  for (const Fixed& f : kFixed) {
    SCOPED_TRACE(f.text);
    const NMenuButton* b = menu->Buttons[unsigned(f.index)];
    EXPECT_EQ(Text(b), f.text);
    EXPECT_EQ(b->Pin, f.pin);
    EXPECT_FLOAT_EQ(b->Location.x, f.x);
    EXPECT_FLOAT_EQ(b->Location.y, f.y);
  }

  // The visible engine groups; the hidden ones take no row.
  const char* const kGroups[] = {"General", "Utility", "Menus"};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(kGroups[r]);
    NMenuButton* b = menu->Buttons[unsigned(kFirstGroup + r)];
    EXPECT_EQ(Text(b), kGroups[r]);
    EXPECT_TRUE(b->Selectable());
    EXPECT_FLOAT_EQ(b->Location.x, 64);
    EXPECT_FLOAT_EQ(b->Location.y, 144 + kPitch * float(r));
    EXPECT_EQ(b->UpIndex, r == 0 ? kBack : kFirstGroup + r - 1);
    EXPECT_EQ(b->DownIndex, r == 2 ? kBack : kFirstGroup + r + 1);
    // A locked group gives no way across.
    EXPECT_EQ(b->LeftIndex, -1);
    EXPECT_EQ(b->RightIndex, -1);
  }
  struct Links {
    int index, up, down, left, right;
  };
  for (const Links& l : {Links{kBack, 7, 5, kReset, kReset}, Links{kReset, kClear, 5, kBack, kBack},
                         Links{kClear, 7, kReset, kBack, kBack}}) {
    SCOPED_TRACE(l.index);
    const NMenuButton* b = menu->Buttons[unsigned(l.index)];
    EXPECT_EQ(b->UpIndex, l.up);
    EXPECT_EQ(b->DownIndex, l.down);
    EXPECT_EQ(b->LeftIndex, l.left);
    EXPECT_EQ(b->RightIndex, l.right);
  }

  // "General" cannot be changed: a note over the first two rows, then its
  // one control as a label, two rows down.
  ASSERT_EQ(menu->Buttons.size(), 10u);
  EXPECT_EQ(Text(menu->Buttons[8]), "These controls cannot be changed.");
  EXPECT_FLOAT_EQ(menu->Buttons[8]->Location.y, 144);
  NMenuButton* pause = menu->Buttons[9];
  EXPECT_FALSE(pause->Selectable());
  EXPECT_FLOAT_EQ(pause->Location.x, 272);
  EXPECT_FLOAT_EQ(pause->Location.y, 144 + 2 * kPitch);
  EXPECT_EQ(Text(pause), "Pause: Escape");
}

TEST_F(ControlGroupsMenuTest, ControlLinesNameOnlyTheInputsOfTheDeviceInUse) {
  OpenGroups();
  // General/Pause: Escape, controller button 6, joystick button 9.
  NNamedControl* pause = Bindings()->GetNamedControl(H("General"), H("Pause"));
  ASSERT_TRUE(pause);
  NInputHandler* handler = NInputHandler::GetInstance();
  auto line = [&] { return Text(NDefaultControlGroupsMenu::ControlLine(H("General"), *pause)); };

  EXPECT_EQ(line(), "Pause: Escape");
  handler->controllerSlot = 0;
  const std::string controller = line();
  handler->controllerSlot = -1;
  // Only presence is read; nothing closes this stand-in.
  int stick = 0;
  NInputHandler::sJoystick = reinterpret_cast<SDL_Joystick*>(&stick);
  const std::string joystick = line();
  NInputHandler::sJoystick = nullptr;
  // One more name each, after a separator, and not the same picture.
  EXPECT_EQ(controller.rfind("Pause: Escape, ", 0), 0u) << controller;
  EXPECT_EQ(joystick.rfind("Pause: Escape, ", 0), 0u) << joystick;
  EXPECT_GT(controller.size(), 15u);
  EXPECT_NE(controller, joystick);

  // Without a shown input nothing follows the colon.
  pause->inputs.inputs.clear();
  pause->inputs.inputs.push(NDefinedInput::Button(ButtonCode_Controller, 6));
  EXPECT_EQ(line(), "Pause: ");
}

TEST_F(ControlGroupsMenuTest, ChoosingAControlCapturesAnInputAndTheListShowsIt) {
  NDefaultControlGroupsMenu* menu = OpenGroups();
  ShowGroup(menu, 1);
  // The highlight stays on the group's row through the rebuild.
  EXPECT_EQ(menu->SelectedIndex, kFirstGroup + 1);
  ASSERT_TRUE(menu->Editable);
  EXPECT_EQ(Text(menu->Buttons[1]), "Controls: Utility");
  // One visible control, selectable, in the first row; across to the groups.
  ASSERT_EQ(menu->Buttons.size(), 9u);
  NMenuButton* row = menu->Buttons[8];
  EXPECT_TRUE(row->Selectable());
  EXPECT_FLOAT_EQ(row->Location.y, 144);
  EXPECT_EQ(Text(row), "Open console: `, Lang 5");
  EXPECT_EQ(menu->Buttons[kFirstGroup]->RightIndex, 8);
  EXPECT_EQ(row->LeftIndex, kFirstGroup);
  EXPECT_EQ(row->UpIndex, kBack);
  EXPECT_EQ(row->DownIndex, kBack);

  menu->Select(8);
  Send(MenuMsg_Accept);
  auto* capture = Top<NDefaultBindingMenu>();
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->GroupName, H("Utility"));
  EXPECT_EQ(capture->ControlName, H("OpenConsole"));
  Press({9});  // F
  Settle();
  ASSERT_EQ(Top<NGameMenu>(), menu);
  EXPECT_EQ(Inputs("Utility", "OpenConsole"), "k53 k148 k9");
  EXPECT_EQ(Text(menu->Buttons[8]), "Open console: `, Lang 5, F");
}

TEST_F(ControlGroupsMenuTest, DevModeUnlocksTheEngineGroups) {
  Config()->Access(gNullStr, H("DevMode")) = true;
  NDefaultControlGroupsMenu* menu = OpenGroups();
  ASSERT_TRUE(menu->Editable);
  // No note: the control takes the first row and can be chosen.
  ASSERT_EQ(menu->Buttons.size(), 9u);
  EXPECT_TRUE(menu->Buttons[8]->Selectable());
  EXPECT_FLOAT_EQ(menu->Buttons[8]->Location.y, 144);
  EXPECT_EQ(menu->Buttons[kFirstGroup]->LeftIndex, 8);
}

TEST_F(ControlGroupsMenuTest, ResetAndClearAskFirstAndReachOnlyTheirGroups) {
  Bindings()->AddInputForControl(H("General"), H("Pause"), NDefinedInput::Button(ButtonCode_Key, 19));
  NDefaultControlGroupsMenu* menu = OpenGroups();
  const std::string pause = "k41 c6 j9";
  const std::string console = "k53 k148";

  // Clear, then No: nothing changes.
  menu->Select(kClear);
  Send(MenuMsg_Accept);
  auto* question = Top<NDefaultConfirmationMenu>();
  ASSERT_TRUE(question);
  EXPECT_EQ(Text(question->TextLabel), MenuString("ControlGroupsMenu", "ConfirmClearControls"));
  Send(MenuMsg_Accept);  // No is selected
  ASSERT_EQ(Top<NGameMenu>(), menu);
  EXPECT_EQ(Inputs("Utility", "OpenConsole"), console);

  // Clear, then Yes: only the clearable groups lose their inputs.
  Send(MenuMsg_Accept);
  Top<NGameMenu>()->Select(0);
  Send(MenuMsg_Accept);
  ASSERT_EQ(Top<NGameMenu>(), menu);
  EXPECT_EQ(Inputs("Utility", "OpenConsole"), "");
  EXPECT_EQ(Inputs("General", "Pause"), pause + " k19");
  EXPECT_EQ(menu->SelectedIndex, kClear);

  // Reset, then Yes: every default comes back and the extra one goes.
  menu->Select(kReset);
  Send(MenuMsg_Accept);
  EXPECT_EQ(Text(Top<NDefaultConfirmationMenu>()->TextLabel),
            MenuString("ControlGroupsMenu", "ConfirmResetControls"));
  Top<NGameMenu>()->Select(0);
  Send(MenuMsg_Accept);
  ASSERT_EQ(Top<NGameMenu>(), menu);
  EXPECT_EQ(Inputs("Utility", "OpenConsole"), console);
  EXPECT_EQ(Inputs("General", "Pause"), pause);
}

TEST_F(ControlGroupsMenuTest, LongColumnsArePagedAndTheEdgesTurnThePage) {
  // 30 controls: pages of 13, 13 and 4.
  AddGameGroup("Player", 30);
  NDefaultControlGroupsMenu* menu = OpenGroups();
  ShowGroup(menu, 3);
  ASSERT_TRUE(menu->Editable);
  EXPECT_EQ(menu->ControlPages, 3);
  EXPECT_EQ(menu->ControlRows, 13);
  const int first = menu->FirstControlIndex;
  EXPECT_EQ(first, kFirstGroup + 4);
  ASSERT_EQ(int(menu->Buttons.size()), first + 13);
  EXPECT_EQ(Text(menu->Buttons[1]).substr(Text(menu->Buttons[1]).size() - 6), " (1/3)");
  // Every row stands clear of Clear's top (656 less a line of 56).
  const NMenuButton* last = menu->Buttons[unsigned(first + 12)];
  EXPECT_LT(last->Bounds.top + last->Bounds.height, 600);

  // Down past the page's last row: the next page, its first row.
  menu->Select(first + 12);
  Send(MenuMsg_Down);
  EXPECT_EQ(menu->ControlPage, 1);
  EXPECT_EQ(menu->SelectedIndex, first);
  const NNamedControl* c13 = Bindings()->GetNamedControl(H("Player"), H("C13"));
  EXPECT_EQ(Text(menu->Buttons[unsigned(first)]), Text(NDefaultControlGroupsMenu::ControlLine(H("Player"), *c13)));
  // Up past its first row: back, onto the last row.
  Send(MenuMsg_Up);
  EXPECT_EQ(menu->ControlPage, 0);
  EXPECT_EQ(menu->SelectedIndex, first + 12);

  // The page-down control turns the page the selection is in.
  menu->Select(first + 2);
  Press({78});  // PageDown
  Mgr()->DoInput();
  Press({});
  Settle();
  EXPECT_EQ(menu->ControlPage, 1);
  EXPECT_EQ(menu->SelectedIndex, first + 2);
  Press({78});
  Mgr()->DoInput();
  Press({});
  Settle();
  EXPECT_EQ(menu->ControlPage, 2);
  EXPECT_EQ(menu->ControlRows, 4);
  EXPECT_EQ(Text(menu->Buttons[1]).substr(Text(menu->Buttons[1]).size() - 6), " (3/3)");
  // On the last page the last row leads down to Back, as without pages.
  menu->Select(first + 3);
  Send(MenuMsg_Down);
  EXPECT_EQ(menu->ControlPage, 2);
  EXPECT_EQ(menu->SelectedIndex, kBack);

  // Choosing another group starts its list on the first page.
  ShowGroup(menu, 1);
  EXPECT_EQ(menu->ControlPage, 0);
  EXPECT_EQ(menu->ControlPages, 1);
}

TEST_F(ControlGroupsMenuTest, ManyGroupsArePagedToo) {
  // The three engine groups and 20 more: 23 rows, pages of 13 and 10.
  for (int i = 0; i < 20; ++i) AddGameGroup(("G" + std::to_string(i)).c_str(), 1);
  NDefaultControlGroupsMenu* menu = OpenGroups();
  EXPECT_EQ(menu->GroupPages, 2);
  EXPECT_EQ(menu->GroupRows, 13);
  menu->Select(kFirstGroup + 12);
  Send(MenuMsg_Down);
  EXPECT_EQ(menu->GroupPage, 1);
  EXPECT_EQ(menu->GroupRows, 10);
  EXPECT_EQ(menu->SelectedIndex, kFirstGroup);
  // The first row of the second page is the 14th visible group, "G10".
  Send(MenuMsg_Accept);
  EXPECT_EQ(Bindings()->GetGroupName(menu->ShownGroupIndex), H("G10"));
  EXPECT_EQ(menu->GroupPage, 1);
}

}  // namespace control_groups_menu_test
