// Registration, lookup, rebinding with mutual rules, clearing, queries and
// the default primary device.
#include "engine/input/NControlConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/entity/NSubroutine.h"
#include "tests/engine/input/InputTestSupport.h"

using input_test::InputTest;
using input_test::Key;
using input_test::N;

namespace {

// The scancodes (or -1 for other inputs) a control holds, in order.
std::vector<int> Keys(NControlConfig& config, const char* group, const char* control) {
  std::vector<int> out;
  const NInputControl* c = config.GetControl(N(group), N(control));
  // A missing group, a missing control and a control with no inputs all give an empty list, so an
  // expectation of empty does not tell them apart.
  if (!c) return out;
  for (const NDefinedInput& input : c->inputs)
    out.push_back(input.kind == InputKind_Button && input.code == ButtonCode_Key ? input.Index() : -1);
  return out;
}

// Fixture for checks made without a tick: the cases call the configuration directly and, where a
// value matters, write it through Set. Cases that need the engine's groups call UseEngineControls
// first, and RegisterGameplay then adds one more group with its own mutual rule.
class ControlConfig : public InputTest {
 protected:
  // A game's groups as the game registers them, before the engine's.
  void RegisterGameplay() {
    // ClearAll is expected to empty this group while "Menus" keeps its inputs, so the flags given
    // here matter to the clearing case too.
    config->RegisterGroup(N("Gameplay"), true, true, false, false);
    for (const char* name : {"Jump", "Enter", "Interact"})
      config->RegisterControl(N("Gameplay"), N(name), false);
    // The rule lets Jump and Enter hold the same input. Interact stays out of it, so the group
    // also has a control that must give an input up when Jump takes it.
    NUtilVector<NHashedString> pair;
    pair.push(N("Jump"));
    pair.push(N("Enter"));
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(config->RegisterMutualInputRule(N("Gameplay"), pair), nullptr);
  }
  // Sets a control's value and previous value as a tick would.
  void Set(const char* group, const char* control, float previous, float value) {
    // Both fields are written directly, so the queries can be checked against exact pairs of
    // values without ramps or devices taking part.
    NNamedControl* c = config->GetNamedControl(N(group), N(control));
    ASSERT_NE(c, nullptr);
    c->previousValue = previous;
    c->value = value;
  }
};

// A refused registration shows as a null result, and what was registered before must stay as it
// was.
TEST_F(ControlConfig, RegistrationRefusesDuplicatesAndMissingGroups) {
  NControlGroup* menus = config->RegisterGroup(N("Menus"), false, false, true, false);
  ASSERT_NE(menus, nullptr);
  EXPECT_EQ(config->RegisterGroup(N("menus"), true, true, false, true), nullptr);  // names ignore case
  // The refused call passed the opposite of every flag, so these two values show that it did not
  // overwrite the group already there.
  EXPECT_FALSE(menus->blockable);
  EXPECT_TRUE(menus->perFrame);

  NNamedControl* accept = config->RegisterControl(N("Menus"), N("Accept"), false);
  ASSERT_NE(accept, nullptr);
  // A new control starts with a cap of 1 and no ramp under way, which an infinite start time
  // stands for. The tick tests rely on these starting values.
  EXPECT_FLOAT_EQ(accept->response.startCap, 1.0f);
  EXPECT_TRUE(std::isinf(accept->response.rampStartTime));
  EXPECT_FLOAT_EQ(accept->directScale, 1.0f);
  // The last argument differs from the first call, yet the control is still refused: the name
  // within the group decides.
  EXPECT_EQ(config->RegisterControl(N("Menus"), N("Accept"), true), nullptr);
  EXPECT_EQ(config->RegisterControl(N("Nowhere"), N("Accept"), false), nullptr);
  EXPECT_EQ(config->RegisterMutualInputRule(N("Nowhere"), NUtilVector<NHashedString>()), nullptr);

  // A 2-D control needs its group and all four controls.
  config->RegisterGroup(N("Overworld"), true, true, false, false);
  // MoveWest is left out on purpose. The group and three controls exist, so the first attempt can
  // fail only for want of the fourth.
  for (const char* name : {"MoveNorth", "MoveSouth", "MoveEast"})
    config->RegisterControl(N("Overworld"), N(name), false);
  // Both attempts use this one call, so the registration of MoveWest between them is the only
  // thing that can turn null into a stick.
  const auto Register2D = [&] {
    return config->RegisterControl2D(N("Overworld"), N("MoveNorth"), N("MoveSouth"), N("MoveEast"),
                                     N("MoveWest"));
  };
  EXPECT_EQ(Register2D(), nullptr);
  EXPECT_EQ(config->RegisterControl2D(N("Nowhere"), N("A"), N("B"), N("C"), N("D")), nullptr);
  config->RegisterControl(N("Overworld"), N("MoveWest"), false);
  NControl2D* stick = Register2D();
  ASSERT_NE(stick, nullptr);
  EXPECT_FLOAT_EQ(stick->reversalThreshold, -0.1f);
  // One entry means that neither refused attempt left a half-built stick in the list.
  EXPECT_EQ(config->controls2D.size(), 1u);
}

// The numbers here depend on what UseEngineControls registers and in what order, so adding or
// moving an engine group or control means updating them.
TEST_F(ControlConfig, LookupAndEnumeration) {
  UseEngineControls();
  EXPECT_EQ(config->GetNumGroups(), 5);
  // Two of the five groups are hidden, but they still take up indexes: the last group is found at
  // 4, not at 2.
  EXPECT_EQ(config->GetNumVisibleGroups(), 3);
  EXPECT_EQ(config->FindGroupIndex(N("Menus")), 2);
  EXPECT_EQ(config->FindGroupIndex(N("Gameplay")), -1);
  // The index counts within the group. A missing control and a missing group both give -1, so the
  // result alone does not say which was absent.
  EXPECT_EQ(config->FindControlIndex(N("Menus"), N("Accept")), 5);
  EXPECT_EQ(config->FindControlIndex(N("Menus"), N("Jump")), -1);
  EXPECT_EQ(config->FindControlIndex(N("Gameplay"), N("Accept")), -1);
  EXPECT_EQ(config->GetNumControls(N("Utility")), 2);
  EXPECT_EQ(config->GetNumVisibleControls(N("Utility")), 1);
  EXPECT_EQ(config->GetNumControls(N("Gameplay")), 0);
  EXPECT_EQ(config->GetGroupName(4), N("GameTimeSubs"));
  // With five groups, 5 is the first index past the end and -1 the first below the start. Both
  // must give the empty name instead of reading outside the list; 12 below checks the same end for
  // the controls of "Menus".
  EXPECT_EQ(config->GetGroupName(5), NHashedString());
  EXPECT_EQ(config->GetGroupName(-1), NHashedString());
  EXPECT_EQ(config->GetControlName(N("Menus"), 11), N("PageDown"));
  EXPECT_EQ(config->GetControlName(N("Menus"), 12), NHashedString());
  EXPECT_EQ(config->GetControl(N("Menus"), N("Jump")), nullptr);

  std::vector<std::string> names;
  NControlGroup* group = nullptr;
  // The caller advances the index; the call fills in the group and returns false past the last
  // one, which ends the loop.
  for (int i = 0; config->GetNextGroup(group, i); ++i) names.push_back(group->name.getString());
  EXPECT_EQ(names, (std::vector<std::string>{"General", "Utility", "Menus", "VisOnly", "GameTimeSubs"}));
  // A negative index is refused and does not start the walk from the first group.
  int index = -1;
  EXPECT_FALSE(config->GetNextGroup(group, index));
  NNamedControl* control = nullptr;
  index = 0;
  ASSERT_TRUE(config->GetNextControl(N("VisOnly"), control, index));
  EXPECT_EQ(control->name, N("PressStart"));
  index = 1;
  EXPECT_FALSE(config->GetNextControl(N("VisOnly"), control, index));

  EXPECT_TRUE(config->AreAllControlsBoundInGroup(N("Menus")));
  // "Gameplay" is not registered in this test. With no unbound control to be found, the answer is
  // true, so callers cannot use it to learn whether a group exists.
  EXPECT_TRUE(config->AreAllControlsBoundInGroup(N("Gameplay")));
  // One control without inputs is enough to turn the answer for the whole group.
  config->RemoveAllInputsFromControlInGroup(N("Menus"), N("NavNext"));
  EXPECT_FALSE(config->AreAllControlsBoundInGroup(N("Menus")));
}

// Adding an input first takes it from the other controls of the same group, except mutual
// partners, and then puts it at the end of the new control's list.
TEST_F(ControlConfig, AnInputIsBoundOncePerGroupExceptAcrossMutualPartners) {
  UseEngineControls();
  RegisterGameplay();
  config->AddInputForControl(N("Gameplay"), N("Enter"), Key(44));
  config->AddInputForControl(N("Gameplay"), N("Interact"), Key(8));

  // Return moves from Cancel to Accept within "Menus"; the other groups keep it.
  config->AddInputForControl(N("Menus"), N("Cancel"), Key(40));
  // Accept starts with Return (40), Keypad Enter (88) and four pad or joystick buttons. Losing 40
  // leaves 88 and four entries of -1, while Cancel gains 40 after its own three.
  EXPECT_EQ(Keys(*config, "Menus", "Accept"), (std::vector<int>{88, -1, -1, -1, -1}));
  EXPECT_EQ(Keys(*config, "Menus", "Cancel"), (std::vector<int>{41, -1, -1, 40}));
  config->AddInputForControl(N("Menus"), N("Accept"), Key(40));
  EXPECT_EQ(Keys(*config, "Menus", "Cancel"), (std::vector<int>{41, -1, -1}));
  // Return comes back at the end and not at its old place in front, so moving an input away and
  // back changes the order.
  EXPECT_EQ(Keys(*config, "Menus", "Accept").back(), 40);
  EXPECT_EQ(Keys(*config, "GameTimeSubs", "Accept").front(), 40);
  EXPECT_EQ(Keys(*config, "VisOnly", "PressStart").front(), 40);

  // Binding a held input again moves it to the end without a copy.
  config->AddInputForControl(N("Menus"), N("Accept"), Key(88));
  EXPECT_EQ(Keys(*config, "Menus", "Accept"), (std::vector<int>{-1, -1, -1, -1, 40, 88}));

  // Jump and Enter are paired; Interact is not.
  config->AddInputForControl(N("Gameplay"), N("Jump"), Key(44));
  // Key 44 stays on Enter because Jump is its partner, while key 8 leaves Interact, which the rule
  // does not name.
  config->AddInputForControl(N("Gameplay"), N("Jump"), Key(8));
  EXPECT_EQ(Keys(*config, "Gameplay", "Enter"), (std::vector<int>{44}));
  EXPECT_EQ(Keys(*config, "Gameplay", "Jump"), (std::vector<int>{44, 8}));
  EXPECT_TRUE(Keys(*config, "Gameplay", "Interact").empty());

  // Axis halves are one binding per sign, whatever the magnitude.
  config->AddInputForControl(N("Gameplay"), N("Interact"), NDefinedInput::Axis(5, -0.5f));
  config->AddInputForControl(N("Gameplay"), N("Interact"), NDefinedInput::Axis(5, 1));
  // Enter asks for the negative half of axis 5 at full size and so takes the -0.5 binding from
  // Interact. The positive half has another sign and stays, which leaves Interact with one input.
  config->AddInputForControl(N("Gameplay"), N("Enter"), NDefinedInput::Axis(5, -1));
  const NInputControl* interact = config->GetControl(N("Gameplay"), N("Interact"));
  ASSERT_EQ(interact->inputs.size(), 1u);
  EXPECT_FLOAT_EQ(interact->inputs[0].Direction(), 1.0f);

  // Missing names change nothing.
  config->AddInputForControl(N("Gameplay"), N("Fly"), Key(44));
  config->AddInputForControl(N("Nowhere"), N("Jump"), Key(44));
  // Key 44 is still on Jump, so a failed call must notice the missing control before it takes the
  // input from its present holder.
  EXPECT_EQ(Keys(*config, "Gameplay", "Jump"), (std::vector<int>{44, 8}));
}

TEST_F(ControlConfig, ClearingTakesOnlyClearableGroupsAndResetRestoresTheDefaults) {
  UseEngineControls();
  RegisterGameplay();
  config->AddInputForControl(N("Gameplay"), N("Jump"), Key(44));
  // Key 4 is not among the defaults. It shows below that ClearAll leaves "Menus" as the player set
  // it, and that the reset removes it.
  config->AddInputForControl(N("Menus"), N("Accept"), Key(4));

  config->ClearAll();
  EXPECT_TRUE(Keys(*config, "Gameplay", "Jump").empty());
  EXPECT_TRUE(Keys(*config, "Utility", "OpenConsole").empty());
  EXPECT_TRUE(Keys(*config, "Utility", "DeviceRecognition").empty());
  EXPECT_EQ(Keys(*config, "General", "Pause").size(), 3u);
  EXPECT_EQ(Keys(*config, "VisOnly", "PressStart").size(), 3u);
  EXPECT_EQ(Keys(*config, "GameTimeSubs", "Click").size(), 3u);
  EXPECT_EQ(Keys(*config, "Menus", "Accept").back(), 4);

  // Set to zero here so that the count covers the reset alone.
  game->defaultBindingCalls = 0;
  config->ResetToDefaults();
  EXPECT_EQ(game->defaultBindingCalls, 1);
  const NInputControl* accept = config->GetControl(N("Menus"), N("Accept"));
  // Six inputs again, without key 4: the reset also empties groups that ClearAll leaves alone.
  ASSERT_EQ(accept->inputs.size(), 6u);
  const NDefinedInput expected[6] = {Key(40),
                                     Key(88),
                                     NDefinedInput::Button(ButtonCode_Controller, 0),
                                     NDefinedInput::Button(ButtonCode_Controller, 6),
                                     NDefinedInput::Button(ButtonCode_Joystick, 1),
                                     NDefinedInput::Button(ButtonCode_Joystick, 9)};
  // Code and index are compared directly because Keys reports each controller and joystick button
  // as -1.
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_EQ(accept->inputs[i].code, expected[i].code) << i;
    EXPECT_EQ(accept->inputs[i].Index(), expected[i].Index()) << i;
  }
  EXPECT_EQ(Keys(*config, "Utility", "DeviceRecognition").size(), 40u);
  // The game's hook was called, but no default was given for Jump, so the control stays empty.
  EXPECT_TRUE(Keys(*config, "Gameplay", "Jump").empty());
}

