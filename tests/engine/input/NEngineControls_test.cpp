// The engine's control groups and default bindings.
#include "engine/input/NEngineControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/CapturedOutput.h"

using input_test::InputTest;
using input_test::N;

namespace {

// Pins down the engine's control table: which groups and controls exist, in what order and with
// which flags, and which inputs are bound by default. CreateControls has to run before
// SetUpDefaultControlBindings, which binds inputs to controls that already exist. The tests read
// the results back from the fixture's config, and the last one checks that each of the two calls
// logs its name once.
class EngineControls : public InputTest {};

TEST_F(EngineControls, GroupsAndControlsInOrderWithTheirFlags) {
  NEngineControls::CreateControls(*config);
  struct Group {
    const char* name;
    bool blockable, clearable, perFrame, hidden;
    std::vector<std::string> controls;
    // One flag per control, parallel to controls; the group's own hidden flag is separate. Utility
    // is a visible group with one hidden control, DeviceRecognition.
    std::vector<bool> hidden_;
  };
  const Group kGroups[] = {
      {"General", true, false, true, false, {"Pause"}, {false}},
      {"Utility", false, true, true, false, {"OpenConsole", "DeviceRecognition"}, {false, true}},
      {"Menus",
       false,
       false,
       true,
       false,
       {"NavUp", "NavDown", "NavLeft", "NavRight", "NavNext", "Accept", "Cancel", "Click", "PrevTab",
        "NextTab", "PageUp", "PageDown"},
       std::vector<bool>(12, false)},
      {"VisOnly", false, false, true, true, {"PressStart"}, {true}},
      {"GameTimeSubs", false, false, false, true, {"Accept", "Cancel", "Click"}, {true, true, true}},
  };
  // Stops the test on a mismatch, since the loop below indexes five groups.
  ASSERT_EQ(config->groups.size(), 5u);
  for (unsigned gi = 0; gi < 5; ++gi) {
    const Group& expected = kGroups[gi];
    const NControlGroup* g = config->groups[gi];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(g->name, N(expected.name));
    EXPECT_EQ(g->blockable, expected.blockable);
    EXPECT_EQ(g->clearable, expected.clearable);
    EXPECT_EQ(g->perFrame, expected.perFrame);
    EXPECT_EQ(g->hidden, expected.hidden);
    // Also fatal: the inner loop uses the config's count to index the expected lists.
    ASSERT_EQ(g->controls.size(), expected.controls.size());
    for (unsigned ci = 0; ci < g->controls.size(); ++ci) {
      EXPECT_EQ(g->controls[ci]->name, N(expected.controls[ci].c_str()));
      EXPECT_EQ(g->controls[ci]->hidden, expected.hidden_[ci]);
    }
  }
  EXPECT_TRUE(config->controls2D.empty());
  EXPECT_TRUE(config->rules.empty());
}

TEST_F(EngineControls, DefaultsBindEveryInputWithoutCollisions) {
  NEngineControls::CreateControls(*config);
  NEngineControls::SetUpDefaultControlBindings(*config);
  // 113 bindings were added; none stripped another.
  unsigned total = 0;
  for (const NControlGroup* g : config->groups)
    for (const NNamedControl* c : g->controls) total += c->inputs.inputs.size();
  // If adding a binding removed an equal one elsewhere, the sum would fall short, to 112 for a
  // single loss. A new default binding changes this number, and the row in kCounts if its control
  // is listed there.
  EXPECT_EQ(total, 113u);

  struct Count {
    const char* group;
    const char* control;
    unsigned inputs;
  };
  const Count kCounts[] = {{"Utility", "DeviceRecognition", 40},
                           {"General", "Pause", 3},
                           {"Utility", "OpenConsole", 2},
                           {"Menus", "NavUp", 7},
                           {"Menus", "NavNext", 1},
                           {"Menus", "Accept", 6},
                           {"Menus", "Click", 3},
                           {"VisOnly", "PressStart", 3},
                           {"GameTimeSubs", "Accept", 6}};
  for (const Count& c : kCounts) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(config->GetControl(N(c.group), N(c.control))->inputs.size(), c.inputs);
  }

  // One control in full: NavUp, by name and section as the menus show it.
  std::vector<std::string> names;
  // The comparison covers order as well as content, so moving a default within NavUp fails here
  // too.
  for (const NDefinedInput& input : config->GetControl(N("Menus"), N("NavUp"))->inputs) {
    NHashedString section;
    names.push_back(input.GetString(section).getString());
  }
  // The two vertical axes are bound with opposite signs for the same control: XboxLSY(+) but
  // JoyPosY(-).
  EXPECT_EQ(names, (std::vector<std::string>{"VELM_Key26", "VELM_Key82", "VELM_Key96", "VELM_XB11",
                                             "XboxLSY(+)", "JoyPOVHatY(+)", "JoyPosY(-)"}));
  // The mouse buttons of Click: left, right, middle.
  const NInputControl* click = config->GetControl(N("Menus"), N("Click"));
  // The position in the set equals the button index, so index 1 is the right button and 2 the
  // middle one, not SDL's order.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(click->inputs[unsigned(i)].code, ButtonCode_Mouse);
    EXPECT_EQ(click->inputs[unsigned(i)].Index(), i);
  }
}

TEST_F(EngineControls, EachWritesItsNameToTheLog) {
  trov_test::TempUserFolder folder;
  // Capturing starts before the calls it has to see, and as the later local it ends before the
  // temporary folder goes.
  trov_test::CapturedOutput log;
  // Logging is switched on explicitly, as the lines counted below depend on it.
  game->logging = true;
  NEngineControls::CreateControls(*config);
  NEngineControls::SetUpDefaultControlBindings(*config);
  // An exact count, so a name logged twice fails as well as a missing one.
  EXPECT_EQ(log.Lines(": CreateControls"), 1);
  EXPECT_EQ(log.Lines(": SetUpDefaultControlBindings"), 1);
}

}  // namespace
