// The engine's text-entry menu: its widgets and texts with and without
// Cancel, what closes it, and "uitest", which opens it as the widget test
// menu with a "FOV" slider.
#include "engine/ui/NDefaultTextEntryMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/NMenuSlider.h"
#include "engine/ui/NMenuTextEntry.h"
#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace text_entry_menu_test {

using namespace menu_test;

// "FOV" stands registered with its slider range, as the engine registers it.
class TextEntryMenuTest : public EngineMenuTest {
 protected:
  static float FOV() { return NConfigFile::GetInstance()->GetVariableValue_Float(gNullStr, H("FOV")); }
};

TEST_F(TextEntryMenuTest, TheWidgetsStandInTheirPlacesWithTheirTexts) {
  for (bool allowCancel : {false, true}) {
    SCOPED_TRACE(allowCancel);
    NDefaultTextEntryMenu menu(allowCancel);
    const unsigned first = allowCancel ? 2 : 1;  // after the buttons
    ASSERT_EQ(menu.Buttons.size(), first + 6);
    const NUtilVector<NMenuButton*>& b = menu.Buttons;
    EXPECT_EQ(Text(b[0]), "Accept");
    EXPECT_EQ(b[0]->Location, NVec2(allowCancel ? 256 : 512, 440));
    if (allowCancel) {
      EXPECT_EQ(Text(b[1]), "Cancel");
      EXPECT_EQ(b[1]->Location, NVec2(768, 440));
    }
    EXPECT_EQ(b[first], menu.HeaderLabel);
    EXPECT_TRUE(dynamic_cast<NMenuLabel*>(b[first]));
    EXPECT_EQ(b[first]->Location, NVec2(512, 216));
    EXPECT_EQ(Text(b[first]), "");
    EXPECT_EQ(b[first + 1], menu.TextEntry);
    EXPECT_EQ(b[first + 1]->Location, NVec2(512, 328));
    EXPECT_EQ(std::string(menu.TextEntry->Value.text), "Text Entry");
    // The settings row bound to "FOV", then the free slider.
    EXPECT_EQ(Text(b[first + 2]), "Effects");
    EXPECT_EQ(Text(b[first + 3]), "75");
    EXPECT_EQ(b[first + 4], menu.TestSlider);
    EXPECT_EQ(menu.TestSlider->Location, NVec2(256, 384));
    EXPECT_EQ(menu.TestSlider->Key, H("FOV"));
    EXPECT_FLOAT_EQ(menu.TestSlider->GetValue(), 75);
    auto* free = dynamic_cast<NConfigSlider*>(b[first + 5]);
    ASSERT_TRUE(free);
    EXPECT_EQ(free->Location, NVec2(512, 664));
    EXPECT_EQ(free->Key, gNullStr);
    EXPECT_EQ(menu.Underlays.size(), 1u);
    EXPECT_TRUE(menu.KeepOpenOnCancel);
  }
}

TEST_F(TextEntryMenuTest, AcceptOnAButtonClosesItAndCancelOnlyWhenAllowed) {
  struct Case {
    const char* name;
    bool allowCancel;
    int selected;
    EMenuMessage message;
    bool closes;
  };
  const Case kCases[] = {
      {"accept on Accept", false, 0, MenuMsg_Accept, true},
      {"cancel, not allowed", false, 0, MenuMsg_Cancel, false},
      {"accept on the slider", false, 5, MenuMsg_Accept, false},
      {"accept on Accept, cancel allowed", true, 0, MenuMsg_Accept, true},
      {"accept on Cancel", true, 1, MenuMsg_Accept, true},
      {"cancel, allowed", true, 0, MenuMsg_Cancel, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NDefaultTextEntryMenu* menu = new NDefaultTextEntryMenu(c.allowCancel);
    OpenAndSettle(menu);
    menu->Select(c.selected);
    Mgr()->MessageTopMenu(c.message, nullptr);
    clock += 1;
    Mgr()->Update(clock);
    clock += 1;
    Mgr()->Update(clock);
    EXPECT_EQ(Mgr()->Empty(), c.closes);
    Mgr()->CloseAll(MenuNav_Back);
    Mgr()->Update(clock);
    Mgr()->Update(clock + 1);
  }

  // Accept on the field edits it; the menu stays.
  NDefaultTextEntryMenu* menu = new NDefaultTextEntryMenu(false);
  OpenAndSettle(menu);
  menu->Select(2);
  Mgr()->MessageTopMenu(MenuMsg_Accept, nullptr);
  EXPECT_TRUE(menu->TextEntry->Editing);
  EXPECT_EQ(Mgr()->TopMenu(), menu);
}

TEST_F(TextEntryMenuTest, UITestOpensTheWidgetTestMenuWhoseSliderSetsFOV) {
  game.RegisterConsoleCommands();
  game.consoleCommand("uitest");
  Mgr()->Update(clock);
  auto* menu = dynamic_cast<NDefaultTextEntryMenu*>(Mgr()->TopMenu());
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->AllowCancel);
  EXPECT_EQ(Text(menu->HeaderLabel), "Test Menu");
  // No backdrop behind it.
  EXPECT_EQ(Mgr()->GetOpacityForBackdrop(), 0.0f);

  // The "FOV" row: its hint takes the header while it is selected, a step
  // right writes the next whole degree past 75 + 5.
  ASSERT_EQ(menu->Buttons[5], menu->TestSlider);
  menu->Select(5);
  EXPECT_EQ(Text(menu->HeaderLabel), "How loud sound effects play.");
  menu->Handle(MenuMsg_Right, nullptr);
  EXPECT_FLOAT_EQ(FOV(), 80);
  EXPECT_EQ(Text(menu->Buttons[4]), "80");

  // A game whose factory gives a menu of its own gets it opened as it is.
  NCommandServices::OpenTextEntryMenu(new RecordingMenu("own"), "Test Menu");
  clock += 1;
  Mgr()->Update(clock);
  clock += 1;
  Mgr()->Update(clock);
  EXPECT_TRUE(dynamic_cast<RecordingMenu*>(Mgr()->TopMenu()));
}

}  // namespace text_entry_menu_test
