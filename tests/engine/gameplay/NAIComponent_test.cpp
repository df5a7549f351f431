// The AI behaviour component: weighted draws, stepping against the clock,
// waits, handed-over sets, the move budget, turning, suppression, saving;
// and a running scene whose seeded AI moves the same way on every run and
// across a save.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefMgr.h"
#include "engine/entity/NLogicInterface.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NAIComponent.h"
#include "engine/gameplay/NHealthComponent.h"
#include "engine/gameplay/NRNGComponent.h"
#include "engine/physics/NCollisionResult.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "tests/engine/gameplay/GameplayTestSupport.h"

namespace {

using gameplay_test::Action;
using gameplay_test::Event;
using gameplay_test::H;
using gameplay_test::Node;
using gameplay_test::kFrameStep;

// A random stream that gives the draws a test scripts (the last one again
// when they run out) and counts them.
class ScriptedStream : public NRNGComponent {
  NRTTI_DECLARE(ScriptedStream, NRNGComponent)

 public:
  float GetFloat_1Inc(NHashedString const& name) override {
    names.push_back(name);
    const float value = draws.empty() ? 0.0f : draws.front();
    if (draws.size() > 1) draws.pop_front();
    return value;
  }
  std::deque<float> draws;
  std::vector<NHashedString> names;
};

// The logic as the AI's steps see it: every action text is recorded; a few
// texts also act on the AI, as the logic's "ai" action would.
class StepLogic : public NLogicInterface {
 public:
  StepLogic() : previous_(Instance) { SetInstance(this); }
  ~StepLogic() override { SetInstance(previous_); }
  StepLogic(const StepLogic&) = delete;
  StepLogic& operator=(const StepLogic&) = delete;

  void Action(NString const& text, NHandle self, NHandle other) override {
    calls.push_back(text.text);
    others.push_back(other);
    const std::string said = text.text;
    if (!ai) return;
    if (said.rfind("run ", 0) == 0) ai->RunBehavior(H(said.substr(4).c_str()));
    if (said == "choose") ai->ChooseBehavior();
    if (said == "kill") ai->Kill();
    if (said == "grow") ai->AppendTopLevelSet(grow);
    (void)self;
  }
  void DeferAction(NString const& text, NHandle self, NHandle other) override { Action(text, self, other); }
  bool QueryAmbiguous(NDefFileNode const&, NHandle, NHandle) override { return true; }

  // The calls since the last Take.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

  NAIComponent* ai = nullptr;
  NDefFileNode grow;
  std::vector<std::string> calls;
  std::vector<NHandle> others;

 private:
  NLogicInterface* previous_;
};

NDefFileNode Behavior(const char* name, const char* weight, std::initializer_list<NDefFileNode> steps) {
  NDefFileNode node = Node("Behavior", {{"Name", name}, {"Weight", weight}});
  for (const NDefFileNode& step : steps) node.AddChild(step);
  return node;
}

NDefFileNode Set(std::initializer_list<NDefFileNode> behaviors) {
  NDefFileNode node = Node("BehaviorSet");
  for (const NDefFileNode& behavior : behaviors) node.AddChild(behavior);
  return node;
}

NDefFileNode Wait(const char* time) { return Node("Wait", {{"Time", time}}); }

class AIComponent : public gameplay_test::GameplayTest {
 protected:
  // An AI with the given set, drawing from a scripted stream.
  NAIComponent* Actor(NDefFileNode set, gameplay_test::KeyList keys = {{"RNG", "Brain"}},
                      std::initializer_list<float> draws = {0.0f}) {
    NDefFileNode ai = Node("AI", keys, {set});
    NEntity* entity = Make({Node("Spatial"), Node("Facing", {{"Facing", "right"}}), ai});
    stream = entity->AddComponent<ScriptedStream>();
    stream->draws.assign(draws.begin(), draws.end());
    NAIComponent* component = entity->GetComponent<NAIComponent>();
    logic->ai = component;
    return component;
  }
  void SetUp() override {
    GameplayTest::SetUp();
    // After the logic's own start, which puts the real logic in place.
    logic = std::make_unique<StepLogic>();
  }
  void TearDown() override {
    logic.reset();
    GameplayTest::TearDown();
  }
  void GameTick() { NTickableManager::GetInstance()->Tick(kFrameStep, 2); }

