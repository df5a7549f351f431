// The engine's colour-filter menu: its two columns of widgets, every row
// reached with up and down, the filter
// type spinner wrapping through the five types (stored at once and shown as
// stored), the strength sliders written with a sign, and the stored settings
// shown again on reopening.
#include "engine/ui/NDefaultAccessibilityMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace accessibility_menu_test {

using namespace menu_test;

constexpr int32_t kBack = 0, kCorrection = 3, kSimulation = 6, kSpinner = 7;

class AccessibilityMenuTest : public EngineMenuTest {
 protected:
  NDefaultAccessibilityMenu* OpenIt() {
    auto* menu = new NDefaultAccessibilityMenu();
    Open(menu);
    return menu;
  }
  std::string ModeText(int mode) {
    return "< " + MenuString("AccessibilityMenu", "Mode") + ": " +
           MenuString("AccessibilityMenu", ("Mode" + std::to_string(mode)).c_str()) + " >";
  }
};

TEST_F(AccessibilityMenuTest, TheSpinnerHasARowAboveBackAndTheSlidersBesideThem) {
  NDefaultAccessibilityMenu* menu = OpenIt();
  ASSERT_EQ(menu->Buttons.size(), 8u);
  struct Row {
    int32_t index;
    EPinLocation pin;
    NVec2 at;
  };
  const Row kRows[] = {{kBack, Pin_MiddleLeft, {128, 672}},
                       {kCorrection, Pin_MiddleLeft, {576, 635.6f}},
                       {kSimulation, Pin_MiddleLeft, {576, 672}},
                       {kSpinner, Pin_MiddleLeft, {128, 599.2f}}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(menu->Buttons[unsigned(r.index)]->Pin, r.pin);
    EXPECT_EQ(menu->Buttons[unsigned(r.index)]->Location, r.at);
  }
  EXPECT_EQ(Text(menu->Buttons[kBack]), MenuString("BrightnessMenu", "Back"));
  EXPECT_EQ(menu->Buttons[kSpinner]->ClickMode, ClickMode_HorizontalSpinner);
  EXPECT_EQ(Text(menu->Buttons[kSpinner]), ModeText(0));
  EXPECT_EQ(dynamic_cast<NConfigSlider*>(menu->Buttons[kCorrection])->Key, H("ColorBlindCorrection"));
  EXPECT_EQ(dynamic_cast<NConfigSlider*>(menu->Buttons[kSimulation])->Key, H("ColorBlindSimulation"));
  EXPECT_EQ(menu->SelectedIndex, kBack);
}

// Left and right belong to the sliders and the spinner, and Back shares the
// simulation slider's row: up and down must reach every row, as a pad has
// no other way round.
TEST_F(AccessibilityMenuTest, UpAndDownGoRoundEveryRow) {
  NDefaultAccessibilityMenu* menu = OpenIt();
  const int32_t kDown[] = {kSpinner, kCorrection, kSimulation, kBack};
  for (int32_t to : kDown) {
    SCOPED_TRACE(to);
    Send(MenuMsg_Down);
    EXPECT_EQ(menu->SelectedIndex, to);
  }
  const int32_t kUp[] = {kSimulation, kCorrection, kSpinner, kBack};
  for (int32_t to : kUp) {
    SCOPED_TRACE(to);
    Send(MenuMsg_Up);
    EXPECT_EQ(menu->SelectedIndex, to);
  }
  // From Back sideways to the slider on its row.
  Send(MenuMsg_Right);
  EXPECT_EQ(menu->SelectedIndex, kSimulation);
  EXPECT_EQ(Int("Accessibility", "ColorBlindType"), 0);
}

TEST_F(AccessibilityMenuTest, TheSpinnerWrapsThroughTheFiveTypes) {
  NDefaultAccessibilityMenu* menu = OpenIt();
  menu->Select(kSpinner);
  struct Step {
    EMenuMessage message;
    int32_t type;
  };
  const Step kSteps[] = {{MenuMsg_Left, 4},  {MenuMsg_Right, 0}, {MenuMsg_Right, 1},
                         {MenuMsg_Accept, 2}, {MenuMsg_Accept, 3}, {MenuMsg_Accept, 4},
                         {MenuMsg_Accept, 0}};
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.type);
    Send(s.message);
    EXPECT_EQ(Int("Accessibility", "ColorBlindType"), s.type);
    EXPECT_EQ(menu->Mode, s.type);
    EXPECT_EQ(Text(menu->Buttons[kSpinner]), ModeText(s.type));
    EXPECT_EQ(Mgr()->TopMenu(), menu);
  }
}

TEST_F(AccessibilityMenuTest, StepsElsewhereLeaveTheTypeAndSlidersWriteWithASign) {
  NDefaultAccessibilityMenu* menu = OpenIt();
  for (int32_t where : {kBack, kCorrection, kSimulation}) {
    menu->Select(where);
    Send(MenuMsg_Left);
    menu->Select(where);
    Send(MenuMsg_Right);
    EXPECT_EQ(Int("Accessibility", "ColorBlindType"), 0);
  }
  // Left stopped at 0, right made one step; five more make six steps of
  // 0.05 of the bar's width (16/15 of the knob's travel): 0.32.
  menu->Select(kCorrection);
  for (int i = 0; i < 5; ++i) Send(MenuMsg_Right);
  EXPECT_NEAR(Float("Accessibility", "ColorBlindCorrection"), 0.32f, 1e-5f);
  EXPECT_EQ(Text(menu->Buttons[kCorrection - 1]), "+0.32");
  EXPECT_NEAR(Float("Accessibility", "ColorBlindSimulation"), 0.05f, 1e-5f);
  Send(MenuMsg_Accept);  // on a slider: stays
  EXPECT_EQ(Mgr()->TopMenu(), menu);
  menu->Select(kBack);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
}

TEST_F(AccessibilityMenuTest, ReopeningShowsTheStoredTypeAndStrengths) {
  Config()->SetVariableValue(H("Accessibility"), H("ColorBlindType"), "3");
  Config()->SetVariableValue(H("Accessibility"), H("ColorBlindSimulation"), "0.8");
  NDefaultAccessibilityMenu* menu = OpenIt();
  EXPECT_EQ(menu->Mode, 3);
  EXPECT_EQ(Text(menu->Buttons[kSpinner]), ModeText(3));
  EXPECT_EQ(Text(menu->Buttons[kSimulation - 1]), "+0.80");
  EXPECT_FLOAT_EQ(dynamic_cast<NConfigSlider*>(menu->Buttons[kSimulation])->GetValue(), 0.8f);
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
}

}  // namespace accessibility_menu_test
