// The engine's own actions, run as texts through the logic core on a small
// world: variables, flow (scripts, timers, deletion, checkpoints, spawning),
// and the components of the physics and, through their seams, of the
// presentation and the gameplay.

#include "engine/logic/NDefaultActionCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/NCheckpointComponent.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityGameHooks.h"
#include "engine/entity/NTickable.h"
#include "engine/logic/NDataComponent.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NTimerComponent.h"
#include "engine/physics/NCollisionComponent.h"
#include "engine/physics/NFacingComponent.h"
#include "engine/physics/NPhysicsComponent.h"
#include "engine/physics/NSpatialComponent.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/engine/logic/LogicTestSupport.h"
#include "tests/engine/logic/SeamDoubles.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/engine/physics/PlatformerSupport.h"

namespace {

using entity_test::Action;
using entity_test::Node;
using logic_test::Datum;
using logic_test::HandleOf;
using logic_test::PlayerGame;
using logic_test::Tags;
using G = GenericData;

// The variable as "<type> <value>", "absent" when there is none.
std::string Describe(NEntity* entity, const char* name) {
  // Looks the variable up by the entity's handle. "absent" means the lookup failed, while "none"
  // means the variable is there but holds no value; the variable test below relies on telling the
  // two apart.
  G value;
  if (!NLogicCore::GetDataFromHandle(entity->GetHandle(), NHashedString(name), value)) return "absent";
  switch (value.type) {
    case GenDataType::Int:
      return "Int " + std::to_string(value.data.intValue);
    case GenDataType::Float:
      return "Float " + logic_test::Number(value.data.floatValue);
    case GenDataType::Bool:
      return value.data.boolValue ? "Bool true" : "Bool false";
    case GenDataType::String:
      // A null text is shown as an empty one, because building a std::string from a null pointer
      // is undefined.
      return std::string("String ") + (value.data.string.text ? value.data.string.text : "");
    case GenDataType::None:
      return "none";
    default:
      return "other";
  }
}

// Every action name that reaches the game's callback, which claims them all.
std::vector<std::string>& GameActionsSeen() {
  // The list is static and so outlives each test; the fixture has to empty it before a test looks
  // at it.
  static std::vector<std::string> names;
  return names;
}
// Names are kept in lower case, so an expected list matches however the text spelled the action.
// The words and both handles are ignored: these tests only ask whether a name got this far.
bool GameAction(const NHashedString& name, const NUtilVector<NString>&, NHandle, NHandle) {
  GameActionsSeen().push_back(logic_test::Lower(name));
  return true;
}

// Runs each action as a text through the logic core, just as a script would, with the recording
// callback behind the engine's own actions. A name in GameActionsSeen() was therefore left
// unclaimed by the engine.
class ActionsTest : public logic_test::LogicWorldTest {
 protected:
  void SetUp() override {
    LogicWorldTest::SetUp();
    // Names left by an earlier test in the same process would otherwise fail the checks for an
    // empty list.
    GameActionsSeen().clear();
    NLogicApplicator::AddActionCallback(&GameAction);
  }
  // Both parties are taken as NRTTIBase, so a component or a collision primitive can stand in for
  // an entity, as the zeromovement and rest tests need. Without a second party the text runs with
  // the handle of a null object.
  static void Run(const char* text, NRTTIBase* self, NRTTIBase* other = nullptr) {
    NLogicCore::Action(NString(text), HandleOf(self), HandleOf(other));
  }
};

// Records what reaches the game's checkpoint hook.
class CheckpointHooks : public NEntityGameHooks {
 public:
  // The hooks installed before are saved in the initializer, before SetInstance replaces them. The
  // destructor puts them back, so objects of this class must end in the reverse order of their
  // creation.
  CheckpointHooks() : previous_(Instance) { SetInstance(this); }
  ~CheckpointHooks() override { SetInstance(previous_); }
  // A copy would put the earlier hooks back when it died, while the first object still expected to
  // receive the calls.
  CheckpointHooks(const CheckpointHooks&) = delete;
  CheckpointHooks& operator=(const CheckpointHooks&) = delete;

  void GameDoCheckpoint(NHandle checkpoint, NHandle other, NString const& hint) override {
    // The hint is copied into a std::string, so the record doesn't depend on the caller's NString;
    // a null text becomes "".
    calls.push_back({checkpoint, other, hint.text ? hint.text : ""});
  }
  struct Call {
    NHandle checkpoint;
    NHandle other;
    std::string hint;
  };
  std::vector<Call> calls;

 private:
  NEntityGameHooks* previous_;
};

}  // namespace

// ---- Dispatch ----