  std::unique_ptr<StepLogic> logic;
  ScriptedStream* stream = nullptr;
};

}  // namespace

TEST_F(AIComponent, TheFirstDrawComesInTheFirstStepAndTheFirstStepRunsInTheSecond) {
  NAIComponent* ai = Actor(Set({Behavior("Only", "1", {Action("a"), Wait("1.0"), Action("b")})}));
  GameTick();
  EXPECT_EQ(stream->names.size(), 1u);
  EXPECT_EQ(stream->names[0], H("Brain"));
  EXPECT_TRUE(logic->Take().empty());
  EXPECT_EQ(ai->ActiveSet.MyBehaviorIndex, 0);
  GameTick();
  EXPECT_EQ(logic->Take(), (std::vector<std::string>{"a"}));
  // The other of every step is no one.
  EXPECT_TRUE(logic->others.back().IsNull());
}

TEST_F(AIComponent, WeightsPickTheFirstBehaviourWhoseCumulativeShareReachesTheDraw) {
  struct Case {
    float draw;
    const char* first;
    const char* second;
    int expected;
  };
  const Case kCases[] = {
      {0.25f, "1", "3", 0}, {0.2500001f, "1", "3", 1},
      {1.0f, "1", "3", 1},  {0.0f, "0", "3", 0},  // a draw of 0 takes the first even at weight 0
      {0.5f, "0", "0", -1},                       // no total weight: nothing is current
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.draw << " over " << c.first << " and " << c.second);
    NAIComponent* ai =
        Actor(Set({Behavior("A", c.first, {Action("a")}), Behavior("B", c.second, {Action("b")})}),
              {{"RNG", "Brain"}}, {c.draw});
    ai->ChooseBehavior();
    EXPECT_EQ(ai->ActiveSet.MyBehaviorIndex, c.expected);
    EXPECT_EQ(ai->ActiveSet.MyBehaviorTagIndex, 0);
  }
  // Without any stream the draw is 0: the first behaviour.
  NDefFileNode ai = Node("AI", {}, {Set({Behavior("A", "1", {}), Behavior("B", "1", {})})});
  NAIComponent* unseeded = Make({ai})->GetComponent<NAIComponent>();
  unseeded->ChooseBehavior();
  EXPECT_EQ(unseeded->ActiveSet.MyBehaviorIndex, 0);
}

