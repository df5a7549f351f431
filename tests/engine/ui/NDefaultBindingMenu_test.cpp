// The capture menu: a prompt naming the control, then the first new input
// binds it (taken from the other controls of its group), Escape leaves the
// bindings alone and Backspace empties the control; it acts once, and an
// input held as it opens is not taken.
#include "engine/ui/NDefaultBindingMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/ui/InputMenuTestSupport.h"

namespace binding_menu_test {

using namespace menu_test;

class BindingMenuTest : public InputMenuTest {
 protected:
  NDefaultBindingMenu* OpenCapture(const char* group, const char* control) {
    auto* menu = dynamic_cast<NDefaultBindingMenu*>(game.GetControlBindingsMenu(H(group), H(control)));
    EXPECT_TRUE(menu);
    Open(menu);
    return menu;
  }
};

TEST_F(BindingMenuTest, ThePromptNamesTheControlAndCancelDoesNotClose) {
  NDefaultBindingMenu* menu = OpenCapture("Utility", "OpenConsole");
  EXPECT_EQ(Restarts(), 1);
  EXPECT_TRUE(game.bindingCapture);
  ASSERT_EQ(menu->Buttons.size(), 1u);
  NMenuButton* prompt = menu->Buttons[0];
  EXPECT_FALSE(prompt->Selectable());
  EXPECT_EQ(prompt->Pin, Pin_TopCenter);
  EXPECT_FLOAT_EQ(prompt->Location.x, 512);
  EXPECT_FLOAT_EQ(prompt->Location.y, 128);
  // The file's "\n" is a line break by now.
  EXPECT_EQ(Text(prompt), "Press the input for Open console.\nEscape cancels. Backspace clears it.");
  EXPECT_EQ(menu->Underlays.size(), 1u);

  Send(MenuMsg_Cancel);
  EXPECT_EQ(Top<NGameMenu>(), menu);
  Mgr()->CloseMenu(MenuNav_Back);
  Settle();
  EXPECT_FALSE(game.bindingCapture);
}

TEST_F(BindingMenuTest, EachInputActsOnceAndCloses) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    const char* console;  // Utility/OpenConsole afterwards
  };
  const Case kCases[] = {
      {"Escape leaves it", {41}, "k53 k148"},
      {"Backspace empties it", {42}, ""},
      {"a new key is added last", {9}, "k53 k148 k9"},
      {"a key it has moves to the end", {53}, "k148 k53"},
      // The console's key of its own, and a key of the menus' group: a
      // capture takes any key but Escape and Backspace.
      {"Return binds too", {40}, "k53 k148 k40"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bindings()->ResetToDefaults();
    OpenCapture("Utility", "OpenConsole");
    Press(c.keys);
    Settle();
    EXPECT_TRUE(Mgr()->Empty());
    EXPECT_EQ(Inputs("Utility", "OpenConsole"), c.console);
    // The menus' own bindings are another group's: untouched.
    EXPECT_EQ(Inputs("Menus", "Accept"), "k40 k88 c0 c6 j1 j9");
    Press({});
  }
}

TEST_F(BindingMenuTest, AnInputTakenFromAnotherControlOfTheGroupLeavesIt) {
  Bindings()->RegisterGroup(H("Player"), false, true, false, false);
  for (const char* name : {"Jump", "Fire"}) Bindings()->RegisterControl(H("Player"), H(name), false);
  Bindings()->AddInputForControl(H("Player"), H("Fire"), NDefinedInput::Button(ButtonCode_Key, 44));
  OpenCapture("Player", "Jump");
  Press({44});
  Settle();
  EXPECT_EQ(Inputs("Player", "Jump"), "k44");
  EXPECT_EQ(Inputs("Player", "Fire"), "");
}

TEST_F(BindingMenuTest, AKeyHeldAsItOpensIsNotTaken) {
  // Return chose the control and is still down for a few frames.
  Press({40});
  NDefaultBindingMenu* menu = OpenCapture("Utility", "OpenConsole");
  for (int i = 0; i < 3; ++i) {
    Press({40});
    Settle();
  }
  EXPECT_EQ(Top<NGameMenu>(), menu);
  EXPECT_FALSE(menu->Done);
  Press({9});
  Settle();
  EXPECT_EQ(Inputs("Utility", "OpenConsole"), "k53 k148 k9");
}

TEST_F(BindingMenuTest, AGroupThatIsNotRegisteredBindsNothing) {
  NDefaultBindingMenu* menu = OpenCapture("Nowhere", "Nothing");
  // The prompt still names something, from the game's control names.
  EXPECT_GT(menu->Buttons[0]->Caption.length, 0);
  Press({9});
  Settle();
  EXPECT_TRUE(Mgr()->Empty());
  EXPECT_EQ(Inputs("Nowhere", "Nothing"), "missing");
}

}  // namespace binding_menu_test
