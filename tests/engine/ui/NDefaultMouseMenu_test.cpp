// The engine's mouse menu: its speed slider writes Input "MouseScalar" in
// steps of 0.25 from -5 to +5 and the input's speed factor follows at once;
// leaving never asks.
#include "engine/ui/NDefaultMouseMenu.h"

#include <gtest/gtest.h>

#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace mouse_menu_test {

using namespace menu_test;

float& HeardFactor() {
  static float factor = 0;
  return factor;
}

class MouseMenuTest : public EngineMenuTest {
 protected:
  void SetUp() override {
    EngineMenuTest::SetUp();
    NSettingsServices::SetMouseMultiplier = [](float f) { HeardFactor() = f; };
  }
};

TEST_F(MouseMenuTest, TheSpeedSliderRunsFromASixthToSixTimesAndLeavingAsksNothing) {
  auto* menu = game.GetMouseControlsMenu();
  Open(menu);
  ASSERT_EQ(menu->Buttons.size(), 4u);
  EXPECT_EQ(Text(menu->Buttons[0]), "Back");
  EXPECT_EQ(Text(menu->Buttons[1]), MenuString("MouseMenu", "MouseSpeed"));
  EXPECT_EQ(menu->Buttons[3]->Location, NVec2(332.8f, 320));
  EXPECT_EQ(Text(menu->Buttons[2]), "+0.00");
  struct Step {
    EMenuMessage message;
    int count;
    float stored, factor;
    const char* shown;
  };
  // A step is 0.25 of the range's 10 times the bar's width, 16/15 of the
  // knob's travel: 0.2667; stored with two decimals.
  const Step kSteps[] = {{MenuMsg_Right, 1, 0.27f, 1.27f, "+0.27"},
                         {MenuMsg_Right, 30, 5, 6, "+5.00"},
                         {MenuMsg_Left, 40, -5, 1.0f / 6, "-5.00"},
                         {MenuMsg_Right, 15, -1, 0.5f, "-1.00"}};
  menu->Select(3);
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.shown);
    for (int i = 0; i < s.count; ++i) Send(s.message);
    EXPECT_NEAR(Float("Input", "MouseScalar"), s.stored, 1e-5f);
    EXPECT_NEAR(HeardFactor(), s.factor, 1e-5f);
    EXPECT_EQ(Text(menu->Buttons[2]), s.shown);
  }
  menu->Select(0);
  Send(MenuMsg_Accept);
  EXPECT_TRUE(Mgr()->Empty());
  Open(game.GetMouseControlsMenu());
  Send(MenuMsg_Cancel);
  EXPECT_TRUE(Mgr()->Empty());
}

}  // namespace mouse_menu_test