TEST_F(ActionsTest, EngineNamesNeverReachTheGameWhileOtherNamesDo) {
  NEntity* self = Make({Node("Data", {}, {Datum("hp", "Int", "1")})});
  // The list mixes upper case, a target that doesn't exist and a timer the entity doesn't have. An
  // engine name stays claimed even when its action finds nothing to work on.
  for (const char* text : {"add Self hp 1", "ADD Self hp 1", "Set Self hp 1", "anim Nobody play Walk",
                           "setpal Red", "timer Self toggle Cooldown", "rest", "zeromovement"}) {
    SCOPED_TRACE(text);
    Run(text, self);
    // Checked after each text, so the trace names the one that leaked.
    EXPECT_TRUE(GameActionsSeen().empty());
  }
  Run("jump Self high", self);
  // A text of blanks holds no action name, so "jump" stays the only entry.
  Run("  ", self);
  EXPECT_EQ(GameActionsSeen(), std::vector<std::string>{"jump"});
}

TEST_F(ActionsTest, GameplayActionsAreLeftToTheGameUntilTheirSeamIsRegistered) {
  // An entity without components is enough, since only the route of the name matters here.
  NEntity* self = Make({});
  const char* kTexts[] = {"damage Self 1", "heal Self 1", "healcap Self 1", "spawn Self",  "respawn Self",
                          "pickup",        "initdialog",  "trycollect",     "ai Self turn"};
  for (const char* text : kTexts) Run(text, self);
  // With no seam object alive, all nine names fall through, in the order they were run.
  EXPECT_EQ(GameActionsSeen(), (std::vector<std::string>{"damage", "heal", "healcap", "spawn", "respawn", "pickup",
                                                 "initdialog", "trycollect", "ai"}));

  GameActionsSeen().clear();
  // Creating the four recorders fills the seams. They must live until the second pass is over, so
  // they are locals of the test and not temporaries.
  logic_test::RecordingHealth health;
  logic_test::RecordingSpawn spawn;
  logic_test::RecordingInteraction interaction;
  logic_test::RecordingAI ai;
  // The same nine texts again: now the engine claims every one, though the entity has nothing for
  // them to act on.
  for (const char* text : kTexts) Run(text, self);
  EXPECT_TRUE(GameActionsSeen().empty());
}

// ---- Variables ----

TEST_F(ActionsTest, VariableActionsChangeTheNamedEntitysVariableByItsType) {
  // The two entities start with different variables, so a value read from or written to the wrong
  // one shows up: other's hp is 100, while self has no hp yet.
  NEntity* self = Make({Node("Data", {}, {Datum("bonus", "Int", "4")})});
  NEntity* other = Make({Node("Data", {}, {Datum("hp", "Int", "100")})});
  // The holder is the entity whose variable is read after the text, which need not be the one the
  // text names.
  struct Step {
    const char* text;
    NEntity* holder;
    const char* variable;
    const char* expected;
  };
  // The steps build on each other, so their order matters. Self's hp goes 1, 3, 5, 4, 3, 12; 12 /
  // 5 gives 2 in whole numbers; min with 1 gives 1 and max with 6 gives 6. Adding bonus (4) makes
  // 10. "set Other hp hp" then writes self's 10 over other's 100, where reading the word from
  // other would have left 100. The last step shows that clearing self did not stop other from
  // taking a value.
  const Step kSteps[] = {
      // Only the creating actions make a variable.
      {"add Self hp 1", self, "hp", "absent"},
      {"set Self hp 1", self, "hp", "Int 1"},
      {"init Self hp 5", self, "hp", "Int 1"},
      {"ADD Self hp 2", self, "hp", "Int 3"},
      {"inc self hp 2", self, "hp", "Int 5"},
      {"sub Self hp 1", self, "hp", "Int 4"},
      {"dec Self hp 1", self, "hp", "Int 3"},
      {"mul Self hp 4", self, "hp", "Int 12"},
      {"div Self hp 5", self, "hp", "Int 2"},
      {"min Self hp 1", self, "hp", "Int 1"},
      {"min Self hp 3", self, "hp", "Int 1"},
      {"max Self hp 6", self, "hp", "Int 6"},
      {"max Self hp 2", self, "hp", "Int 6"},
      // The variable's type decides: a Float holds nothing in its int part,
      // and an Int nothing in its float part.
      {"add Self hp 2.5", self, "hp", "Int 6"},
      {"cs Self speed 1.5", self, "speed", "Float 1.5"},
      {"add Self speed 1", self, "speed", "Float 1.5"},
      {"mul Self speed 2.0", self, "speed", "Float 3"},
      {"add Self hp bonus", self, "hp", "Int 10"},
      {"init Self mp 5", self, "mp", "Int 5"},
      {"set Self title 'Big Bob'", self, "title", "String Big Bob"},
      {"set Self alive True", self, "alive", "Bool true"},
      {"set Self mood happy", self, "mood", "String happy"},
      // Arithmetic on a text leaves no value.
      {"add Self title 1", self, "title", "none"},
      // The value word is read from the action's own context (self first),
      // whatever entity receives it.
      {"set Other hp hp", other, "hp", "Int 10"},
      {"set Nobody hp 1", other, "hp", "Int 10"},
      {"clear Self", self, "hp", "absent"},
      {"clear Self", self, "bonus", "absent"},
      {"set Other hp 3", other, "hp", "Int 3"},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.text);
    Run(step.text, self, other);
    EXPECT_EQ(Describe(step.holder, step.variable), step.expected);
  }
}

