// The controller components actors ask instead of reading controls.
#include "engine/input/NControllerComponent.h"

#include <gtest/gtest.h>

#include "engine/entity/NDefaultCreationCallbacks.h"
#include "engine/entity/NEntity.h"
#include "tests/engine/input/InputTestSupport.h"

using input_test::InputTest;
using input_test::N;

namespace {

// Checks what the two controller components answer about one named control, and how they are made
// from definitions and found on an entity. The fixture sets up the engine's controls; the tests
// write a value pair straight into Menus/Accept, put the same six questions to a component through
// Ask and compare the results with ExpectAnswers. The last test registers creation handlers
// through static calls, so teardown replaces them with null before the base fixture goes.
class ControllerComponent : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    UseEngineControls();
  }
  void TearDown() override {
    NDefaultCreationCallbacks::RegisterHandler(NPlayerControllerComponent::StaticGetClassName(), nullptr);
    NDefaultCreationCallbacks::RegisterHandler(NAIControllerComponent::StaticGetClassName(), nullptr);
    InputTest::TearDown();
  }
  // No poll runs: edges follow from the two numbers alone. 0 then 0.75 crosses the threshold
  // upwards and gives a down edge.
  void Hold(float previous, float value) {
    NNamedControl* c = config->GetNamedControl(N("Menus"), N("Accept"));
    c->previousValue = previous;
    c->value = value;
  }
};

struct Answers {
  float value;
  bool downEdge, upEdge, down, up, repeating;
};

Answers Ask(NControllerComponent& c) {
  const NHashedString g("Menus"), n("Accept");
  // The list fills Answers by position and five of its fields are bools, so a changed order would
  // still compile and compare the wrong answers.
  return {c.GetValue(g, n), c.IsDownEdge(g, n), c.IsUpEdge(g, n),
          c.IsDown(g, n),   c.IsUp(g, n),       c.IsRepeating(g, n)};
}

void ExpectAnswers(const Answers& got, const Answers& expected) {
  EXPECT_FLOAT_EQ(got.value, expected.value);
  EXPECT_EQ(got.downEdge, expected.downEdge);
  EXPECT_EQ(got.upEdge, expected.upEdge);
  EXPECT_EQ(got.down, expected.down);
  EXPECT_EQ(got.up, expected.up);
  EXPECT_EQ(got.repeating, expected.repeating);
}

TEST_F(ControllerComponent, ThePlayerAsksTheControlsUnlessTheGameIsPaused) {
  NPlayerControllerComponent player;
  Hold(0, 0.75f);
  ExpectAnswers(Ask(player), {0.75f, true, false, true, true, true});

  game->paused = true;
  EXPECT_TRUE(NPlayerControllerComponent::GamePaused());
  // The control still holds 0.75; the zeros come from the component's own pause check.
  ExpectAnswers(Ask(player), {0, false, false, false, false, false});
  // Resumed with the control still held: down at once, without a new edge.
  game->paused = false;
  Hold(0.75f, 0.75f);
  // In the unpaused reads the up answer goes with the previous value: true after 0, false after
  // 0.75, even once the value has dropped to 0.25.
  ExpectAnswers(Ask(player), {0.75f, false, false, true, false, false});
  Hold(0.75f, 0.25f);
  ExpectAnswers(Ask(player), {0.25f, false, true, false, false, false});
  // The threshold is 0.5.
  Hold(0.25f, 0.5f);
  EXPECT_TRUE(player.IsDownEdge(N("Menus"), N("Accept")));
  EXPECT_FALSE(player.IsDown(N("Menus"), N("Jump")));
}

TEST_F(ControllerComponent, TheAIAnswersNothingWhateverIsPressed) {
  NAIControllerComponent ai;
  Hold(0, 1);
  // The game is not paused here, and a press like this gives the player a down edge.
  ExpectAnswers(Ask(ai), {0, false, false, false, false, false});
}

TEST_F(ControllerComponent, DefinitionsMakeThemAndActorsFindThemAsControllers) {
  NDefaultCreationCallbacks::RegisterComponentClass<NPlayerControllerComponent>();
  NDefaultCreationCallbacks::RegisterComponentClass<NAIControllerComponent>();
  NEntity player, robot;
  NDefinedComponent* made = NDefaultCreationCallbacks::DefaultCreation(&player, N("PlayerController"));
  ASSERT_NE(made, nullptr);
  // A second request with the same tag returns the component already made.
  EXPECT_EQ(made, NDefaultCreationCallbacks::DefaultCreation(&player, N("PlayerController")));
  ASSERT_NE(NDefaultCreationCallbacks::DefaultCreation(&robot, N("AIController")), nullptr);

  NControllerComponent* found = player.GetComponent<NControllerComponent>();
  EXPECT_EQ(found, made);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetClassName(), N("NPlayerControllerComponent"));
  EXPECT_TRUE(found->IsA(N("NControllerComponent")));
  EXPECT_TRUE(found->IsA(N("NSerialComponent")));
  EXPECT_EQ(found->GetSerialDataTag(), N("PlayerController"));
  NControllerComponent* other = robot.GetComponent<NControllerComponent>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetSerialDataTag(), N("AIController"));
  // Lookup by the base class finds either controller, but lookup by the player's class must not
  // match the AI's.
  EXPECT_EQ(robot.GetComponent<NPlayerControllerComponent>(), nullptr);

  // Nothing of theirs is saved beyond their existence.
  for (NControllerComponent* c : {found, other}) {
    NDefFileNode section;
    NUtilVector<NString> strings;
    c->CollateSerialData(section, strings);
    EXPECT_EQ(section.Keys.size(), 0u);
    EXPECT_EQ(section.Children.size(), 0u);
  }
}

}  // namespace
