/*
 * Covers how a component turns the Event nodes of its definition into stored steps and runs them
 * when an event fires. ApplyDefinitionData gathers the steps by event name, RunEvent looks them
 * up, and HandleFunctionTag carries out each one: an Action goes to the logic interface at once or
 * deferred, and a Query picks the branches to run. RecordingLogic notes those calls as text, so
 * the tests compare order as well as content. The last tests cover the static readers for vectors
 * and quaternions, which need no logic.
 */
#include "engine/entity/NDefinedComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/entity/EntityTestSupport.h"

namespace {

using entity_test::Action;
using entity_test::Node;
using entity_test::RecordingLogic;
using Calls = std::vector<std::string>;

const NUtilVector<NString> kNoStrings;

// Members are built in the order declared, so the recording logic is there before the component
// and outlives it.
class NDefinedComponentTest : public ::testing::Test {
 protected:
  void Apply(const NDefFileNode& definition) { component.ApplyDefinitionData(definition, kNoStrings, false); }
  // The component stands as self and the other handle is null; a test that cares about the other
  // handle calls RunEvent directly.
  void Fire(const char* event) { component.RunEvent(NHashedString(event), component.GetHandle(), NHandle()); }

  RecordingLogic logic;
  NDefinedComponent component;
};

TEST_F(NDefinedComponentTest, ClassIdentityCoversTheChain) {
  EXPECT_STREQ(component.GetClassName().getString(), "NDefinedComponent");
  for (const char* name : {"NDefinedComponent", "NComponent", "NRTTIBase"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(component.IsA(NHashedString(name)));
  }
  EXPECT_FALSE(component.IsA(NHashedString("NEntity")));
}

TEST_F(NDefinedComponentTest, EventNodesOfOneNameMergeInDefinitionOrder) {
  Apply(Node("Physics", {},
             {Node("Event", {{"Name", "OnLand"}}, {Action("first"), Action("second")}),
              Node("Event", {{"Name", "OnJump"}}, {Action("jump")}),
              // Event names are interned ignoring case.
              Node("Event", {{"Name", "onland"}}, {Action("third")})}));
  // Three Event nodes give two entries, because "OnLand" and "onland" share one.
  ASSERT_EQ(component.Events.size(), 2u);
  Fire("OnLand");
  EXPECT_EQ(logic.calls, (Calls{"action:first", "action:second", "action:third"}));

  // The stored node is a fresh empty node holding copies of the steps.
  const NDefFileNode* entry = component.Events(NHashedString("OnLand"));
  // Calling the map with a key gives a pointer, which is null when there is no entry, so this
  // check must come before the reads below.
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->Null);
  EXPECT_EQ(entry->Name, NHashedString());
  EXPECT_TRUE(entry->Keys.empty());
  // Two steps from the first node and one from the third.
  EXPECT_EQ(entry->Children.size(), 3u);
}

TEST_F(NDefinedComponentTest, MalformedEventNodesAddNothing) {
  // Each child fails one condition: no keys at all, a key other than Name, a node name other than
  // Event, and a step outside any event.
  Apply(
      Node("Thing", {},
           {Node("Event", {}, {Action("no keys")}), Node("Event", {{"Label", "OnLand"}}, {Action("no name")}),
            Node("Events", {{"Name", "OnLand"}}, {Action("wrong node name")}), Action("not an event")}));
  EXPECT_TRUE(component.Events.empty());
  Fire("OnLand");
  EXPECT_TRUE(logic.calls.empty());
}

TEST_F(NDefinedComponentTest, AnEventWithoutAnEntryDoesNothing) {
  Apply(Node("Thing", {}, {Node("Event", {{"Name", "OnLand"}}, {Action("land")})}));
  Fire("OnDamaged");
  EXPECT_TRUE(logic.calls.empty());
}

TEST_F(NDefinedComponentTest, UnknownStepsAreSkippedAndTheRestRun) {
  Apply(Node("Thing", {},
             {Node("Event", {{"Name", "OnLand"}},
                   {Action("before"), Node("Wait", {{"Time", "1"}}), Action("after")})}));
  Fire("OnLand");
  EXPECT_EQ(logic.calls, (Calls{"action:before", "action:after"}));
}

TEST_F(NDefinedComponentTest, DeferRunsLaterOnlyForTheWordTrueInAnyCase) {
  struct Case {
    const char* defer;  // null: no Defer key
    bool deferred;
  };
  // The whole value is compared without regard to case, so the trailing blank in "true " is enough
  // to make the step run at once.
  const Case cases[] = {{"true", true}, {"TRUE", true},   {"tRuE", true},   {"yes", false},  {"1", false},
                        {"", false},    {"false", false}, {"true ", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defer ? c.defer : "(no key)");
    // The recorder is shared by all cases, so the earlier entry has to go before the exact
    // comparison below.
    logic.calls.clear();
    NDefFileNode step = Action("go");
    // A null leaves the key out altogether, which is a different case from the empty value also in
    // the table.
    if (c.defer) step.SetKeyValue(NHashedString("Defer"), c.defer);
    component.HandleFunctionTag(step, component.GetHandle(), NHandle());
    EXPECT_EQ(logic.calls, (Calls{c.deferred ? "defer:go" : "action:go"}));
  }
}

TEST_F(NDefinedComponentTest, AnActionWithoutTextHandsOnTheEmptyText) {
  component.HandleFunctionTag(Node("Action"), NHandle(), NHandle());
  EXPECT_EQ(logic.calls, (Calls{"action:"}));
}

TEST_F(NDefinedComponentTest, QueryRunsEveryBranchOfItsOutcomeInOrder) {
  const NDefFileNode query = Node("Query", {{"Text", "Health > 0"}},
                                  {Node("True", {}, {Action("t1"), Action("t2")}),
                                   Node("False", {}, {Action("f1")}), Node("True", {}, {Action("t3")})});
  logic.answers["Health > 0"] = true;
  component.HandleFunctionTag(query, NHandle(), NHandle());
  // The third action sits in a second True node after the False one, so this shows that the search
  // goes on past the first match.
  EXPECT_EQ(logic.calls, (Calls{"query:Health > 0", "action:t1", "action:t2", "action:t3"}));

  logic.calls.clear();
  logic.answers["Health > 0"] = false;
  component.HandleFunctionTag(query, NHandle(), NHandle());
  EXPECT_EQ(logic.calls, (Calls{"query:Health > 0", "action:f1"}));
}

TEST_F(NDefinedComponentTest, AFailedQueryWithoutFalseBranchRunsNothing) {
  // "Dead" is given no answer, and the recorder then reports false. Neither True branch may run,
  // however many there are.
  const NDefFileNode query =
      Node("Query", {{"Text", "Dead"}}, {Node("True", {}, {Action("t1")}), Node("True", {}, {Action("t2")})});
  component.HandleFunctionTag(query, NHandle(), NHandle());
  EXPECT_EQ(logic.calls, (Calls{"query:Dead"}));
}

TEST_F(NDefinedComponentTest, QueriesNestInsideBranches) {
  const NDefFileNode outer =
      Node("Query", {{"Text", "outer"}},
           {Node("True", {},
                 {Node("Query", {{"Text", "inner"}}, {Node("False", {}, {Action("inner false")})}),
                  Action("after")})});
  // Only the outer query is answered with true. The inner one therefore fails and runs its False
  // branch, after which the outer branch goes on with its next step.
  logic.answers["outer"] = true;
  component.HandleFunctionTag(outer, NHandle(), NHandle());
  EXPECT_EQ(logic.calls, (Calls{"query:outer", "query:inner", "action:inner false", "action:after"}));
}

TEST_F(NDefinedComponentTest, BothHandlesReachEveryStepUnchanged) {
  // Supplies a second live handle that differs from the component's own, so swapped or dropped
  // handles would be noticed.
  NDefinedComponent attacker;
  Apply(Node(
      "Health", {},
      {Node("Event", {{"Name", "OnDamaged"}},
            {Action("hurt"), Node("Query", {{"Text", "q"}}, {Node("False", {}, {Action("branch")})})})}));
  component.RunEvent(NHashedString("OnDamaged"), component.GetHandle(), attacker.GetHandle());
  // One pair each for the action, the query and the action inside the query's False branch.
  ASSERT_EQ(logic.handles.size(), 3u);
  for (const auto& pair : logic.handles) {
    EXPECT_EQ(pair.first, component.GetHandle());
    EXPECT_EQ(pair.second, attacker.GetHandle());
  }
}

TEST_F(NDefinedComponentTest, ApplyingTheSameDefinitionTwiceRunsStepsTwice) {
  const NDefFileNode definition = Node("Thing", {}, {Node("Event", {{"Name", "OnPop"}}, {Action("pop")})});
  Apply(definition);
  // Applying adds to the stored steps and does not replace them, so a caller that applies a
  // definition again gets each step once more.
  Apply(definition);
  Fire("OnPop");
  EXPECT_EQ(logic.calls, (Calls{"action:pop", "action:pop"}));
}

TEST_F(NDefinedComponentTest, RunFunctionRunsABodyOfItsOwn) {
  // The body's own name plays no part; only its children are run, and the unknown one does not
  // stop the step after it.
  const NDefFileNode body = Node("OnElapsed", {}, {Action("a"), Node("Unknown"), Action("b")});
  component.RunFunction_Internal(body, NHandle(), NHandle());
  EXPECT_EQ(logic.calls, (Calls{"action:a", "action:b"}));
}

// A component with a step of its own, falling back to the base for the rest.
class WaitingComponent : public NDefinedComponent {
 public:
  // Returns whether the step was handled. The base goes first, so its own steps keep their
  // meaning, and only a step it turns down is compared with Wait.
  bool HandleFunctionTag(NDefFileNode const& step, NHandle self, NHandle other) override {
    if (NDefinedComponent::HandleFunctionTag(step, self, other)) return true;
    if (step.Name == NHashedString("Wait")) {
      waits.push_back(step.GetKeyValue(NHashedString("Time")).text);
      return true;
    }
    return false;
  }
  std::vector<std::string> waits;
};

TEST_F(NDefinedComponentTest, DerivedStepsRunThroughTheVirtualHandlerEvenInBranches) {
  WaitingComponent waiting;
  // The second Wait lies inside a Query, which the base class runs. It is recorded only if the
  // base hands branch steps back to the virtual handler; a direct call to its own version would
  // skip it, leaving waits as just "1".
  waiting.ApplyDefinitionData(
      Node("AI", {},
           {Node("Event", {{"Name", "OnHitWall"}},
                 {Node("Wait", {{"Time", "1"}}),
                  Node("Query", {{"Text", "q"}},
                       {Node("False", {}, {Node("Wait", {{"Time", "2"}}), Action("turn")})})})}),
      kNoStrings, false);
  waiting.RunEvent(NHashedString("OnHitWall"), waiting.GetHandle(), NHandle());
  EXPECT_EQ(waiting.waits, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(logic.calls, (Calls{"query:q", "action:turn"}));
}

TEST(NDefinedComponentNoLogicTest, WithoutLogicActionsAreDroppedAndQueriesFail) {
  // This test does not use the fixture, so no recording logic is in place.
  ASSERT_EQ(NLogicInterface::Instance, nullptr);
  WaitingComponent waiting;
  // Each branch has its own Wait time, which tells which one ran. With no logic the query counts
  // as failed: the False branch runs, its Action is dropped and the Wait after it still takes
  // place.
  const NDefFileNode query =
      Node("Query", {{"Text", "q"}},
           {Node("True", {}, {Node("Wait", {{"Time", "true"}})}),
            Node("False", {}, {Action("dropped"), Node("Wait", {{"Time", "false"}})})});
  waiting.HandleFunctionTag(query, NHandle(), NHandle());
  EXPECT_EQ(waiting.waits, (std::vector<std::string>{"false"}));
}

TEST(NDefinedComponentReaderTest, VectorReadersTakeOnlyTheKeysPresent) {
  // Each node is read twice: got is the result of GetVector, which starts from zeros, and
  // appendedOnFives is what AppendVector leaves of (5, 5, 5). With only Y = 2 these are (0, 2, 0)
  // and (5, 2, 5).
  struct Case {
    const char* name;
    NDefFileNode node;
    NVec3 got;
    NVec3 appendedOnFives;
  };
  const Case cases[] = {
      {"only Y", Node("Offset", {{"Y", "2"}}), {0, 2, 0}, {5, 2, 5}},
      {"all three",
       Node("Offset", {{"X", "-1.5"}, {"Y", "0.25"}, {"Z", "3"}}),
       {-1.5f, 0.25f, 3},
       {-1.5f, 0.25f, 3}},
      {"none", Node("Offset", {{"W", "9"}}), {0, 0, 0}, {5, 5, 5}},
      {"lower-case keys", Node("Offset", {{"x", "4"}}), {4, 0, 0}, {4, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NDefinedComponent::GetVector(c.node), c.got);
    // Five is a value no case sets, so a component that was left alone can be told from one that
    // was overwritten with zero.
    NVec3 v(5, 5, 5);
    NDefinedComponent::AppendVector(c.node, v);
    EXPECT_EQ(v, c.appendedOnFives);
  }
}

TEST(NDefinedComponentReaderTest, QuaternionFromAxisAndAngle) {
  // For a turn by an angle, w is the cosine of half the angle and the vector part is the unit axis
  // times its sine. A quarter turn halves to 45 degrees, where both are the square root of 0.5,
  // about 0.7071.
  const float half = std::sqrt(0.5f);
  struct Case {
    const char* name;
    NDefFileNode node;
    float w, x, y, z;
  };
  const Case cases[] = {
      {"neither", Node("Rotation"), 1, 0, 0, 0},
      {"angle without axis", Node("Rotation", {{"Angle", "1.5"}}), std::cos(0.75f), 0, 0, 0},
      // The axis is normalised: a quarter turn about (0, 0, 2).
      {"quarter turn about z", Node("Rotation", {{"Angle", "1.5707964"}}, {Node("Axis", {{"Z", "2"}})}), half,
       0, 0, half},
      {"axis without angle", Node("Rotation", {}, {Node("Axis", {{"X", "1"}})}), 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NQuat q = NDefinedComponent::GetQuaternion(c.node);
    // The angle is a rounded decimal and the result passes through float trigonometry, so the
    // parts are compared within a small tolerance.
    EXPECT_NEAR(q.w, c.w, 1e-6f);
    EXPECT_NEAR(q.x, c.x, 1e-6f);
    EXPECT_NEAR(q.y, c.y, 1e-6f);
    EXPECT_NEAR(q.z, c.z, 1e-6f);
  }
}

}  // namespace