// Guards the handlers against reading past the count of a token list whose storage is reused from
// one text to the next.
TEST_F(ActionsTest, AMissingWordIsEmptyNeverTheWordOfAnEarlierText) {
  NEntity* self =
      Make({Node("Data", {}, {Datum("a", "Int", "1")}),
            Node("Timer", {}, {Node("Timer", {{"Name", "Cooldown"}, {"Duration", "2"}})}), Node("Delete")});
  logic_test::RecordingPresentation presentation;
  // Each longer text leaves its words in the token list's storage; the
  // shorter text after it must not take them for its own.
  const char* kPairs[][2] = {
      {"set Self other 7 7 7", "set Self b"},
      {"add Self a 5 5", "add Self a"},
      {"timer Self reset Cooldown now", "timer Self start"},
      {"anim Self play Walk true", "anim Self play"},
      {"anim Self stopallandplay Walk false", "anim Self stopallandplay"},
      {"setpal Red override", "setpal"},
      {"delete Nobody permanently", "delete Self"},
  };
  // The comma keeps each pair together: the long text runs first and the short one straight after
  // it, while the old words may still be in storage. Reordering the pairs' halves would empty the
  // test of meaning.
  for (const auto& pair : kPairs) Run(pair[0], self), Run(pair[1], self);
  // With the leftover 7 taken as its value, b would exist as "Int 7".
  EXPECT_EQ(Describe(self, "b"), "absent");
  // The first text adds 5 to 1, taking only the first of its two amounts. A leftover 5 in the
  // second would have made 11.
  EXPECT_EQ(Describe(self, "a"), "Int 6");
  // The name "Cooldown" left by the reset would have let the nameless start set this timer
  // running.
  EXPECT_FALSE(self->GetComponent<NTimerComponent>()->Timers[NHashedString("Cooldown")].Active);
  // The deletion hides the entity as it marks it.
  EXPECT_EQ(presentation.calls,
            (std::vector<std::string>{"play walk rewind=0 rate=-1", "stopallandplay walk rewind=0",
                                      "override red", "hide"}));
  // The text before named nobody, so the mark found here comes from "delete Self" alone.
  NDeleteComponent* deletion = self->GetComponent<NDeleteComponent>();
  EXPECT_TRUE(deletion->deleted);
  // A leftover "permanently" would have made this true.
  EXPECT_FALSE(deletion->permanent);

  // A handler called straight with a list whose storage holds more words
  // than its count reads only its own.
  NUtilVector<NString> tokens;
  for (const char* word : {"set", "Self", "c", "9"}) tokens.push(NString(word));
  // Lowering the count leaves "9" in the fourth slot, which sets up the stale word by hand and
  // without help from the tokenizer.
  tokens.count = 3;
  NDefaultActionCallbacks::Act_CS(tokens, self->GetHandle(), NHandle());
  // Had the handler looked at the storage and not at the count, c would be "Int 9".
  EXPECT_EQ(Describe(self, "c"), "absent");
}

// ---- Flow ----

TEST_F(ActionsTest, TimerCommandsStartStopResetAndPauseTheNamedTimer) {
  NEntity* self = Make({Node("Timer", {}, {Node("Timer", {{"Name", "Cooldown"}, {"Duration", "2"}})})});
  // Held by reference, so each step below sees the timer's live state. The lower-case key finds
  // the timer named "Cooldown", as names compare without regard to case.
  TimerRecord& timer = self->GetComponent<NTimerComponent>()->Timers[NHashedString("cooldown")];
  struct Step {
    float stepBefore;  // game time run before the text
    const char* text;
    bool active;
    float remaining;
  };
  // One timer runs through all the steps. It falls from 2 to 1.5 and is paused; the next 0.5
  // passes without effect, and a second pause sets it going again at 1.5. Another 0.5 brings it to
  // 1, which start leaves alone. Restart and reset both refill it to 2, and stop refills it while
  // switching it off. The unknown "toggle" and the unknown entity change nothing.
  const Step kSteps[] = {
      // Never started: the full duration.
      {0, "timer Self Start Cooldown", true, 2.0f},
      {0.5f, "timer Self pause Cooldown", false, 1.5f},
      {0.5f, "timer Self PAUSE cooldown", true, 1.5f},
      // Runs on from where it was.
      {0.5f, "timer Self start Cooldown", true, 1.0f},
      {0, "timer Self restart Cooldown", true, 2.0f},
      {0.5f, "timer Self reset Cooldown", true, 2.0f},
      {0.5f, "timer Self stop Cooldown", false, 2.0f},
      {0, "timer Self start Cooldown", true, 2.0f},
      {0.5f, "timer Self toggle Cooldown", true, 1.5f},
      {0, "timer Nobody stop Cooldown", true, 1.5f},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.text);
    // Time passes before the text, so the expected remainder is what the command makes of an
    // already advanced timer. Steps with 0 skip the tick altogether.
    if (step.stepBefore > 0) NTickableManager::GetInstance()->Tick(step.stepBefore, 2);
    Run(step.text, self);
    EXPECT_EQ(timer.Active, step.active);
    // Remaining is the result of float subtractions, so it is compared within a small tolerance.
    EXPECT_NEAR(timer.Remaining, step.remaining, 1e-5f);
  }
}

