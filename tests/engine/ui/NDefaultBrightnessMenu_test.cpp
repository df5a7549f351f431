// The engine's brightness menu: its slider writes Video "Brightness" with a
// sign and two decimals as it moves, the brightness factor follows at once,
// and Back or cancel leave without a question.
#include "engine/ui/NDefaultBrightnessMenu.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui/EngineMenuTestSupport.h"

namespace brightness_menu_test {

using namespace menu_test;
using BrightnessMenuTest = EngineMenuTest;

TEST_F(BrightnessMenuTest, TheSliderSetsTheBrightnessAndItsFactorAtOnce) {
  auto* menu = new NDefaultBrightnessMenu();
  Open(menu);
  ASSERT_EQ(menu->Buttons.size(), 4u);
  EXPECT_EQ(Text(menu->Buttons[0]), "Back");
  EXPECT_EQ(menu->Buttons[0]->Location, NVec2(512, 672));
  auto* slider = dynamic_cast<NConfigSlider*>(menu->Buttons[3]);
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->Location, NVec2(332.8f, 608));
  NMenuButton* value = menu->Buttons[2];
  EXPECT_EQ(Text(value), "+0.00");
  // The default is a notch at the centre.
  ASSERT_EQ(slider->Notches.size(), 1u);
  EXPECT_FLOAT_EQ(slider->Notches[0], 0.5f);

  // A step moves the knob by 0.05 of the range times the bar's width, which
  // is 16/15 of the knob's travel: 0.05333 of brightness; the stored value
  // has two decimals.
  struct Step {
    EMenuMessage message;
    int count;
    float stored;
    const char* shown;
  };
  const Step kSteps[] = {{MenuMsg_Left, 1, -0.05f, "-0.05"},
                         {MenuMsg_Left, 14, -0.8f, "-0.80"},
                         {MenuMsg_Left, 30, -1.0f, "-1.00"},
                         {MenuMsg_Right, 10, -0.47f, "-0.47"},
                         {MenuMsg_Right, 40, 1.0f, "+1.00"}};
  menu->Select(3);
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.shown);
    for (int i = 0; i < s.count; ++i) Send(s.message);
    EXPECT_NEAR(Float("Video", "Brightness"), s.stored, 1e-5f);
    EXPECT_EQ(Text(value), s.shown);
    EXPECT_NEAR(game.brightnessFactor, std::pow(2.0f, -s.stored), 1e-5f);
  }
}

TEST_F(BrightnessMenuTest, BackOrCancelLeaveWithoutAQuestionKeepingTheBrightness) {
  for (EMenuMessage leave : {MenuMsg_Accept, MenuMsg_Cancel}) {
    auto* menu = new NDefaultBrightnessMenu();
    Open(menu);
    menu->Select(3);
    Send(MenuMsg_Right);
    Send(MenuMsg_Accept);  // on the slider: stays
    ASSERT_EQ(Mgr()->TopMenu(), menu);
    menu->Select(0);
    Send(leave);
    EXPECT_TRUE(Mgr()->Empty());
  }
  EXPECT_NEAR(Float("Video", "Brightness"), 0.1f, 1e-5f);
}

}  // namespace brightness_menu_test