// IsDown reads the current value and IsUp the previous one, so both can be true in one tick. The
// edges need both values, one on each side of the threshold.
TEST_F(ControlConfig, QueriesCompareValueAndPreviousValueWithTheThreshold) {
  UseEngineControls();
  struct Case {
    float previous, value;
    bool down, up, downEdge, upEdge;
  };
  // In the row 0.4 to 0.5 the threshold itself counts as down. With NAN every comparison is false,
  // so IsUp must ask whether the previous value is below the threshold; asking for "not at or
  // above" would give true.
  const Case kCases[] = {
      {0, 1, true, true, true, false},    // pressed this tick: up still reads the previous value
      {1, 1, true, false, false, false},  // held
      {1, 0, false, false, false, true},  // released this tick
      {0, 0, false, true, false, false},  // idle
      {0.4f, 0.5f, true, true, true, false}, {NAN, NAN, false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.value);
    Set("Menus", "Accept", c.previous, c.value);
    EXPECT_EQ(config->IsDown(N("Menus"), N("Accept"), 0.5f), c.down);
    EXPECT_EQ(config->IsUp(N("Menus"), N("Accept"), 0.5f), c.up);
    EXPECT_EQ(config->IsDownEdge(N("Menus"), N("Accept"), 0.5f), c.downEdge);
    EXPECT_EQ(config->IsUpEdge(N("Menus"), N("Accept"), 0.5f), c.upEdge);
  }
  // GetValue passes 2.5 on unclamped, so callers must not count on a range that ends at 1.
  Set("Menus", "Accept", 0, 2.5f);
  EXPECT_FLOAT_EQ(config->GetValue(N("Menus"), N("Accept")), 2.5f);
  EXPECT_TRUE(config->AreAnyInputsActive());
  Set("Menus", "Accept", 0, 0);
  EXPECT_FALSE(config->AreAnyInputsActive());
  // "Menus" exists but has no Jump, and "Nowhere" does not exist at all. Both give the idle
  // answers, and IsUp is false too, so "not down" and "up" are different questions.
  for (const char* group : {"Menus", "Nowhere"}) {
    EXPECT_FALSE(config->IsDown(N(group), N("Jump"), 0.5f));
    EXPECT_FALSE(config->IsUp(N(group), N("Jump"), 0.5f));
    EXPECT_FALSE(config->IsRepeating(N(group), N("Jump")));
    EXPECT_FLOAT_EQ(config->GetValue(N(group), N("Jump")), 0.0f);
  }
}