// The prefix is matched without regard to case: "PERM" is enough, "per" is one letter short, and
// "later" counts as no mode at all.
TEST_F(ActionsTest, DeleteIsForGoodOnlyWhenTheModeBeginsWithPerm) {
  struct Case {
    const char* text;
    const char* deletable;
    bool deleted;
    bool permanent;
  };
  // clang-format off
  const Case kCases[] = {
      {"delete Self permanently", "true", true, true},
      {"delete Self PERM", "true", true, true},
      {"delete Self Permanent", "true", true, true},
      {"delete Self", "true", true, false},
      {"delete Self later", "true", true, false},
      {"delete Self per", "true", true, false},
      {"delete Self perm", "false", false, false},
      {"delete Other perm", "true", false, false},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Each case gets a new entity, because the marks of one deletion would carry over into the
    // next.
    NEntity* self = Make({Node("Delete", {{"Deletable", c.deletable}})});
    // No other is passed, so "delete Other perm" finds no entity and must not fall back to self.
    Run(c.text, self);
    NDeleteComponent* deletion = self->GetComponent<NDeleteComponent>();
    // The component can still be read after the text, since deleting marks the entity and does not
    // destroy it on the spot.
    EXPECT_EQ(deletion->deleted, c.deleted);
    EXPECT_EQ(deletion->permanent, c.permanent);
  }
}

TEST_F(ActionsTest, RunCallsTheNamedEntitysFunctionsWithTheActionsOwnSelf) {
  NEntity* self = Make({Node("Data", {}, {Datum("hits", "Int", "0")})});
  // Two functions share a name but for its case, and a third has no name. Their amounts 1, 10 and
  // 100 differ by digit, so the total tells which of them ran.
  NEntity* other = Make({Node("Script", {},
                              {Node("Function", {{"Name", "OnHit"}}, {Action("add Self hits 1")}),
                               Node("Function", {{"Name", "ONHIT"}}, {Action("add Self hits 10")}),
                               Node("Function", {}, {Action("add Self hits 100")})})});
  struct Step {
    const char* text;
    int hits;
  };
  // The total carries over. Each matching text runs both named functions and adds 1 + 10 = 11,
  // giving 11, 22 and 33. The last three texts must leave 33; a call of the nameless function
  // would show as 133.
  const Step kSteps[] = {
      {"run Other OnHit", 11},
      {"runscript Other onhit", 22},
      {"runfunction other ONHIT", 33},
      // Self has no script; a missing name is no name (the nameless
      // function would answer an empty one).
      {"run Self OnHit", 33},
      {"run Other", 33},
      {"run Other Missing", 33},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.text);
    Run(step.text, self, other);
    // The hits are counted on self although the script belongs to other: "Self" inside the
    // function means the self of the run action.
    EXPECT_EQ(Describe(self, "hits"), "Int " + std::to_string(step.hits));
  }
}

TEST_F(ActionsTest, CheckpointHandsTheActionsSelfToTheGame) {
  CheckpointHooks hooks;
  NEntity* runner = Make({});
  // The tag is what lets the text find this entity by the name "Flag".
  NEntity* flag = Make({Node("Checkpoint", {{"Hint", "Cave"}}), Tags({"Flag"})});
  Run("checkpoint Flag", runner);
  // The runner has no checkpoint component, so this text reaches no hook and the count below stays
  // at one.
  Run("checkpoint Self", runner);
  // An ASSERT, because the lines after it index the first call.
  ASSERT_EQ(hooks.calls.size(), 1u);
  // The hook is given the handle of the checkpoint component, not that of its entity.
  EXPECT_EQ(hooks.calls[0].checkpoint, flag->GetComponent<NCheckpointComponent>()->GetHandle());
  EXPECT_EQ(hooks.calls[0].other, runner->GetHandle());
  EXPECT_EQ(hooks.calls[0].hint, "Cave");
}

TEST_F(ActionsTest, SpawnAndRespawnReachTheNamedEntitysSpawnerOnly) {
  logic_test::RecordingSpawn spawn;
  NEntity* self = Make({});
  NEntity* nest = Make({Tags({"Nest"})});
  // Only two of the five texts get through. A missing name doesn't fall back to self, and an
  // unknown one reaches no spawner.
  for (const char* text : {"spawn Nest", "spawn", "spawn Nobody", "respawn Self", "respawn"}) Run(text, self);
  EXPECT_EQ(spawn.calls, (std::vector<std::string>{"spawn", "respawn"}));
  EXPECT_EQ(spawn.targets, (std::vector<NRTTIBase*>{nest, self}));
  // The texts that found no target are still claimed by the engine.
  EXPECT_TRUE(GameActionsSeen().empty());
}