TEST_F(AIComponent, ABehaviourOfActionsRunsWholeAndTheNextIsDrawnInTheSameStep) {
  NAIComponent* ai =
      Actor(Set({Behavior("Burst", "1", {Action("a"), Action("b"), Node("Other"), Action("c")})}));
  GameTick();
  GameTick();
  EXPECT_EQ(logic->Take(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(stream->names.size(), 2u);
  EXPECT_EQ(ai->ActiveSet.MyBehaviorTagIndex, 0);
  EXPECT_TRUE(ai->bNeedsReset);
}

TEST_F(AIComponent, OnlyAWaitWrittenAsAFloatHoldsTheFollowingStep) {
  struct Case {
    const char* time;
    int step;  // the game step in which "after" runs, to within one
  };
  // The wait starts in step 2 and takes that step's whole time: 1.5 s is
  // 90 steps, so "after" comes in step 91; "2" is an integer and waits 0.
  const Case kCases[] = {{"1.5", 91}, {"2", 2}, {"2.0", 121}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.time);
    Actor(Set({Behavior("Pause", "1", {Action("before"), Wait(c.time), Action("after"), Wait("100.0")})}));
    int ran = 0;
    for (int step = 1; step <= 200 && ran == 0; ++step) {
      GameTick();
      for (const std::string& call : logic->Take())
        if (call == "after") ran = step;
    }
    EXPECT_GE(ran, c.step - 1);
    EXPECT_LE(ran, c.step + 1);
    logic->ai->Kill();
  }
}

TEST_F(AIComponent, SuppressedUntilSeenByTheCameraThenRunsForGood) {
  NCamera camera(1.0f, 1.0f, 0.01f, 1000.0f);
  camera.toggleOrthographic(true, 100.0f);  // x and y from -50 to 50
  struct Case {
    const char* name;
    float x, y;
    bool withAnim, withCamera, suppressed;
  };
  // Collision box 8 x 8 on the body; sprite 16 x 16 drawn 20 to the right.
  const Case kCases[] = {
      {"both boxes off to the right", 60, 0, true, true, true},
      {"both boxes off above", 0, -70, true, true, true},
      {"only the sprite shows", -62, 0, true, true, false},
      {"only the body shows", 53, 0, true, true, false},
      {"no animation counts as seen", 500, 0, false, true, false},
      {"no camera", 0, 0, true, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    game.Camera = c.withCamera ? &camera : nullptr;
    NDefFileNode spatial = Node(
        "Spatial", {},
        {Node("Position", {},
              {Node("Vector", {{"X", std::to_string(c.x).c_str()}, {"Y", std::to_string(c.y).c_str()}})})});
    NDefFileNode box = Node("Primitive", {{"Name", "Body"}, {"Type", "Box"}, {"Default", "true"}},
                            {Node("Extents", {}, {Node("Vector", {{"X", "4"}, {"Y", "4"}})})});
    NDefFileNode anim = Node(
        "Anim", {},
        {Node("Sequence", {{"Name", "Stand"}, {"Duration", "1"}, {"StartPlaying", "True"}, {"Loop", "True"}},
              {Node("Frame", {{"SpSclX", "16"}, {"SpSclY", "16"}, {"SpOffX", "20"}})})});
    NDefFileNode ai =
        Node("AI", {{"SuppressUntilVisible", "true"}}, {Set({Behavior("A", "1", {Action("a")})})});
    // The frames are read against the sprite's sheet, here one of no size.
    NEntity* entity = c.withAnim ? Make({spatial, Node("Collision", {}, {box}), Node("Sprite"), anim, ai})
                                 : Make({spatial, Node("Collision", {}, {box}), ai});
    NAIComponent* component = entity->GetComponent<NAIComponent>();
    EXPECT_EQ(component->SuppressAI(), c.suppressed);
    if (c.suppressed) continue;
    // Once seen it runs, also after leaving the view again.
    entity->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(900.0f, 900.0f, 0.0f);
    EXPECT_FALSE(component->SuppressAI());
    EXPECT_TRUE(component->bHasBeenVisible);
  }
  game.Camera = nullptr;
}

TEST_F(AIComponent, AStunnedOrDeadActorHoldsStill) {
  NAIComponent* ai = Actor(Set({Behavior("A", "1", {Action("a")})}));
  NEntity* entity = ai->Owner;
  EXPECT_FALSE(ai->SuppressAI());
  NDefinitionApplicator::ApplyDefinitionRoot(entity, Node("", {}, {Node("Health", {{"Freeze", "true"}})}));
  EXPECT_FALSE(ai->SuppressAI());
  entity->GetComponent<NHealthComponent>()->MyHurtState = HurtState_Hurt;
  EXPECT_TRUE(ai->SuppressAI());
}

TEST_F(AIComponent, TheMoveBudgetCountsOnlyDistanceAlongTheAttempt) {
  NAIComponent* ai = Actor(Set({}));
  NSpatialComponent* spatial = ai->Owner->GetComponent<NSpatialComponent>();
  ai->SetMoveAttempt(NVec3(50.0f, 0.0f, 0.0f), true, 32.0f);
  auto move = [&](float dx, float dy) {
    spatial->Game_Prev = spatial->Game_Curr;
    spatial->Game_Curr.Position += NVec3(dx, dy, 0.0f);
    NTickableManager::GetInstance()->Tick(kFrameStep, 2);
  };
  move(0.0f, 40.0f);  // across: nothing counts
  EXPECT_FLOAT_EQ(ai->MoveAttemptDist, 32.0f);
  move(10.0f, 7.0f);
  move(-10.0f, 0.0f);  // back along x counts too
  move(10.0f, 0.0f);
  EXPECT_FLOAT_EQ(ai->MoveAttemptDist, 2.0f);
  EXPECT_EQ(ai->GetMoveAttempt(), NVec3(50.0f, 0.0f, 0.0f));
  move(2.5f, 0.0f);
  EXPECT_EQ(ai->GetMoveAttempt(), NVec3(0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(ai->GetJumpAttempt());
  EXPECT_EQ(ai->MoveAttemptDist, -1.0f);
  // Without a limit nothing counts down.
  ai->SetMoveAttempt(NVec3(50.0f, 0.0f, 0.0f), false, -1.0f);
  move(100.0f, 0.0f);
  EXPECT_EQ(ai->GetMoveAttempt(), NVec3(50.0f, 0.0f, 0.0f));
}

TEST_F(AIComponent, TurningFlipsTheFacingAndKeepsTheSpeed) {
  struct Case {
    const char* facing;
    NVec3 move;
    EFacing after;
    NVec3 expected;
  };
  const Case kCases[] = {
      {"left", {-50, 0, 0}, EFacing_Right, {50, 0, 0}},
      {"right", {30, 40, 0}, EFacing_Left, {-50, 0, 0}},
      {"up", {20, 0, 0}, EFacing_Up, {0, -20, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.facing);
    NEntity* entity = Make({Node("Facing", {{"Facing", c.facing}}), Node("AI")});
    NAIComponent* ai = entity->GetComponent<NAIComponent>();
    ai->SetMoveAttempt(c.move, false, -1.0f);
    ai->Turn();
    EXPECT_EQ(entity->GetComponent<NFacingComponent>()->Facing, c.after);
    EXPECT_EQ(ai->GetMoveAttempt(), c.expected);
  }
  NAIComponent* unfaced = Make({Node("AI")})->GetComponent<NAIComponent>();
  unfaced->SetMoveAttempt(NVec3(-5.0f, 0.0f, 0.0f), false, -1.0f);
  unfaced->Turn();
  EXPECT_EQ(unfaced->GetMoveAttempt(), NVec3(-5.0f, 0.0f, 0.0f));
}

TEST_F(AIComponent, FacingThePlayerMeansThePlayerLiesAheadOrLevel) {
  NEntity* player = Make({Node("Spatial")});
  struct Case {
    const char* facing;  // null: no facing component
    float playerX;
    bool hasPlayer, expected;
  };
  const Case kCases[] = {{"right", 10, true, true}, {"right", -10, true, false}, {"left", -10, true, true},
                         {"up", -10, true, true},   {"right", 10, false, false}, {nullptr, 10, true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.facing ? c.facing : "none") << " " << c.playerX);
    player->GetComponent<NSpatialComponent>()->Game_Curr.Position = NVec3(c.playerX, 0.0f, 0.0f);
    game.Player = c.hasPlayer ? player->GetHandle() : NHandle();
    NEntity* actor = c.facing ? Make({Node("Spatial"), Node("Facing", {{"Facing", c.facing}}), Node("AI")})
                              : Make({Node("Spatial"), Node("AI")});
    EXPECT_EQ(actor->GetComponent<NAIComponent>()->FacingPlayer(), c.expected);
  }
  game.Player = NHandle();
}

TEST_F(AIComponent, KillStopsTheStepsButNotTheEvents) {
  NDefFileNode set = Set({Behavior("A", "1", {Action("a"), Wait("0.1"), Action("b")})});
  NDefFileNode ai = Node("AI", {}, {set, Event("OnHitWall", {Action("wall")})});
  NEntity* entity = Make({Node("Spatial"), Node("Jump"), ai});
  NAIComponent* component = entity->GetComponent<NAIComponent>();
  GameTick();
  GameTick();
  logic->Take();
  component->SetMoveAttempt(NVec3(9.0f, 0.0f, 0.0f), true, 5.0f);
  component->Kill();
  EXPECT_TRUE(component->SuppressAI());
  EXPECT_EQ(component->GetMoveAttempt(), NVec3(0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(component->GetJumpAttempt());
  EXPECT_TRUE(component->TopLevelSet.Children.empty());
  for (int i = 0; i < 30; ++i) GameTick();
  EXPECT_TRUE(logic->Take().empty());

  // The physics reports wall hits and take-offs to the AI.
  NPhysicsComponent* physics = entity->GetComponent<NPhysicsComponent>();
  ASSERT_NE(physics, nullptr);
  NCollisionResult hit;
  hit.Hit = entity->GetHandle();
  physics->OnHitWallDelegate(entity, hit);
  EXPECT_EQ(logic->Take(), (std::vector<std::string>{"wall"}));
  EXPECT_EQ(logic->others.back(), entity->GetHandle());
  component->bJumpAttempt = true;
  physics->OnUngroundDelegate(entity);
  EXPECT_FALSE(component->bJumpAttempt);
}

TEST_F(AIComponent, AHandedOverSetGetsOneBehaviourThenTheOwnSetReturns) {
  // Draws: Plain, then Hand (its share is the upper half), then the handed
  // over set's only behaviour, then Plain again.
  NDefFileNode temporary = Set({Behavior("Temp", "1", {Action("temp")})});
  NDefFileNode handOver = Behavior("Hand", "1", {Action("hand")});
  handOver.AddChild(temporary);
  NAIComponent* ai = Actor(Set({Behavior("Plain", "1", {Action("plain")}), handOver}), {{"RNG", "Brain"}},
                           {0.0f, 0.9f, 0.0f, 0.0f});
  GameTick();
  std::vector<std::string> perStep;
  for (int i = 0; i < 4; ++i) {
    GameTick();
    const std::vector<std::string> calls = logic->Take();
    perStep.push_back(calls.empty() ? "-" : calls[0]);
  }
  // Plain runs out for good before the hand-over: the handed-over set still
  // gets its draw.
  EXPECT_EQ(perStep, (std::vector<std::string>{"plain", "hand", "temp", "plain"}));
  EXPECT_FALSE(ai->bDirtySet);
}

TEST_F(AIComponent, AStepThatChangesTheBehaviourOrTheSetEndsThatStepsStepping) {
  // "grow" as a step of its own, or in the branch of a query step: the
  // query's node lives in the set that "grow" frees, so a read of it after
  // its branch ran would show in ASan.
  struct Case {
    const char* what;
    NDefFileNode growing;
  };
  const Case kCases[] = {
      {"action", Action("grow")},
      {"query branch", Node("Query", {{"Text", "yes"}}, {Node("True", {}, {Action("grow")}), Node("False")})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NAIComponent* ai = Actor(Set({Behavior("A", "1", {Action("a1"), Action("run B"), Action("a2")}),
                                  Behavior("B", "0", {Action("b1"), c.growing, Action("b2")})}));
    logic->grow = Set({Behavior("C", "5", {Action("c1")})});
    GameTick();
    GameTick();
    EXPECT_EQ(logic->Take(), (std::vector<std::string>{"a1", "run B"}));
    // B starts at its first step in the next game step.
    GameTick();
    // "grow" parses the set again while B runs: stepping stops there, and
    // the next step finds no current behaviour and draws.
    EXPECT_EQ(logic->Take(), (std::vector<std::string>{"b1", "grow"}));
    EXPECT_EQ(ai->ActiveSet.Behaviors.size(), 3u);
    EXPECT_EQ(ai->ActiveSet.MyBehaviorIndex, -1);
    GameTick();
    GameTick();
    EXPECT_EQ(logic->Take(), (std::vector<std::string>{"a1", "run B"}));
    // Gone before the next row's actor steps.
    logic->ai = nullptr;
    Destroy(ai->Owner);
  }
}

TEST_F(AIComponent, SavedStateComesBackAgainstTheOwnSetAndBadIndicesAreCaught) {
  NDefFileNode temporary = Set({Behavior("T1", "1", {Action("t"), Wait("10.0")}), Behavior("T2", "1", {})});
  NDefFileNode own =
      Set({Behavior("Hand", "1", {Action("hand"), temporary}), Behavior("Idle", "1", {Wait("1.0")})});
  NAIComponent* ai = Actor(own, {{"RNG", "Brain"}, {"IgnoreHintWalls", "true"}});
  // Hand is drawn, hands over its set, T1 is drawn from it and waits.
  GameTick();
  GameTick();
  GameTick();
  ASSERT_TRUE(ai->bDirtySet);
  ASSERT_EQ(logic->Take(), (std::vector<std::string>{"hand", "t"}));
  ai->SetMoveAttempt(NVec3(3.0f, -4.0f, 0.5f), true, 12.5f);
  ai->bHasBeenVisible = true;
  NDefFileNode section;
  NUtilVector<NString> strings;
  ai->CollateSerialData(section, strings);

  NDefFileNode definition = Node("AI", {{"RNG", "Brain"}, {"IgnoreHintWalls", "true"}}, {own});
  NEntity* loaded = Make({Node("Spatial"), definition});
  NAIComponent* again = loaded->GetComponent<NAIComponent>();
  again->ApplyDefinitionData(section, strings, true);
  EXPECT_EQ(again->ActiveSet.Behaviors.size(), 2u);  // the own set, not T1 and T2
  EXPECT_EQ(again->ActiveSet.MyBehaviorIndex, ai->ActiveSet.MyBehaviorIndex);
  EXPECT_EQ(again->ActiveSet.MyBehaviorTagIndex, ai->ActiveSet.MyBehaviorTagIndex);
  EXPECT_EQ(again->ActiveSet.WaitTime, ai->ActiveSet.WaitTime);
  EXPECT_EQ(again->GetMoveAttempt(), NVec3(3.0f, -4.0f, 0.5f));
  EXPECT_TRUE(again->GetJumpAttempt());
  EXPECT_EQ(again->MoveAttemptDist, 12.5f);
  EXPECT_TRUE(again->bDirtySet);
  EXPECT_TRUE(again->bIgnoreHintWalls);
  EXPECT_EQ(again->MyRNGName, H("Brain"));
  EXPECT_TRUE(again->bHasBeenVisible);
  EXPECT_FALSE(again->bDead);

  struct Case {
    const char* index;
    const char* tag;
    int expectedIndex, expectedTag;
  };
  // Index 9 of two behaviours is none; a step below 0 or past the end is a
  // behaviour that has run out ("Hand" has two steps).
  const Case kCases[] = {
      {"9", "0", -1, 0}, {"-7", "0", -1, 0}, {"0", "-4", 0, 2}, {"0", "57", 0, 2}, {"1", "1", 1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.index << " / " << c.tag);
    NAIComponent* fresh = Make({Node("Spatial"), definition})->GetComponent<NAIComponent>();
    NDefFileNode bad = Node("AI", {},
                            {Node("EZNode", {{"ActiveSet.MyBehaviorIndex", c.index},
                                             {"ActiveSet.MyBehaviorTagIndex", c.tag},
                                             {"ActiveSet.WaitTime", "nan"}})});
    fresh->ApplyDefinitionData(bad, strings, true);
    EXPECT_EQ(fresh->ActiveSet.MyBehaviorIndex, c.expectedIndex);
    if (c.expectedIndex >= 0) {
      EXPECT_EQ(fresh->ActiveSet.MyBehaviorTagIndex, c.expectedTag);
    }
    EXPECT_EQ(fresh->ActiveSet.WaitTime, 0.0f);
    // And it steps on from there.
    logic->ai = fresh;
    for (int i = 0; i < 3; ++i) fresh->TickBehaviors(kFrameStep);
    EXPECT_GE(fresh->ActiveSet.MyBehaviorIndex, 0);
  }
}

// ---- A running scene ----

// Moves an AI-driven body by its move attempt every game step, after the AI
// has ticked and before it counts its budget, as an actor does.
class Mover : public NTickableGameFixed {
 public:
  void Tick_CalcUpdate(float dt, unsigned char mask) override {
    NEntity* entity = Resolve<NEntity>(static_cast<NRTTIBase*>(body));
    if (!(mask & 2) || !entity) return;
    NAIComponent* ai = entity->GetComponent<NAIComponent>();
    NSpatialComponent* spatial = entity->GetComponent<NSpatialComponent>();
    spatial->Game_Curr.Velocity = ai->GetMoveAttempt();
    spatial->Integrate(dt);
  }
  void Tick_CommitUpdate(float, unsigned char) override {}
  NHandle body;
};

class AIScene : public gameplay_test::GameplayTest {
 protected:
  void SetUp() override {
    GameplayTest::SetUp();
    NDefFileNode set = Set({
        Behavior("Walk", "2", {Action("ai Self walk forward 40"), Wait("0.5"), Action("ai Self stop")}),
        Behavior("Turn", "1", {Action("ai Self turn"), Wait("0.25")}),
        Behavior("Dash", "1", {Action("ai Self walk forward 90 24.0"), Wait("0.4")}),
    });
    folder_.Define("AIScene.ndd", {Node("GUID", {{"GUID", "00005eed"}}), Node("Spatial"),
                                   Node("Facing", {{"Facing", "right"}}),
                                   Node("RNG", {}, {Node("Rand", {{"Name", "Brain"}, {"Seed", "guid"}})}),
                                   Node("AI", {{"RNG", "Brain"}}, {set})});
  }

  static void Fresh() { gameplay_test::DefinitionFolder::NewGame(); }

  // The body's position after `steps` game steps, saved, destroyed and
  // rebuilt from its save after step `saveAt` (0: never).
  NVec3 Run(int steps, int saveAt) {
    Fresh();
    Mover mover;
    NEntity* entity = NEntityFactory::BuildEntity<NEntity>(H("AIScene.ndd"));
    EXPECT_NE(entity, nullptr);
    if (!entity) return NVec3();
    mover.body = entity->GetHandle();
    float farthest = 0.0f;
    for (int step = 1; step <= steps; ++step) {
      NTickableManager::GetInstance()->Tick(kFrameStep, 2);
      farthest =
          std::max(farthest, std::fabs(entity->GetComponent<NSpatialComponent>()->Game_Curr.Position.x));
      if (step == saveAt) {
        NEntityFactory::DestroyEntity(entity);
        entity = NEntityFactory::BuildEntity<NEntity>(H("AIScene.ndd"));
        EXPECT_NE(entity, nullptr);
        if (!entity) return NVec3();
        mover.body = entity->GetHandle();
      }
    }
    // The behaviours did move it.
    EXPECT_GT(farthest, 10.0f);
    const NVec3 position = entity->GetComponent<NSpatialComponent>()->Game_Curr.Position;
    NEntityFactory::UnlistEntity(entity);
    delete entity;
    return position;
  }

 private:
  gameplay_test::DefinitionFolder folder_{"ai_scene"};
};

TEST_F(AIScene, ASeededActorTakesTheSamePathEveryRunAndAcrossASave) {
  const NVec3 first = Run(600, 0);
  const NVec3 second = Run(600, 0);
  EXPECT_EQ(first, second);
  const NVec3 saved = Run(600, 300);
  EXPECT_EQ(first, saved);
}