// A subroutine that blocks input for as long as it runs.
class BlockingSubroutine : public NSubroutine {
 public:
  BlockingSubroutine() {
    Name = NHashedString("Blocker");
    BlockInput = true;
  }
  bool Update(float, float) override { return true; }
};

TEST_F(ControlConfig, ABlockingSubroutineHoldsOnlyBlockableGroups) {
  UseEngineControls();
  // Both controls are pressed before the block starts, so what differs below comes from the group
  // and not from the values.
  Set("General", "Pause", 0, 1);
  Set("Menus", "Cancel", 0, 1);
  ASSERT_TRUE(NSubroutineMgr::GetInstance()->RunSubroutine(new BlockingSubroutine, NHashedString(), -1));
  ASSERT_TRUE(NSubroutineMgr::GetInstance()->IsBlockingInput());
  EXPECT_FALSE(config->IsDown(N("General"), N("Pause"), 0.5f));
  EXPECT_FALSE(config->IsDownEdge(N("General"), N("Pause"), 0.5f));
  EXPECT_FALSE(config->IsRepeating(N("General"), N("Pause")));
  EXPECT_FLOAT_EQ(config->GetValue(N("General"), N("Pause")), 0.0f);
  EXPECT_TRUE(config->IsDownEdge(N("Menus"), N("Cancel"), 0.5f));
  NSubroutineMgr::GetInstance()->FinishAllSubroutines(true);
  // The value was not touched, yet it reads as down again: blocking hides it from the queries and
  // does not clear it. A key still held therefore shows as soon as the subroutine ends.
  EXPECT_TRUE(config->IsDown(N("General"), N("Pause"), 0.5f));
}

TEST_F(ControlConfig, DefaultPrimaryDeviceFollowsTheOpenDevice) {
  EXPECT_EQ(config->primaryDevice, HLD_KeyboardMouse);
  handler->controllerSlot = 0;
  config->SetDefaultPrimaryDevice();
  EXPECT_EQ(config->primaryDevice, HLD_GameController);
  // Closing the slot must bring the keyboard back, so each call decides afresh from the handler
  // and does not keep the earlier choice.
  handler->controllerSlot = -1;
  config->SetDefaultPrimaryDevice();
  EXPECT_EQ(config->primaryDevice, HLD_KeyboardMouse);
}

}  // namespace