// ---- Health ----

TEST_F(ActionsTest, HealAndHealCapReadTheirAmountsAsTheirRulesSay) {
  logic_test::RecordingHealth health;
  // One variable of each number type, to show that the rule about Ints also holds for an amount
  // read from a variable.
  NEntity* self = Make({Node("Data", {}, {Datum("bonus", "Int", "4"), Datum("half", "Float", "0.5")})});
  Make({Tags({"Bare"})});
  struct Case {
    const char* text;
    std::vector<std::string> calls;
  };
  // The maximum is 10 at the start of each case. "healcap Self 2 max" reports "max 12" and then
  // "heal 12": the cap changes first, and the word "max" is read from the new cap. In the same way
  // -3 gives 7 and then heals 7. A heal whose amount isn't an Int still arrives, with 0, while an
  // entity without health gets no call.
  const Case kCases[] = {
      {"heal Self", {"heal 0"}},
      {"heal Self 2", {"heal 2"}},
      // Only an Int heals by itself.
      {"heal Self 2.5", {"heal 0"}},
      {"heal Self True", {"heal 0"}},
      {"heal Self half", {"heal 0"}},
      {"heal Self bonus", {"heal 4"}},
      {"heal Self max", {"heal 10"}},
      {"heal Self CAP", {"heal 10"}},
      {"heal Nobody 2", {}},
      {"heal Bare max", {}},
      {"healcap Self 2", {"max 12"}},
      {"healcap Self", {"max 10"}},
      {"healcap Self -3", {"max 7"}},
      // The change converts: a Float truncates.
      {"healcap Self 2.9", {"max 12"}},
      {"healcap Self 2 3", {"max 12", "heal 3"}},
      {"healcap Self 2 max", {"max 12", "heal 12"}},
      {"healcap Self -3 cap", {"max 7", "heal 7"}},
      {"healcap Bare 2", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    health.Clear();
    health.records.clear();
    // Set anew for each case, because healcap changes it: after a +2 the next case would start
    // from 12. Only self is listed, which leaves the entity tagged "Bare" without health.
    health.maximum = {{self, 10}};
    Run(c.text, self);
    EXPECT_EQ(health.calls, c.calls);
    for (NRTTIBase* target : health.targets) EXPECT_EQ(target, self);
    // Checks whatever records the case left behind; a case without any passes through here
    // unchecked. Self is the only party filled in, and the remaining fields keep neutral values.
    for (const DamageInstance& record : health.records) {
      EXPECT_EQ(record.Causer, self->GetHandle());
      EXPECT_TRUE(record.Instigator.IsNull());
      EXPECT_TRUE(record.Target.IsNull());
      EXPECT_EQ(record.DamageType, NHashedString());
      EXPECT_FALSE(record.Forwarded);
      EXPECT_TRUE(record.CanBounce);
    }
  }
}

TEST_F(ActionsTest, DamageHandsOneRecordToTheTargetsHealth) {
  logic_test::RecordingHealth health;
  NEntity* self = Make({});
  NEntity* target = Make({Tags({"Target"})});
  // A missing amount still sends a record, with 0, while an unknown target sends none. That makes
  // two calls from three texts.
  for (const char* text : {"damage Target 3", "damage Self", "damage Nobody 3"}) Run(text, self);
  EXPECT_EQ(health.calls, (std::vector<std::string>{"damage 3", "damage 0"}));
  EXPECT_EQ(health.targets, (std::vector<NRTTIBase*>{target, self}));
  ASSERT_EQ(health.records.size(), 2u);
  // The causer is the action's self even when the damage goes to another entity.
  EXPECT_EQ(health.records[0].Causer, self->GetHandle());
  EXPECT_TRUE(GameActionsSeen().empty());
}

// ---- Presentation ----

TEST_F(ActionsTest, AnimCommandsPassTheirSequenceAndRewindFlags) {
  logic_test::RecordingPresentation presentation;
  NEntity* self = Make({});
  struct Case {
    const char* text;
    const char* call;  // null: nothing reaches the animation
  };
  // The rewind default depends on the command: stopall rewinds unless told "false" or "no", and
  // stopallandplay doesn't unless told "true". Play and stop take no such word, so "true" after
  // play leaves rewind=0. An unknown command, or play and stop without a sequence, sends nothing.
  const Case kCases[] = {
      {"anim Self play Walk", "play walk rewind=0 rate=-1"},
      {"anim Self PLAY Walk true", "play walk rewind=0 rate=-1"},
      {"anim Self stop Walk", "stop walk rewind=1"},
      {"anim Self stopall", "stopall rewind=1"},
      {"anim Self stopall false", "stopall rewind=0"},
      {"anim Self StopAll no", "stopall rewind=0"},
      {"anim Self stopallandplay Walk", "stopallandplay walk rewind=0"},
      {"anim Self stopallandplay Walk true", "stopallandplay walk rewind=1"},
      {"anim Self dance Walk", nullptr},
      {"anim Self play", nullptr},
      {"anim Self stop", nullptr},
      {"anim Nobody play Walk", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    presentation.Clear();
    Run(c.text, self);
    if (!c.call) {
      EXPECT_TRUE(presentation.calls.empty());
      // Leaves before the comparison below, which would build a std::string from the null pointer.
      continue;
    }
    EXPECT_EQ(presentation.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(presentation.targets, std::vector<NRTTIBase*>{self});
  }
}

TEST_F(ActionsTest, SetpalNamesSelfsSubpaletteOrItsOverride) {
  logic_test::RecordingPresentation presentation;
  NEntity* self = Make({});
  NEntity* other = Make({});
  // Only the word "override", in either case, picks the override; "later" is passed over and sets
  // the plain subpalette. Without a name nothing is sent, so five texts make four calls.
  const char* kTexts[] = {"setpal Red", "setpal Blue override", "setpal Green OVERRIDE", "setpal Green later",
                          "setpal"};
  for (const char* text : kTexts) Run(text, self, other);
  EXPECT_EQ(presentation.calls, (std::vector<std::string>{"subpalette red", "override blue", "override green",
                                                          "subpalette green"}));
  // Setpal names no entity, so it has to act on self even though an other is passed.
  for (NRTTIBase* target : presentation.targets) EXPECT_EQ(target, self);
}

TEST_F(ActionsTest, RenderShowsAndHidesTheNamedEntity) {
  logic_test::RecordingPresentation presentation;
  NEntity* self = Make({});
  for (const char* text : {"render Self disable", "render Self ENABLE", "render Self flicker", "render Self"})
    Run(text, self);
  // An unknown word and a missing one are both ignored, so four texts leave two calls.
  EXPECT_EQ(presentation.calls, (std::vector<std::string>{"hide", "show"}));
}

// ---- Physics ----

TEST_F(ActionsTest, CollisionSwitchesTheNamedEntitysPrimitives) {
  NEntity* self =
      Make({physics_test::Spatial(0, 0),
            Node("Collision", {}, {physics_test::BoxPrimitive("Body", 4, 4, {{"Default", "true"}})})});
  // The primitive is fetched once and watched through all the steps, as the switch acts on its
  // live state.
  NCollisionInterface* body =
      self->GetComponent<NCollisionComponent>()->GetPrimitiveByName(NHashedString("Body"));
  ASSERT_NE(body, nullptr);
  struct Step {
    const char* text;
    bool on;
  };
  // The steps depend on each other: "sometimes" must keep the off state left by disable, and the
  // bare text the on state left by Enable. This shows that neither word is taken for a command.
  const Step kSteps[] = {{"collision Self disable", false},
                         {"collision Self sometimes", false},
                         {"collision Self Enable", true},
                         {"collision Self", true}};
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.text);
    Run(step.text, self);
    EXPECT_EQ(body->GetCollision(), step.on);
  }
}

TEST_F(ActionsTest, PhysicsActionsSetTheirFlagsOnTheRightEntity) {
  NEntity* self =
      Make({physics_test::Spatial(0, 0),
            physics_test::Physics({physics_test::Constants({{"Name", "Fast"}, {"FootSpeed", "90"}})})});
  NEntity* other = Make({physics_test::Physics({})});
  NPhysicsComponent* mine = self->GetComponent<NPhysicsComponent>();
  NPhysicsComponent* theirs = other->GetComponent<NPhysicsComponent>();

  // Replaces self's constants with the defaults checked below: a foot speed of 0 and a single jump
  // height of 32.
  Run("initphysics Self", self, other);
  EXPECT_FLOAT_EQ(mine->MyConstants.FootSpeed, 0.0f);
  // Stops the test here if the list is empty, before its first element is read.
  ASSERT_EQ(mine->MyConstants.JumpHeights.size(), 1u);
  EXPECT_FLOAT_EQ(mine->MyConstants.JumpHeights[0], 32.0f);
  EXPECT_FLOAT_EQ(mine->MyConstants.JumpTime, 0.3f);
  EXPECT_FLOAT_EQ(mine->MyConstants.ShortJumpScalar, 1.0f);

  // The set is found by "fast" though it was declared as "Fast", and its foot speed of 90 replaces
  // the default 0.
  Run("setphysconsts Self fast", self, other);
  EXPECT_EQ(mine->LiveSetName, NHashedString("Fast"));
  EXPECT_FLOAT_EQ(mine->MyConstants.FootSpeed, 90.0f);

  struct Step {
    const char* text;
    bool suppressed;
  };
  // "0" and "off" switch it off, while a missing word means on. The bare text follows "yes" on
  // purpose of order: the flag is already true there, so a toggle would have turned it false.
  const Step kSteps[] = {{"suppressphysics true", true},
                         {"suppressphysics 0", false},
                         {"suppressphysics yes", true},
                         {"suppressphysics", true},
                         {"suppressphysics off", false}};
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.text);
    Run(step.text, self, other);
    EXPECT_EQ(mine->bSuppressPhysics, step.suppressed);
  }
  EXPECT_FALSE(theirs->bSuppressPhysics);

  // Unlike suppressphysics, rejump sets its flag on other and leaves self alone.
  Run("rejump", self, other);
  EXPECT_TRUE(theirs->bAllowRejump);
  EXPECT_FALSE(mine->bAllowRejump);
}

TEST_F(ActionsTest, ZeroMovementStopsSelfWhereItIsDrawn) {
  NEntity* self = Make({physics_test::Spatial(10, 20)});
  NSpatialComponent* spatial = self->GetComponent<NSpatialComponent>();
  spatial->Game_Curr.Velocity = NVec3(5, 6, 0);
  spatial->Game_Curr.Acceleration = NVec3(0, 9, 0);
  // Placed away from the current position (10, 20), so the check below can tell whether the action
  // moved it.
  spatial->Game_Prev.Position = NVec3(0, 0, 0);
  // Self is the spatial component here and not its entity; the action has to work from either.
  Run("zeromovement", spatial);
  EXPECT_TRUE(physics_test::Near(spatial->Game_Curr.Velocity, NVec3(0, 0, 0)));
  EXPECT_TRUE(physics_test::Near(spatial->Game_Curr.Acceleration, NVec3(0, 0, 0)));
  // The previous and the drawn position both end at (10, 20), so no step is left between where the
  // entity was and where it stands.
  EXPECT_TRUE(physics_test::Near(spatial->Game_Prev.Position, NVec3(10, 20, 0)));
  EXPECT_TRUE(physics_test::Near(spatial->Render_Curr.Position, NVec3(10, 20, 0)));
}

TEST_F(ActionsTest, RestIsRefusedOnlyByAPrimitiveWithoutTheRestBit) {
  logic_test::RecordingPresentation presentation;
  NEntity* floor = Make(
      {physics_test::Spatial(0, 40), Node("Collision", {}, {physics_test::BoxPrimitive("Floor", 64, 4)})});
  NCollisionInterface* primitive =
      floor->GetComponent<NCollisionComponent>()->GetPrimitiveByName(NHashedString("Floor"));
  ASSERT_NE(primitive, nullptr);
  struct Case {
    const char* label;
    NRTTIBase* other;
    uint32_t filter;
    bool rests;
  };
  // 0x7F has the lower seven bits set but not 0x80, and 0x81 has it, so the last two cases differ
  // in that bit. In the second case the floor's primitive lacks the bit too, yet self rests,
  // because other is the entity and not the primitive.
  const Case kCases[] = {
      {"no other", nullptr, 1, true},
      {"an entity", floor, 1, true},
      {"a primitive without the bit", primitive, 0x7F, false},
      {"a primitive with the bit", primitive, 0x81, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    presentation.Clear();
    // A new entity for each case, since bPhysicsDisabled would stay set after the first rest.
    NEntity* self = Make({physics_test::Physics({})});
    // Set even when the primitive isn't passed as other, so no filter carries over from the case
    // before.
    primitive->SetCollisionFilterType(c.filter);
    Run("rest", self, c.other);
    EXPECT_EQ(self->GetComponent<NPhysicsComponent>()->bPhysicsDisabled, c.rests);
    EXPECT_EQ(presentation.calls,
              c.rests ? std::vector<std::string>{"shadow static"} : std::vector<std::string>{});
  }
  // Without physics the shadow still freezes.
  presentation.Clear();
  NEntity* bare = Make({});
  Run("rest", bare);
  EXPECT_EQ(presentation.calls, std::vector<std::string>{"shadow static"});
  EXPECT_EQ(presentation.targets, std::vector<NRTTIBase*>{bare});
}

// ---- AI ----

TEST_F(ActionsTest, AICommandsParseTheirDirectionSpeedDistanceAndTime) {
  logic_test::RecordingAI ai;
  NEntity* self = Make({Node("Facing", {{"Facing", "right"}})});
  // Has a tag to be found by but no facing, for the last case of the table.
  Make({Tags({"Blind"})});
  struct Case {
    const char* text;
    const char* call;  // null: nothing reaches the AI
  };
  // Facing right, "forward 2" gives (2 0 0) and "backward 2" gives (-2 0 0). The speed may be an
  // Int or a Float, but a distance or a wait counts only when written as a Float: 64 leaves the
  // distance at -1, and "wait 2" waits 0. Jump ignores a distance altogether, and stop is sent as
  // a move with zero speed.
  const Case kCases[] = {
      {"ai Self walk forward 2", "move (2 0 0) jump=0 distance=-1"},
      // Any word but "backward" walks along the facing.
      {"ai Self walk left 2", "move (2 0 0) jump=0 distance=-1"},
      {"ai Self walk BACKWARD 2", "move (-2 0 0) jump=0 distance=-1"},
      {"ai Self walk forward 2 64.0", "move (2 0 0) jump=0 distance=64"},
      // Only a distance written as a Float counts.
      {"ai Self walk forward 2 64", "move (2 0 0) jump=0 distance=-1"},
      {"ai Self walk forward 1.5", "move (1.5 0 0) jump=0 distance=-1"},
      {"ai Self jump forward 3", "move (3 0 0) jump=1 distance=-1"},
      {"ai Self jump backward 3 64.0", "move (-3 0 0) jump=1 distance=-1"},
      {"ai Self stop", "move (0 0 0) jump=0 distance=-1"},
      {"ai Self wait 1.5", "wait 1.5"},
      // A wait written as an integer waits 0.
      {"ai Self wait 2", "wait 0"},
      {"ai Self runbehavior Patrol", "run patrol"},
      {"ai Self turn", "turn"},
      {"ai Self Kill", "kill"},
      {"ai Self choosebehavior", "choose"},
      {"ai Self walk forward", nullptr},
      {"ai Self wait", nullptr},
      {"ai Self runbehavior", nullptr},
      {"ai Self fly", nullptr},
      {"ai Nobody turn", nullptr},
      // Walking needs a facing.
      {"ai Blind walk forward 2", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ai.Clear();
    Run(c.text, self);
    if (!c.call) {
      EXPECT_TRUE(ai.calls.empty());
      continue;
    }
    EXPECT_EQ(ai.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(ai.targets, std::vector<NRTTIBase*>{self});
  }
  // The facing turns the move.
  self->GetComponent<NFacingComponent>()->Facing = EFacing_Up;
  ai.Clear();
  Run("ai Self walk forward 2", self);
  // Up is negative y, so the text that moved by (2 0 0) now moves by (0 -2 0).
  EXPECT_EQ(ai.calls, std::vector<std::string>{"move (0 -2 0) jump=0 distance=-1"});
}

// ---- Pickups, dialog and collection ----

TEST_F(ActionsTest, PickupAndDialogFindTheirPartnersFromTheActionsHandles) {
  logic_test::RecordingInteraction interaction;
  PlayerGame game;
  NEntity* self = Make({});
  NEntity* other = Make({Node("Data")});
  NEntity* player = Make({});
  // This handle is what the word "Player" leads to in the dialog texts below.
  game.Player = player->GetHandle();

  Run("pickup", self, other);
  // A carrier must be an entity: a component is not one.
  Run("pickup", self, other->GetComponent<NDataComponent>());
  // The second pickup still goes through, with a null carrier, so whoever receives it must expect
  // one.
  EXPECT_EQ(interaction.carriers, (std::vector<NEntity*>{other, nullptr}));

  Run("initdialog", self, other);
  Run("initdialog Player", self, other);
  Run("initdialog Nobody", self, other);
  Run("initdialog", self);
  // Without a name the partner is other; a name replaces it. An unknown name, or no name and no
  // other, starts no dialog, so four texts give two partners.
  EXPECT_EQ(interaction.consumers, (std::vector<NRTTIBase*>{other, player}));
  for (NRTTIBase* target : interaction.targets) EXPECT_EQ(target, self);
}

TEST_F(ActionsTest, TryCollectRunsOnCollectedOnlyForACollectableMeetingACollector) {
  logic_test::RecordingInteraction interaction;
  // The event adds 1 to a counter on the same entity, which makes its running visible as a
  // variable.
  NEntity* self = Make({Node("Data", {},
                             {Datum("collected", "Int", "0"),
                              Node("Event", {{"Name", "OnCollected"}}, {Action("add Self collected 1")})})});
  NEntity* other = Make({Node("Data")});
  struct Case {
    bool selfCollectable, selfCollector, otherCollectable, otherCollector;
    bool otherHasCollect;
    int collected;
  };
  // The event runs when self is collectable and other is a collector; extra roles on either side,
  // as in the second case, don't prevent it. In the last case other is marked as a collector but
  // gets no entry, so the mark never takes effect.
  const Case kCases[] = {
      {true, false, false, true, true, 1},
      {true, true, true, true, true, 1},
      // Roles swapped.
      {false, true, true, false, true, 0},
      {true, false, true, false, true, 0},
      {true, false, false, true, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.selfCollectable << c.selfCollector << c.otherCollectable
                                    << c.otherCollector << c.otherHasCollect);
    // Back to 0 for each case, so the expected value is what this one text added.
    NLogicCore::CreateSetDataFromHandle(self->GetHandle(), NHashedString("collected"), G::MakeInt(0));
    // Also drops other's entry from the case before, without which the last case would still find
    // a collector.
    interaction.collects.clear();
    interaction.collects[self] = {self->GetComponent<NDataComponent>(), c.selfCollectable, c.selfCollector};
    if (c.otherHasCollect)
      interaction.collects[other] = {other->GetComponent<NDataComponent>(), c.otherCollectable,
                                     c.otherCollector};
    Run("trycollect", self, other);
    EXPECT_EQ(Describe(self, "collected"), "Int " + std::to_string(c.collected));
  }
}
